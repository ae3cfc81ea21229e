#pragma once

#include "barcode/scanner/LookupPreferences.h"

#include <QWidget>

#include <memory>

namespace Ui {
class LookupSettingsPane;
}

// The Lookup pane of the preferences: the lookup services in the order they
// are asked, each on or off, and the catalogue account. Every change is
// stored at once.
class LookupSettingsPane : public QWidget
{
    Q_OBJECT

public:
    explicit LookupSettingsPane(QWidget *parent = nullptr);
    ~LookupSettingsPane() override;

private:
    void render();
    void store();

    std::unique_ptr<Ui::LookupSettingsPane> m_ui;
    LookupPreferences m_preferences;
    bool m_rendering = false;
};
