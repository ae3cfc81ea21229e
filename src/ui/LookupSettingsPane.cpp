/*
 * Edits the lookup preferences that are loaded once when the pane is made: the services with a
 * check box each and an order changed by Up and Down, three account fields and a locale popup
 * filled with the catalogue codes. Every user change writes into m_preferences and saves it at
 * once through store(); render() rebuilds all widgets from m_preferences, with m_rendering set so
 * the itemChanged signals raised while filling the list are not taken as user edits.
 */
#include "ui/LookupSettingsPane.h"

#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "ui_LookupSettingsPane.h"

LookupSettingsPane::LookupSettingsPane(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::LookupSettingsPane>())
    , m_preferences(LookupPreferences::load())
{
    m_ui->setupUi(this);
    m_ui->localePopup->addItems(TBXBarcodeScannerController::catalogueCodes());
    connect(m_ui->servicesList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_rendering)
            return;
        // The list row indexes the services directly because render() adds one item per service in
        // the same order.
        m_preferences.services[m_ui->servicesList->row(item)].enabled = item->checkState() == Qt::Checked;
        store();
    });
    // Moves the current service by `step`, saves, rebuilds the list and keeps the moved service
    // current; the row is clamped to the list, so moving row 0 up gives clamp(-1, 0, n-1) = 0.
    const auto move = [this](int step) {
        const int row = m_ui->servicesList->currentRow();
        m_preferences.move(row, step);
        store();
        render();
        m_ui->servicesList->setCurrentRow(std::clamp(row + step, 0, int(m_preferences.services.size()) - 1));
    };
    connect(m_ui->upButton, &QPushButton::clicked, this, [move] { move(-1); });
    connect(m_ui->downButton, &QPushButton::clicked, this, [move] { move(1); });
    // Binds a line edit to a QString member of LookupPreferences; the text is stored when editing
    // finishes (Return or focus leaving the field), not on every keystroke.
    const auto field = [this](QLineEdit *edit, QString LookupPreferences::*member) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, member] {
            m_preferences.*member = edit->text();
            store();
        });
    };
    field(m_ui->accessKeyField, &LookupPreferences::accessKey);
    field(m_ui->secretKeyField, &LookupPreferences::secretKey);
    field(m_ui->associateTagField, &LookupPreferences::associateTag);
    // textActivated is raised only by a user choice, so the setCurrentText call in render() does
    // not store anything.
    connect(m_ui->localePopup, &QComboBox::textActivated, this, [this](const QString &code) {
        m_preferences.locale = code;
        store();
    });
    render();
}

LookupSettingsPane::~LookupSettingsPane() = default;

void LookupSettingsPane::store()
{
    m_preferences.save();
}

void LookupSettingsPane::render()
{
    m_rendering = true;
    // The list is cleared and refilled; each item keeps the service's name under Qt::UserRole next
    // to its shown title.
    m_ui->servicesList->clear();
    for (const LookupPreferences::Service &service : m_preferences.services) {
        auto *item = new QListWidgetItem(LookupPreferences::title(service.name), m_ui->servicesList);
        item->setData(Qt::UserRole, service.name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(service.enabled ? Qt::Checked : Qt::Unchecked);
    }
    m_ui->accessKeyField->setText(m_preferences.accessKey);
    m_ui->secretKeyField->setText(m_preferences.secretKey);
    m_ui->associateTagField->setText(m_preferences.associateTag);
    m_ui->localePopup->setCurrentText(m_preferences.locale);
    m_rendering = false;
}
