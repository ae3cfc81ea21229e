/*
 * Finds the action a new File menu entry goes before: the separator just above the Quit-role
 * action, else Quit itself, else null so insertion appends.
 */
#include "ui/FileMenu.h"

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
