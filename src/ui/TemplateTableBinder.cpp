/*
 * Binds a one-column QTableWidget of template names to a CategoryController: the buttons and cell
 * edits go to the controller, and render copies the controller's names back into the cells.
 * m_rendering hides render's own setText calls from the itemChanged handler, and render does
 * nothing while a cell editor has the focus, so a name being typed is not overwritten.
 */
#include "ui/TemplateTableBinder.h"

#include "records/CategoryController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableWidget>

bool isEditingCell(const QAbstractItemView *view)
{
    const QWidget *focus = QApplication::focusWidget();
    // True only for a focus widget inside the viewport but not the viewport itself, that is, a
    // cell editor.
    return focus && focus != view->viewport() && view->viewport()->isAncestorOf(focus);
}

TemplateTableBinder::TemplateTableBinder(CategoryController *controller, QTableWidget *table, QAbstractButton *add,
                                         QAbstractButton *remove, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_table(table)
{
    connect(add, &QAbstractButton::clicked, controller, &CategoryController::addCustomField);
    // Collects the selected whole rows; nothing is sent when none are selected or the controller
    // is gone.
    connect(remove, &QAbstractButton::clicked, this, [this] {
        QList<int> rows;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            rows << index.row();
        if (m_controller && !rows.isEmpty())
            m_controller->deleteCustomField(rows);
    });
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_rendering && m_controller)
            m_controller->setTemplateName(item->row(), item->text());
    });
    // The table is re-rendered first so that the requested row has an item, then that item is made
    // current and opened for editing.
    connect(controller, &CategoryController::editTemplateName, this, [this](int row) {
        render();
        if (QTableWidgetItem *item = m_table->item(row, 0)) {
            m_table->setCurrentItem(item);
            m_table->editItem(item);
        }
    });
}

void TemplateTableBinder::render()
{
    if (!m_controller || isEditingCell(m_table))
        return;
    m_rendering = true;
    const QStringList names = m_controller->templateNames();
    // Surplus rows are dropped; existing items are reused and only their text is reset.
    m_table->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            m_table->setItem(row, 0, item);
        }
        item->setText(names.at(row));
    }
    m_rendering = false;
}
