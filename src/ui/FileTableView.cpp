/*
 * A table of the selected record's files that keeps its row selection in step with FileController
 * in both directions and accepts file drops from other sources. The m_syncing flag stops the
 * view-to-controller handler from writing back while the selection is rebuilt from the controller
 * after a model reset. Drops are turned into a payload and posted on the event bus rather than
 * attached here, and double-click or Return emits viewRequested.
 */
#include "ui/FileTableView.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "navigation/DragPayload.h"
#include "navigation/FileController.h"
#include "navigation/FileListModel.h"
#include "ui/WebAddressDrops.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>

FileTableView::FileTableView(FileController *controller, QWidget *parent)
    : QTableView(parent)
    , m_controller(controller)
    , m_model(new FileListModel(controller, this))
{
    setObjectName(QStringLiteral("fileTable"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(FileListModel::NameColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(FileListModel::TypeColumn, QHeaderView::ResizeToContents);
    setToolTip(tr("The selected record's files. Drop files here to attach them; drag them out to copy them."));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileTableView::selectionFromView);
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileTableView::selectionFromController);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileTableView::viewRequested);
}

void FileTableView::selectionFromView()
{
    // Set while selectionFromController rebuilds the selection; without this check each select
    // call would push a partial row list back to the controller.
    if (m_syncing)
        return;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    m_controller->setSelectedFileRows(rows);
}

void FileTableView::selectionFromController()
{
    // Runs on model reset, when the rows are rebuilt, so the view shows the controller's selection
    // instead of an empty one.
    m_syncing = true;
    selectionModel()->clearSelection();
    for (int row : m_controller->selectedFileRows())
        selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_syncing = false;
}

void FileTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Files from anywhere but this table, and only while a record is selected.
    if (event->source() == this || !event->mimeData()->hasUrls() || m_controller->selectedRecords().isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Same rules as dragEnterEvent, applied on every move so the copy action holds over each row.
void FileTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this || !event->mimeData()->hasUrls() || m_controller->selectedRecords().isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileTableView::dropEvent(QDropEvent *event)
{
    // value(0) gives null when no record is selected, and the payload is then built with an empty
    // package path.
    const Record *record = m_controller->selectedRecords().value(0);
    const QVariantMap payload = WebAddressDrops::draggingDictionary(event->mimeData(), event->source(),
                                                                    record ? record->packagePath() : QString());
    // A drop whose payload carries no files is refused even though its mime data had addresses
    // when the drag entered.
    if (event->source() == this || !DragPayload::hasFiles(payload)) {
        event->ignore();
        return;
    }
    EventBus::instance().post(Events::TBXFilesDraggedToRecordTable, this, payload);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileTableView::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter opens the file only when rows are selected; otherwise, and for every other
    // key, the table's own key handling runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectionModel()->hasSelection()) {
        emit viewRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}
