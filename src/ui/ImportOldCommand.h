#pragma once

#include <QObject>
#include <QPointer>

class ImportStashly1;
class MainWindow;
class ManagedObjectContext;
class QAction;
class QProgressDialog;

// File > Import > Stashly 1 Data...: finds the first generation's library and
// asks whether to use it, or lets the user choose the folder; then runs the
// import with a progress sheet on the main window and tells a failure in the
// "Import Failed" alert. Also answers the welcome sheet's question whether an
// old library exists, and imports it when the sheet accepts.
class ImportOldCommand : public QObject
{
    Q_OBJECT

public:
    ImportOldCommand(MainWindow *window, ManagedObjectContext *context, const QString &package);
    ~ImportOldCommand() override;

    QAction *action() const { return m_action; }

    void importStashlyMenuItem();
    // The open panel for the old library folder; imports it when it is one.
    void userSelectDBtoImport();
    void startImport(const QString &folder);

private:
    void showProgress(qint64 value, qint64 maximum, const QString &label);

    MainWindow *m_window;
    ImportStashly1 *m_importer;
    QAction *m_action;
    QPointer<QProgressDialog> m_progress;
};
