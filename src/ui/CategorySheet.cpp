/*
 * Runs the add/edit category dialog from a CategoryController: each user action goes straight to a
 * controller call, and each sheetChanged runs render, which reads the whole state back. render
 * hides the dialog whenever the controller's sheet is not Category. Otherwise it redraws the
 * titles, problem text, insure-all and the policy and coverage menus, and the first time opens the
 * dialog with the name selected. Cancel, Escape and Confirm all end in controller calls, and the
 * sheet changes those calls cause are what close it.
 */
#include "ui/CategorySheet.h"

#include "records/CategoryController.h"
#include "ui/TemplateTableBinder.h"
#include "ui_CategorySheet.h"

#include <QSignalBlocker>

namespace {

// A menu of names whose first item stands for no choice.
void fillMenu(QComboBox *menu, const QStringList &names, const QString &current, bool enabled)
{
    // The blocker keeps clearing and refilling the menu from sending index-change signals.
    const QSignalBlocker block(menu);
    menu->clear();
    menu->addItem(QString());
    menu->addItems(names);
    // An empty `current`, or one not among `names`, selects the empty item at index 0.
    menu->setCurrentIndex(current.isEmpty() ? 0 : qMax(0, menu->findText(current)));
    menu->setEnabled(enabled);
}

// Turns a menu index into the title to store: index 0 (the empty item) or -1 gives an empty
// string.
QString chosen(const QComboBox *menu, int index)
{
    return index <= 0 ? QString() : menu->itemText(index);
}

} // namespace

CategorySheet::CategorySheet(CategoryController *controller, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CategorySheet>())
    , m_controller(controller)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    m_ui->typeMenu->addItems(CategoryController::typeMenu());
    // The binder draws and edits the custom field templates, and render redraws it each time.
    m_templates = new TemplateTableBinder(controller, m_ui->templateTable, m_ui->addTemplateButton,
                                          m_ui->removeTemplateButton, this);

    connect(m_ui->nameField, &QLineEdit::textEdited, controller, &CategoryController::setNameField);
    connect(m_ui->typeMenu, &QComboBox::activated, this,
            [this](int index) { m_controller->setTypeTitle(m_ui->typeMenu->itemText(index)); });
    connect(m_ui->insureAllCheckbox, &QCheckBox::clicked, controller, &CategoryController::insureAll);
    connect(m_ui->policyMenu, &QComboBox::activated, this,
            [this](int index) { m_controller->setPolicyTitle(chosen(m_ui->policyMenu, index)); });
    connect(m_ui->coverageMenu, &QComboBox::activated, this,
            [this](int index) { m_controller->setCoverageTitle(chosen(m_ui->coverageMenu, index)); });
    connect(m_ui->moreInfoButton, &QPushButton::clicked, this, &CategorySheet::categoryInsMoreInfo);
    connect(m_ui->cancelButton, &QPushButton::clicked, controller, &CategoryController::cancelAddEditCategory);
    connect(m_ui->confirmButton, &QPushButton::clicked, controller, &CategoryController::addEditCategory);
    connect(controller, &CategoryController::sheetChanged, this, &CategorySheet::render);
    render();
}

CategorySheet::~CategorySheet() = default;

void CategorySheet::render()
{
    // Hidden unless the controller exists and its sheet is Category; the Vehicle and Building
    // sheets belong to the detail dialog.
    if (!m_controller || m_controller->sheet() != CategoryController::Sheet::Category) {
        if (isVisible())
            QDialog::hide();
        return;
    }
    // The sheet in front hands over what is typed when its controller ends editing.
    m_controller->setEndEditingHandler([this] {
        if (m_controller && isVisible())
            m_controller->setNameField(m_ui->nameField->text());
    });
    setWindowTitle(m_controller->sheetTitle());
    m_ui->confirmButton->setText(m_controller->confirmButtonTitle());
    m_ui->problemLabel->setText(m_controller->problem());
    m_ui->problemLabel->setVisible(!m_controller->problem().isEmpty());
    {
        // The blocker keeps the check state taken from the controller from sending toggle signals.
        const QSignalBlocker block(m_ui->insureAllCheckbox);
        m_ui->insureAllCheckbox->setChecked(m_controller->insureAllChecked());
        m_ui->insureAllCheckbox->setEnabled(m_controller->insureAllEnabled());
    }
    fillMenu(m_ui->policyMenu, m_controller->policyMenuItems(), m_controller->policyTitle(),
             m_controller->policyMenuEnabled());
    fillMenu(m_ui->coverageMenu, m_controller->coverageMenuItems(), m_controller->coverageTitle(),
             m_controller->coverageMenuEnabled());
    m_templates->render();
    // Name and type are set only as the dialog opens, so a redraw while it is open keeps what is
    // being typed. The name is selected so that typing replaces it.
    if (!isVisible()) {
        m_ui->nameField->setText(m_controller->nameField());
        m_ui->typeMenu->setCurrentIndex(qMax(0, m_ui->typeMenu->findText(m_controller->typeTitle())));
        m_ui->nameField->selectAll();
        m_ui->nameField->setFocus();
        open();
    }
}

void CategorySheet::reject()
{
    // Escape cancels, as the Cancel button does.
    if (m_controller)
        m_controller->cancelAddEditCategory();
}
