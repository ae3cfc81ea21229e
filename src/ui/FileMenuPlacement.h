#pragma once

class QMenu;

// Puts a submenu of the File menu (Import, Export) above the separator before Quit.
void insertBeforeQuit(QMenu *file, QMenu *submenu);
