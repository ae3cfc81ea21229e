/*
 * A window-modal dialog that mirrors WebGroupViewController. On sheetChanged, render copies the
 * controller's titles, problem, site list and fields into the widgets, opening the dialog while
 * the controller's sheet is open and hiding it otherwise. User edits go to the controller as they
 * happen. m_rendering keeps the widget signals that render itself causes from reaching the
 * controller.
 */
#include "ui/WebGroupSheet.h"

#include "ui_WebGroupSheet.h"
#include "web/WebGroupViewController.h"

#include <QSignalBlocker>

WebGroupSheet::WebGroupSheet(WebGroupViewController *controller, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::WebGroupSheet>())
    , m_controller(controller)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    // textEdited fires only when the user types, so render's setText calls need no guard here.
    connect(m_ui->groupNameField, &QLineEdit::textEdited, controller, &WebGroupViewController::setGroupName);
    connect(m_ui->addressField, &QLineEdit::textEdited, controller, &WebGroupViewController::handleURLUpdated);
    connect(m_ui->websiteCombo, &QComboBox::textActivated, controller, &WebGroupViewController::webSourceSelected);
    connect(m_ui->websiteCombo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_rendering)
            m_controller->setWebsiteName(text);
    });
    connect(m_ui->websiteList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_rendering)
            m_controller->tableViewSelectionDidChange(row);
    });
    connect(m_ui->addRemoveButton, &QPushButton::clicked, this, [this] {
        // Sends the fields' current text first, so the controller acts on what they show even if
        // an edit signal was skipped during a render.
        handOver();
        m_controller->addOrRemoveWebsiteFromGroup();
    });
    connect(m_ui->mainButton, &QPushButton::clicked, this, [this] {
        handOver();
        m_controller->addEditWebGroup();
    });
    connect(m_ui->cancelButton, &QPushButton::clicked, controller, &WebGroupViewController::cancelAddEditWebGroup);
    connect(controller, &WebGroupViewController::sheetChanged, this, &WebGroupSheet::render);
    render();
}

WebGroupSheet::~WebGroupSheet() = default;

void WebGroupSheet::handOver()
{
    m_controller->setGroupName(m_ui->groupNameField->text());
    m_controller->setWebsiteName(m_ui->websiteCombo->currentText());
}

void WebGroupSheet::render()
{
    // The controller is held by a QPointer, so a deleted controller also hides the sheet.
    if (!m_controller || !m_controller->isSheetOpen()) {
        QDialog::hide();
        return;
    }
    m_rendering = true;
    setWindowTitle(m_controller->sheetTitle());
    m_ui->mainButton->setText(m_controller->mainButtonTitle());
    m_ui->addRemoveButton->setText(m_controller->addRemoveButtonTitle());
    m_ui->addRemoveButton->setEnabled(m_controller->isAddRemoveEnabled());
    m_ui->problemLabel->setText(m_controller->problem());
    m_ui->problemLabel->setVisible(!m_controller->problem().isEmpty());
    m_ui->websiteList->clear();
    m_ui->websiteList->addItems(m_controller->shownWebsites());
    m_ui->websiteList->setCurrentRow(m_controller->selectedRow());
    const QStringList names = m_controller->allWebsiteNames();
    QStringList offered;
    for (int i = 0; i < m_ui->websiteCombo->count(); ++i)
        offered << m_ui->websiteCombo->itemText(i);
    // The combo is rebuilt only when the names change, because clearing it would also reset its
    // edit text.
    if (offered != names) {
        m_ui->websiteCombo->clear();
        m_ui->websiteCombo->addItems(names);
    }
    if (m_ui->websiteCombo->currentText() != m_controller->websiteName())
        m_ui->websiteCombo->setEditText(m_controller->websiteName());
    if (m_ui->addressField->text() != m_controller->websiteAddress())
        m_ui->addressField->setText(m_controller->websiteAddress());
    // The group name is filled only when the sheet opens, so later renders do not overwrite what
    // the user is typing.
    if (!isVisible()) {
        m_ui->groupNameField->setText(m_controller->groupName());
        m_ui->groupNameField->selectAll();
        m_ui->groupNameField->setFocus();
        open();
    }
    m_rendering = false;
}

// Escape and closing go to the controller instead of QDialog's own reject. The sheet hides only
// when a render finds the controller's sheet closed.
void WebGroupSheet::reject()
{
    m_controller->cancelAddEditWebGroup();
}
