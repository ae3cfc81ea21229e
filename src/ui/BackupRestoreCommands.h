#pragma once

#include <QDialog>
#include <QObject>

#include <memory>

class BackupAndRestore;
class MainWindow;
class QAction;
class Stashly2_AppDelegate;

namespace Ui {
class BackupProgressSheet;
}

// The progress sheet of a backup or restore: label, bar and Cancel, drawn
// from the controller's state.
class BackupProgressSheet : public QDialog
{
    Q_OBJECT

public:
    BackupProgressSheet(BackupAndRestore *controller, QWidget *parent);
    ~BackupProgressSheet() override;

private:
    void render();

    BackupAndRestore *m_controller;
    std::unique_ptr<Ui::BackupProgressSheet> m_ui;
};

// File > Back Up Library... and File > Restore from Backup...: the panels, the
// controller and its progress sheet.
class BackupRestoreCommands : public QObject
{
    Q_OBJECT

public:
    BackupRestoreCommands(MainWindow *window, Stashly2_AppDelegate *delegate);

    BackupAndRestore *controller() const { return m_controller; }
    QAction *backupAction() const { return m_backup; }
    QAction *restoreAction() const { return m_restore; }

    void backupMenu();
    void restoreMenu();

private:
    MainWindow *m_window;
    BackupAndRestore *m_controller;
    QAction *m_backup;
    QAction *m_restore;
};
