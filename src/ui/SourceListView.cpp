/*
 * Shows the controller's source list tree through a SourceListModel and passes clicks, expansion,
 * double clicks, context menus and drops back to the controller. Positions are translated both
 * ways between model indexes and the controller's flat row numbers, which count headers. m_syncing
 * is raised while the view copies the controller's expansion or selection into itself, so the
 * expanded, collapsed and selectionChanged handlers do not send those changes back. Drops are
 * checked by dropRow in dragMoveEvent and again in dropEvent, which then hands record URIs or
 * dropped addresses to the controller.
 */
#include "ui/SourceListView.h"

#include "navigation/DragPayload.h"
#include "navigation/SourceListController.h"
#include "navigation/SourceListModel.h"
#include "ui/SourceListDelegate.h"
#include "ui/WebAddressDrops.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

// The model is built over the same controller and parented to the view.
SourceListView::SourceListView(SourceListController *controller, QWidget *parent)
    : QTreeView(parent)
    , m_controller(controller)
    , m_model(new SourceListModel(controller, this))
{
    setObjectName(QStringLiteral("sourceList"));
    // setModel has to come before the connect to selectionModel() below, since the view's
    // selection model is created by setModel.
    setModel(m_model);
    setItemDelegate(new SourceListDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(14);
    setIconSize(QSize(18, 18));
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // The list accepts drops but never starts a drag of its own.
    setDragDropMode(QAbstractItemView::DropOnly);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(180);

    // After a rebuild, both expansion and selection are reapplied from the controller's state.
    connect(controller, &SourceListController::treeRebuilt, this, [this] {
        expandFromController();
        showControllerSelection();
    });
    connect(controller, &SourceListController::selectionChanged, this, &SourceListView::showControllerSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SourceListView::userSelectionChanged);
    // Expansion the user changes is stored in the controller under the group's identifier; changes
    // made by expandFromController are skipped through m_syncing.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_syncing)
            m_controller->setGroupExpanded(index.data(SourceListModel::IdentifierRole).toString(), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_syncing)
            m_controller->setGroupExpanded(index.data(SourceListModel::IdentifierRole).toString(), false);
    });
    // A double click on a header row does nothing; any other row runs the controller's
    // double-click action.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.data(SourceListModel::IsHeaderRole).toBool())
            m_controller->doubleClickAction();
    });
    connect(this, &QWidget::customContextMenuRequested, this, &SourceListView::showContextMenu);
    // Applies the stored expansion once at construction, before any treeRebuilt arrives.
    expandFromController();
}

int SourceListView::rowPosition(const QModelIndex &index) const
{
    // Model item to the controller's flat index, headers included.
    return m_controller->indexForVisibleSourceListItemIncludingHeaders(m_model->itemForIndex(index));
}

QModelIndex SourceListView::indexAtPosition(int row) const
{
    return m_model->indexForItem(m_controller->sourceListItemAtIndex(row).sourceListItem);
}

void SourceListView::expandFromController()
{
    m_syncing = true;
    // Only the top-level rows 0 to headerCount-1 are treated as headers; each one's expansion is
    // looked up by its identifier.
    for (int h = 0; h < SourceListTree::headerCount; ++h) {
        const QModelIndex header = m_model->index(h, 0);
        setExpanded(header, m_controller->tree().isExpanded(header.data(SourceListModel::IdentifierRole).toString()));
    }
    m_syncing = false;
}

void SourceListView::showControllerSelection()
{
    // Raised so that userSelectionChanged ignores the selection changes made here.
    m_syncing = true;
    // Cleared first, so when the controller has no selected rows the view ends with none.
    selectionModel()->clearSelection();
    for (int row : m_controller->selectedRowIndexes()) {
        const QModelIndex index = indexAtPosition(row);
        if (index.isValid()) {
            selectionModel()->select(index, QItemSelectionModel::Select);
            // NoUpdate moves the current index without altering the selection just made.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
    m_syncing = false;
}

void SourceListView::userSelectionChanged()
{
    if (m_syncing)
        return;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(rowPosition(index));
    if (rows.isEmpty())
        return; // a click on a header or beside the rows keeps the selected row
    m_controller->selectRowIndexes(rows);
}

void SourceListView::keyPressEvent(QKeyEvent *event)
{
    // Rows are not deleted from the keyboard here; the Delete command does that.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        // Ignoring lets the key go on to the parent widgets, where the Delete command can take it.
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SourceListView::showContextMenu(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    // A right click beside the rows shows no menu.
    if (!index.isValid())
        return;
    const std::optional<SourceListController::ContextMenu> entries
        = m_controller->contextMenuForRow(rowPosition(index));
    // The controller returns no menu for rows that have none, and then nothing is shown.
    if (!entries)
        return;
    QMenu menu(this);
    // The edit entry runs the same action as a double click.
    menu.addAction(entries->editTitle, m_controller, &SourceListController::doubleClickAction);
    menu.addAction(entries->deleteTitle, m_controller, &SourceListController::deleteSelectedRow);
    menu.exec(viewport()->mapToGlobal(pos));
}

int SourceListView::dropRow(const QPoint &pos, const QMimeData *data) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    // A drop is aimed at a row: the middle of a row counts, its edges do not.
    const QRect rect = visualRect(index);
    // Edge band: a row 20 px high gives min(3, 5) = 3, so with top 100 and bottom 119 the drop
    // counts as between rows when y < 103 or y > 116; a row 8 px high gives a 2 px band.
    const int margin = std::min(3, rect.height() / 4);
    const bool between = pos.y() < rect.top() + margin || pos.y() > rect.bottom() - margin;
    const int row = rowPosition(index);
    // The controller decides from the row and whether the drop is between rows.
    if (!m_controller->validateDrop(row, between))
        return -1;
    // Records may only land on rows of the category group; any other payload needs URLs.
    if (DragPayload::hasRecords(data)) {
        const SourceListTree::Lookup lookup = m_controller->sourceListItemAtIndex(row);
        return lookup.groupIdentifier == SourceListItem::categoryIdentifier ? row : -1;
    }
    return data->hasUrls() ? row : -1;
}

void SourceListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the kind of payload is checked here; the row is checked in dragMoveEvent.
    if (DragPayload::hasRecords(event->mimeData()) || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void SourceListView::dragMoveEvent(QDragMoveEvent *event)
{
    const int row = dropRow(event->position().toPoint(), event->mimeData());
    if (row < 0) {
        event->ignore();
        return;
    }
    // Drops are always copies, never moves.
    event->setDropAction(Qt::CopyAction);
    // Accepting with the row's rect lets Qt treat further moves inside that row as accepted too.
    event->accept(visualRect(indexAtPosition(row)));
}

void SourceListView::dropEvent(QDropEvent *event)
{
    // The target row is worked out again from the drop position rather than kept from the last
    // move.
    const int row = dropRow(event->position().toPoint(), event->mimeData());
    bool accepted = false;
    // When the payload carries records, its URLs are not used.
    if (row >= 0) {
        if (DragPayload::hasRecords(event->mimeData()))
            accepted = m_controller->acceptRecordDrop(row, DragPayload::recordURIs(event->mimeData()));
        else
            accepted = m_controller->acceptFileDrop(
                row, WebAddressDrops::draggingDictionary(event->mimeData(), event->source(), m_packagePath));
    }
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
