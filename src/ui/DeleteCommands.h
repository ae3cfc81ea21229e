#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AttachmentsPane;
class DestructionController;
class MainWindow;
class ManagedObjectContext;
class NavigationPanes;
class QAction;

// Deleting from the main window: Edit > Delete (the Delete key), the source
// list's "Delete 'name'" and the file table's Delete button, all through the
// one DestructionController. Also keeps the record selection and the views'
// place around an undo or redo.
class DeleteCommands : public QObject
{
    Q_OBJECT

public:
    // `panes` and `attachments` may be none (their commands are then left out).
    DeleteCommands(MainWindow *window, ManagedObjectContext *context, NavigationPanes *panes,
                   AttachmentsPane *attachments);
    ~DeleteCommands() override;

    DestructionController &destruction() const { return *m_destruction; }
    QAction *deleteAction() const { return m_delete; }

    // Edit > Delete: the source-list row while the source list has the focus,
    // the selected attachments while the file table has it, else what was
    // selected last.
    void deleteSelection();

    // Remembers the records selected in the record list and where the views
    // are scrolled; the function returned selects them again after an undo or
    // redo and either scrolls them into view or puts the views back where they were.
    std::function<void(bool scroll)> keepRecordSelection() const;

private:
    void deleteFiles();

    MainWindow *m_window;
    NavigationPanes *m_panes;
    AttachmentsPane *m_attachments;
    std::unique_ptr<DestructionController> m_destruction;
    QAction *m_delete = nullptr;
};
