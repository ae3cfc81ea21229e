#pragma once

#include "core/ReferenceList.h"

#include <QWidget>

class ManagedObjectContext;
class PreferencesWindow;
class QTableView;
class QToolButton;
class ReferenceListController;
class ReferenceListModel;

// A settings pane for one reference list: its table, and buttons to add and
// remove entries. Removal follows the list's rules: the last entry is
// refused, records that use an entry are given another through the
// replacement sheet.
class ReferenceListPane : public QWidget
{
    Q_OBJECT

public:
    ReferenceListPane(ManagedObjectContext *context, ReferenceList::Kind kind, QWidget *parent = nullptr);
    ~ReferenceListPane() override;

    ReferenceListController *controller() const { return m_controller; }
    ReferenceListModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

    // The add and remove buttons' actions.
    void addEntry();
    void removeSelected();

    // Puts the payment method, location, currency and website panes into the window.
    static void installPanes(PreferencesWindow *window, ManagedObjectContext *context);

private:
    ReferenceListController *m_controller;
    ReferenceListModel *m_model;
    QTableView *m_table;
};
