/*
 * Shows the collection's records as a wrapping grid of icons, backed by a RecordIconModel and
 * drawn by a RecordIconDelegate whose icon side follows the controller's zoom. Selection flows
 * both ways: the controller's changes are copied into the selection model while m_syncing is set.
 * Changes in the selection model go back to the controller, with m_userInput telling whether a
 * mouse, key or context-menu handler caused them. Drags from the view itself are refused as drops.
 * URL drops from elsewhere are turned into a dragging dictionary and handed to the controller's
 * performDrop.
 */
#include "ui/RecordIconView.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "navigation/CollectionViewController.h"
#include "navigation/RecordIconModel.h"
#include "store/ArrayController.h"
#include "ui/RecordIconDelegate.h"
#include "ui/WebAddressDrops.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

RecordIconView::RecordIconView(CollectionViewController *controller, QWidget *parent)
    : QListView(parent)
    , m_controller(controller)
    , m_model(new RecordIconModel(controller, this))
    , m_delegate(new RecordIconDelegate(this))
{
    setObjectName(QStringLiteral("recordIcons"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    setUniformItemSizes(true);
    // 50,000 items: laid out in batches so that the view stays responsive.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    setSpacing(6);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Static items turn the viewport's drops off; files are still dropped on the icons.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    connect(controller, &CollectionViewController::zoomChanged, this, &RecordIconView::applyZoom);
    connect(controller, &CollectionViewController::selectionChanged, this, &RecordIconView::showControllerSelection);
    // A model reset empties the selection model, so the controller's selection is applied again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordIconView::showControllerSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &RecordIconView::userSelectionChanged);
    applyZoom(controller->zoom());
}

int RecordIconView::iconSideForZoom(double zoom)
{
    // The zoom is clamped to 0..1 and maps linearly onto 40 to 200 pixels, truncated: 0.5 gives
    // 120 and 0.333 gives 93.
    return 40 + int(std::clamp(zoom, 0.0, 1.0) * 160);
}

void RecordIconView::applyZoom(double zoom)
{
    m_delegate->setIconSide(iconSideForZoom(zoom));
    // The items' size changed: lay them out again.
    doItemsLayout();
}

void RecordIconView::showControllerSelection()
{
    // Stops userSelectionChanged from reporting the controller's own selection back to it.
    m_syncing = true;
    QItemSelection selection;
    const QList<int> rows = m_controller->records().selectionIndexes();
    for (int row : rows)
        selection.select(m_model->index(row), m_model->index(row));
    // ClearAndSelect replaces whatever was selected, and an empty row list clears the selection.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty())
        selectionModel()->setCurrentIndex(m_model->index(rows.first()), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void RecordIconView::userSelectionChanged()
{
    if (m_syncing)
        return;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    // Rows are sorted ascending, since selectedIndexes returns them in no set order.
    std::sort(rows.begin(), rows.end());
    // Changes the user made with the mouse or the keyboard; anything else is put back.
    m_controller->imageBrowserSelectionDidChange(rows, m_userInput);
}

void RecordIconView::mousePressEvent(QMouseEvent *event)
{
    // The click is posted on the event bus before the view handles it.
    EventBus::instance().post(Events::TBXImageBrowserViewClicked, m_controller);
    // The flag is true only while the base handler runs, so the selection changes it makes are
    // reported as user input.
    m_userInput = true;
    QListView::mousePressEvent(event);
    m_userInput = false;
}

void RecordIconView::keyPressEvent(QKeyEvent *event)
{
    m_userInput = true;
    QListView::keyPressEvent(event);
    m_userInput = false;
}

void RecordIconView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    // Right-clicking an unselected icon selects only that icon, as user input, before the menu
    // opens; a selected icon keeps the whole selection.
    if (index.isValid() && !selectionModel()->isSelected(index)) {
        m_userInput = true;
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        m_userInput = false;
    }
    QMenu menu(this);
    menu.addActions(m_contextActions);
    // No menu appears when no context actions were set.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void RecordIconView::dragEnterEvent(QDragEnterEvent *event)
{
    // The view's own drags and drags that carry no URLs are refused.
    if (event->source() == this || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RecordIconView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The base handler runs for the drop indicator, and then the action is forced to copy.
    QListView::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RecordIconView::dropEvent(QDropEvent *event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    // An icon under the drop point gives its row and true; empty space gives -1 and false.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The drop is accepted as a copy only when the controller takes it.
    if (m_controller->performDrop(
            WebAddressDrops::draggingDictionary(event->mimeData(), event->source(), m_packagePath),
            index.isValid() ? index.row() : -1, index.isValid())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
