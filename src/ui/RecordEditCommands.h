#pragma once

#include <QObject>

class MainWindow;
class QAction;
class RecordController;
class RecordForm;

// The record editing commands of the main window: Edit > Duplicate (Ctrl+D),
// and the record form's pickers and custom field buttons, handed to the
// record controller's editing operations.
class RecordEditCommands : public QObject
{
    Q_OBJECT

public:
    RecordEditCommands(MainWindow *window, RecordController *controller, RecordForm *form);
    ~RecordEditCommands() override;

    QAction *duplicateAction() const { return m_duplicate; }

private:
    void nameChosen(const QString &key, const QString &name);

    RecordController *m_controller;
    QAction *m_duplicate = nullptr;
};
