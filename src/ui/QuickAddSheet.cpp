/*
 * Shows a QuickAddController's new-record fields in a window-modal dialog and writes them back.
 * The controller leads: each sheetChanged runs render, which fills the fields once as the sheet
 * opens and hides the dialog once the controller reports it closed. Add copies every field back
 * and asks the controller to make the record. Cancel, Escape and closing the dialog all go to the
 * controller's cancel.
 */
#include "ui/QuickAddSheet.h"

#include "ui/ConditionLevelControl.h"
#include "ui/LabelColorPicker.h"
#include "ui_QuickAddSheet.h"
#include "web/QuickAddController.h"

#include <QHBoxLayout>

QuickAddSheet::QuickAddSheet(QuickAddController *controller, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QuickAddSheet>())
    , m_controller(controller)
    , m_condition(new ConditionLevelControl)
    , m_label(new LabelColorPicker)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    // The condition and label controls go into empty holders from the form, with no margins, and a
    // stretch pushes them left.
    for (auto [holder, widget] : { std::pair<QWidget *, QWidget *> { m_ui->conditionHolder, m_condition },
                                   std::pair<QWidget *, QWidget *> { m_ui->labelHolder, m_label } }) {
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        layout->addStretch(1);
    }
    connect(m_ui->addButton, &QPushButton::clicked, this, &QuickAddSheet::confirm);
    connect(m_ui->cancelButton, &QPushButton::clicked, controller, &QuickAddController::cancelNewRecordFromWebArchive);
    connect(controller, &QuickAddController::sheetChanged, this, &QuickAddSheet::render);
}

QuickAddSheet::~QuickAddSheet() = default;

void QuickAddSheet::render()
{
    // Filled once as it opens; what the user types stays until confirmed.
    if (!m_controller || !m_controller->isSheetOpen() || isVisible()) {
        if (m_controller && !m_controller->isSheetOpen())
            QDialog::hide();
        return;
    }
    m_ui->itemField->setText(m_controller->item);
    m_ui->modelField->setText(m_controller->model);
    m_ui->mfgField->setText(m_controller->mfg);
    m_ui->categoryCombo->clear();
    m_ui->categoryCombo->addItems(m_controller->categories);
    m_ui->categoryCombo->setCurrentIndex(m_controller->categoryIndex);
    m_ui->locationCombo->clear();
    m_ui->locationCombo->addItems(m_controller->locations);
    // A location that is not in the list gives index -1, which leaves the combo with nothing
    // selected.
    m_ui->locationCombo->setCurrentIndex(m_controller->locations.indexOf(m_controller->location));
    m_condition->setLevel(m_controller->condition);
    m_ui->qtyField->setText(m_controller->qty);
    m_label->setLabel(m_controller->labelIndex);
    m_ui->itemField->setFocus();
    open();
}

// The dialog is not hidden here. It stays open until the controller reports the sheet closed and
// render hides it.
void QuickAddSheet::confirm()
{
    m_controller->item = m_ui->itemField->text();
    m_controller->model = m_ui->modelField->text();
    m_controller->mfg = m_ui->mfgField->text();
    m_controller->categoryIndex = m_ui->categoryCombo->currentIndex();
    m_controller->location = m_ui->locationCombo->currentText();
    m_controller->condition = m_condition->level();
    m_controller->qty = m_ui->qtyField->text();
    m_controller->labelIndex = m_label->label();
    m_controller->makeNewRecordFromWebArchive();
}

void QuickAddSheet::reject()
{
    // The base reject is not called, so the dialog closes only through render.
    m_controller->cancelNewRecordFromWebArchive();
}
