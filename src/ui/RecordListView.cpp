/*
 * A table view that shows the records of a ListViewController through a RecordListModel and keeps
 * the two selections in step. Controller selection changes, refreshes and model resets are copied
 * into the view, and user selection is sent back; m_syncing stops that copy from echoing back to
 * the controller. Column visibility belongs to the controller and is shown both as hidden columns
 * and as check marks in the column menu. Drops that come from outside the view are packed by
 * WebAddressDrops and handed to the controller with a target row.
 */
#include "ui/RecordListView.h"

#include "navigation/ListViewController.h"
#include "navigation/RecordListColumn.h"
#include "navigation/RecordListModel.h"
#include "store/ArrayController.h"
#include "ui/RecordListDelegate.h"
#include "ui/WebAddressDrops.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>

RecordListView::RecordListView(ListViewController *controller, QWidget *parent)
    : QTableView(parent)
    , m_controller(controller)
    , m_model(new RecordListModel(controller, this))
    , m_columnMenu(new QMenu(tr("Columns"), this))
{
    setObjectName(QStringLiteral("recordList"));
    setModel(m_model);
    setItemDelegate(new RecordListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    verticalHeader()->hide();
    // 50,000 rows: fixed heights keep scrolling and resets cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 8 pixels, so a 16-pixel font gives 24-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    // The list starts in item order; say so on the header (before the sort hook is connected).
    horizontalHeader()->setSortIndicator(RecordListColumn::indexOf(QStringLiteral("item")), Qt::AscendingOrder);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    const QList<RecordListColumn> &columns = RecordListColumn::all();
    // Menu entries are added in RecordListColumn::all() order, so applyColumns finds column c's
    // entry at actions().at(c). Adding other actions to m_columnMenu ahead of these would break
    // that match.
    for (int c = 0; c < columns.size(); ++c) {
        horizontalHeader()->resizeSection(c, columns.at(c).width);
        QAction *entry = m_columnMenu->addAction(columns.at(c).title);
        entry->setCheckable(true);
        entry->setData(columns.at(c).identifier);
        // The column's identifier is captured by value, so each entry toggles its own column
        // whatever the loop index later becomes.
        connect(entry, &QAction::triggered, this,
                [this, id = columns.at(c).identifier] { m_controller->toggleColumn(id); });
    }
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_columnMenu->exec(horizontalHeader()->mapToGlobal(pos)); });
    // The indicator was set above, before this connection exists, so that first setting does not
    // sort the model; later header clicks do.
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_model->sort(column, order); });
    connect(controller, &ListViewController::columnsChanged, this, &RecordListView::applyColumns);
    connect(controller, &ListViewController::selectionChanged, this, &RecordListView::showControllerSelection);
    connect(controller, &RecordViewController::refreshed, this, &RecordListView::showControllerSelection);
    // A model reset drops the view's selection, so the controller's selection is applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordListView::showControllerSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecordListView::userSelectionChanged);
    // Sets the starting hidden state and check marks, now that every menu entry exists.
    applyColumns();
}

void RecordListView::applyColumns()
{
    const QList<RecordListColumn> &columns = RecordListColumn::all();
    for (int c = 0; c < columns.size(); ++c) {
        const bool visible = m_controller->isColumnVisible(columns.at(c).identifier);
        setColumnHidden(c, !visible);
        m_columnMenu->actions().at(c)->setChecked(visible);
    }
}

void RecordListView::showControllerSelection()
{
    // select() below emits selectionChanged; the flag makes userSelectionChanged ignore it, so the
    // controller is not told about its own selection.
    m_syncing = true;
    QItemSelection selection;
    // Each selected record is selected across every column, and ClearAndSelect replaces whatever
    // the view had before.
    for (int row : m_controller->records().selectionIndexes())
        selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const QList<int> rows = m_controller->records().selectionIndexes();
    // An empty controller selection clears the view and leaves the scroll position alone.
    // Otherwise the first selected row becomes current in column 1 without changing the selection,
    // and is scrolled into view.
    if (!rows.isEmpty()) {
        selectionModel()->setCurrentIndex(m_model->index(rows.first(), 1), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(rows.first(), 1));
    }
    m_syncing = false;
}

void RecordListView::userSelectionChanged()
{
    if (m_syncing)
        return;
    QList<int> rows;
    // selectedRows yields one index per fully selected row, in selection order; sorting hands the
    // controller ascending row numbers.
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    m_controller->tableViewSelectionDidChange(rows);
}

void RecordListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The row under the pointer is passed on, or -1 over empty space. If the controller returns
    // false, no menu is shown; a menu with no window actions is not shown either.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!m_controller->contextMenuForRow(index.isValid() ? index.row() : -1))
        return;
    QMenu menu(this);
    menu.addActions(m_contextActions);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void RecordListView::startDrag(Qt::DropActions supportedActions)
{
    // The records are offered as a move (onto a category row of the source list).
    Q_UNUSED(supportedActions);
    // The requested actions are ignored, and move and copy are always offered.
    QTableView::startDrag(Qt::MoveAction | Qt::CopyAction);
}

void RecordListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drops not started by the list itself, and only of files.
    if (event->source() == this || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // Outside drops with URLs are always taken as copies.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RecordListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The base call places the drop indicator. The action and acceptance are then set here,
    // whatever the base call decided.
    QTableView::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RecordListView::dropEvent(QDropEvent *event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    bool onRow = false;
    int row = -1;
    if (index.isValid()) {
        const QRect rect = visualRect(index);
        // The margin is 3 pixels, or a quarter of the row height for rows shorter than 12 pixels.
        // Take a 24-pixel row with top 120 and bottom 143. A drop at y 130 lands on that row. A
        // drop at y 142 goes before the next row, and one at y 121 goes before this row. Over
        // empty space the row stays -1 and the drop is not on a row.
        const int margin = std::min(3, rect.height() / 4);
        onRow = pos.y() >= rect.top() + margin && pos.y() <= rect.bottom() - margin;
        row = pos.y() > rect.bottom() - margin ? index.row() + 1 : index.row();
    }
    if (m_controller->performDrop(
            WebAddressDrops::draggingDictionary(event->mimeData(), event->source(), m_packagePath), row, onRow)) {
        // Only a drop the controller handles is accepted; otherwise the source sees it ignored.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
