#pragma once

class QAction;
class QMenu;

// Where a command joins the File menu: above the separator before Quit (none:
// at the end).
QAction *fileMenuInsertionPoint(QMenu *file);
