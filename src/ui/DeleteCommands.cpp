/*
 * Wires the main window's delete commands to one DestructionController: the Edit menu's Delete
 * action, the source list's delete entry and the attachments' remove button. deleteSelection picks
 * its target from where the keyboard focus is, and the action and the source-list entry both
 * commit the window's edit in progress first. keepRecordSelection takes a snapshot of the record
 * selection and scroll positions and returns a function that restores them after the records
 * change.
 */
#include "ui/DeleteCommands.h"

#include "navigation/FileController.h"
#include "navigation/NavigationControllers.h"
#include "navigation/SourceListController.h"
#include "navigation/VisibleAssetController.h"
#include "records/DestructionController.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "ui/AttachmentsPane.h"
#include "ui/FileTableView.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/RecordIconView.h"
#include "ui/RecordListView.h"
#include "ui/SourceListView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {

// True when the focus is on `widget` or on one of its descendants; false for a null widget or when
// nothing has the focus.
bool hasFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

DeleteCommands::DeleteCommands(MainWindow *window, ManagedObjectContext *context, NavigationPanes *panes,
                               AttachmentsPane *attachments)
    : QObject(window)
    , m_window(window)
    , m_panes(panes)
    , m_attachments(attachments)
    , m_destruction(std::make_unique<DestructionController>(context))
{
    m_delete = new QAction(tr("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("deleteAction"));
    m_delete->setShortcut(QKeySequence::Delete);
    connect(m_delete, &QAction::triggered, this, &DeleteCommands::deleteSelection);
    if (QMenu *edit = window->menuNamed(QStringLiteral("editMenu"))) {
        edit->addSeparator();
        edit->addAction(m_delete);
    }
    // The action is also added to the window, so its shortcut works there as well.
    window->addAction(m_delete);
    if (m_panes)
        m_panes->controllers().sourceList().setDeleteAction([this] {
            m_window->commitEditing();
            m_destruction->deleteSelectedSourceRow();
        });
    if (m_attachments)
        connect(m_attachments->removeButton(), &QPushButton::clicked, this, &DeleteCommands::deleteFiles);
}

DeleteCommands::~DeleteCommands() = default;

void DeleteCommands::deleteSelection()
{
    // The edit in progress lands first: the record it belongs to may be the one going.
    m_window->commitEditing();
    // The source list takes priority over the file table; with neither focused, deleteMenuItem is
    // called with no sender.
    if (m_panes && hasFocus(m_panes->sourceList()))
        m_destruction->deleteSelectedSourceRow();
    else if (m_attachments && hasFocus(m_attachments->table()))
        deleteFiles();
    else
        m_destruction->deleteMenuItem();
}

void DeleteCommands::deleteFiles()
{
    if (!m_attachments)
        return;
    // The selected files are handed over first, and the sender tells the controller they come from
    // the file table.
    m_destruction->getSelectedFiles(m_attachments->files().selectedFiles());
    m_destruction->deleteMenuItem(DestructionController::Sender::FileTable);
}

std::function<void(bool)> DeleteCommands::keepRecordSelection() const
{
    // The shared record array is captured by reference; the selection, views and scroll positions
    // are copied into the function now.
    ArrayController &records = VisibleAssetController::sharedManager().recordArrayController();
    const QList<ManagedObject *> selected = records.selectedObjects();
    // QPointers, so a view that is gone by the time of the undo reads as null and its scrolling is
    // skipped.
    QPointer<RecordListView> list = m_panes ? m_panes->recordArea()->listView() : nullptr;
    QPointer<RecordIconView> icons = m_panes ? m_panes->recordArea()->iconView() : nullptr;
    const int listTop = list ? list->verticalScrollBar()->value() : 0;
    const int iconTop = icons ? icons->verticalScrollBar()->value() : 0;
    NavigationPanes *panes = m_panes;
    return [=, &records](bool scroll) {
        // The views first take in what the undo changed, then the selection.
        if (panes)
            panes->controllers().flushPendingRefreshes();
        // Records that are deleted or no longer arranged are dropped; if none are left, the
        // selection is cleared.
        QList<ManagedObject *> live;
        for (ManagedObject *object : selected)
            if (!object->isDeleted() && records.arrangedObjects().contains(object))
                live.append(object);
        records.setSelectedObjects(live);
        if (panes)
            panes->controllers().flushPendingRefreshes();
        const QList<int> rows = records.selectionIndexes();
        // With `scroll` set and a selection present, both views scroll to the first selected row;
        // otherwise both return to the saved positions. Either happens only when both views still
        // exist.
        if (list && icons && scroll && !rows.isEmpty()) {
            list->scrollTo(list->model()->index(rows.first(), 1));
            icons->scrollTo(icons->model()->index(rows.first(), 0));
        } else if (list && icons) {
            list->verticalScrollBar()->setValue(listTop);
            icons->verticalScrollBar()->setValue(iconTop);
        }
    };
}
