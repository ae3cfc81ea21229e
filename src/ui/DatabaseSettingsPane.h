#pragma once

#include "core/DatabaseRelocation.h"

#include <QWidget>

#include <memory>

class QProgressDialog;
namespace Ui {
class DatabaseSettingsPane;
}

// The preferences window's Database pane: where the library is, and the
// buttons that copy it elsewhere, switch to another one or go back to the
// default. A copy shows its progress in a dialog over the window, with Cancel.
class DatabaseSettingsPane : public QWidget
{
    Q_OBJECT

public:
    // Without a panel in `host`, the pane asks with a folder dialog.
    explicit DatabaseSettingsPane(DatabaseRelocation::Host host, QWidget *parent = nullptr);
    ~DatabaseSettingsPane() override;

    DatabaseRelocation &relocation() { return m_relocation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    DatabaseRelocation::Host withPanel(DatabaseRelocation::Host host);
    QString chooseFolder(const QString &message);
    void render();

    std::unique_ptr<Ui::DatabaseSettingsPane> m_ui;
    DatabaseRelocation m_relocation;
    QProgressDialog *m_progress = nullptr;
};
