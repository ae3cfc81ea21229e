/*
 * Helpers that place commands in a main window's File menu and read a record list's selection.
 * Entries and shared submenus go in before the action fileMenuInsertionPoint picks, so they land
 * above Quit and its separator. Submenus are reused by object name, so several commands can fill
 * one Import or Export menu.
 */
#include "ui/FileMenus.h"

#include "store/ArrayController.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

QAction *fileMenuInsertionPoint(QMenu *file)
{
    const QList<QAction *> actions = file->actions();
    const auto quit = std::find_if(actions.cbegin(), actions.cend(),
                                   [](const QAction *a) { return a->menuRole() == QAction::QuitRole; });
    QAction *before = quit == actions.cend() ? nullptr : *quit;
    if (before && quit != actions.cbegin() && (*(quit - 1))->isSeparator())
        before = *(quit - 1);
    return before;
}

void addToFileMenu(MainWindow *window, QAction *action)
{
    if (QMenu *file = window->menuNamed(QStringLiteral("fileMenu")))
        file->insertAction(fileMenuInsertionPoint(file), action);
}

QMenu *fileSubmenu(MainWindow *window, const QString &objectName, const QString &title)
{
    QMenu *file = window->menuNamed(QStringLiteral("fileMenu"));
    if (!file)
        return nullptr;
    // Only direct children are searched by object name, so a second caller with the same name gets
    // the first caller's menu and its own title is ignored.
    if (auto *existing = file->findChild<QMenu *>(objectName, Qt::FindDirectChildrenOnly))
        return existing;
    auto *menu = new QMenu(title, file);
    menu->setObjectName(objectName);
    file->insertMenu(fileMenuInsertionPoint(file), menu);
    return menu;
}

QList<ManagedObject *> selectedInListOrder(const ArrayController &records)
{
    QList<int> rows = records.selectionIndexes();
    // Sorting the row numbers gives list order: rows selected as 5 then 2 come back as the records
    // at 2 then 5, and rows outside the arranged list are dropped.
    std::sort(rows.begin(), rows.end());
    QList<ManagedObject *> selected;
    const QList<ManagedObject *> arranged = records.arrangedObjects();
    for (int row : rows)
        if (row >= 0 && row < arranged.size())
            selected.append(arranged.at(row));
    return selected;
}
