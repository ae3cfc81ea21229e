#pragma once

#include <QList>
#include <QString>

class ArrayController;
class MainWindow;
class ManagedObject;
class QAction;
class QMenu;

// The submenus of File that several commands share (Import, Export): found by
// object name, or made above the separator before Quit.
QMenu *fileSubmenu(MainWindow *window, const QString &objectName, const QString &title);
// Where a command joins the File menu: above the separator before Quit (none:
// at the end).
QAction *fileMenuInsertionPoint(QMenu *file);
// Puts `action` into File, above the separator before Quit.
void addToFileMenu(MainWindow *window, QAction *action);

// The selected records of a record list in the list's order, whatever order
// they were selected in.
QList<ManagedObject *> selectedInListOrder(const ArrayController &records);
