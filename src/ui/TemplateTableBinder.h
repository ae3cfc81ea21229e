#pragma once

#include <QObject>
#include <QPointer>

class CategoryController;
class QAbstractButton;
class QAbstractItemView;
class QTableWidget;

// Whether a cell of the view is being edited (its editor has the focus).
bool isEditingCell(const QAbstractItemView *view);

// The custom field template table of the category sheets: one editable name
// per row, with add and remove buttons, kept in step with the controller.
class TemplateTableBinder : public QObject
{
    Q_OBJECT

public:
    TemplateTableBinder(CategoryController *controller, QTableWidget *table, QAbstractButton *add,
                        QAbstractButton *remove, QObject *parent = nullptr);

    // Shows the controller's template names (unless a name is being edited).
    void render();

private:
    QPointer<CategoryController> m_controller;
    QTableWidget *m_table;
    bool m_rendering = false;
};
