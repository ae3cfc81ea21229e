/*
 * Shows one dialog for a category's vehicle or building details and keeps it in step with a
 * CategoryController. The kBindings table ties each stored category key to a widget by object
 * name. The constructor sets up each widget by its type and sends its edits to setCategoryValue,
 * and renderValues reads the same keys back into the widgets. Every sheetChanged from the
 * controller runs render, which hides the dialog unless the sheet is Vehicle or Building;
 * otherwise it redraws values, indicators and templates, and opens the dialog the first time. Done
 * and Escape both hand the sheet back to the controller.
 */
#include "ui/CategoryDetailSheet.h"

#include "core/AttributeLimits.h"
#include "records/CategoryController.h"
#include "ui/TemplateTableBinder.h"
#include "ui_CategoryDetailSheet.h"

#include <QSignalBlocker>

namespace {

// A date field at its minimum shows "None": the category has no such date.
const QDate kNoDate(1900, 1, 1);

// One row of kBindings: the key under which the controller stores a category value, and the object
// name of the form widget that shows it.
struct Binding
{
    const char *key;
    const char *widget;
};

// Both the constructor and renderValues read this table, so a new field needs a row here and a
// widget of that name. The widget's type (date, whole number, decimal or menu) decides how the
// value is converted each way.
const Binding kBindings[] = {
    { "catAutoPurchDate", "vehiclePurchaseDate" },
    { "catAutoCurrentMileage", "currentMileage" },
    { "catAutoMfgWarrantyMonths", "vehicleWarrantyMonths" },
    { "catAutoMfgWarranyMiles", "vehicleWarrantyMiles" },
    { "catBuildingPurchDate", "buildingPurchaseDate" },
    { "catBuildingPurchPrice", "buildingPurchasePrice" },
    { "catBuildingWarrantyMonths", "buildingWarrantyMonths" },
    { "catLeaseLoanPayment", "leaseLoanPayment" },
    { "catLeaseLoanTermMonths", "termMonths" },
    { "catLeaseLoanTermYears", "termYears" },
    { "catLeaseLoanPaid", "leaseLoanMenu" },
};

// Sets the bar's chunk colour from its value: at or below `critical` the first colour, else at or
// below `warning` the second, else the style's own. With warning 6 and critical 2, a value of 4
// takes the warning colour and 2 the critical one; an absent threshold never matches.
void paint(QProgressBar *bar, int value, std::optional<int> warning, std::optional<int> critical)
{
    QString colour;
    if (critical && value <= *critical)
        colour = QStringLiteral("#c62828");
    else if (warning && value <= *warning)
        colour = QStringLiteral("#f9a825");
    bar->setStyleSheet(colour.isEmpty() ? QString()
                                        : QStringLiteral("QProgressBar::chunk { background: %1; }").arg(colour));
}

} // namespace

CategoryDetailSheet::CategoryDetailSheet(CategoryController *controller, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CategoryDetailSheet>())
    , m_controller(controller)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    m_ui->typeMenu->addItems(CategoryController::typeMenu());
    // The empty first item stands for no choice; the menu handler stores no value for it.
    m_ui->leaseLoanMenu->addItem(QString());
    m_ui->leaseLoanMenu->addItems(CategoryController::leaseLoanMenu());
    m_ui->warrantyLevel->setRange(0, 100);
    m_templates = new TemplateTableBinder(controller, m_ui->templateTable, m_ui->addTemplateButton,
                                          m_ui->removeTemplateButton, this);

    for (const Binding &b : kBindings) {
        const QString key = QLatin1String(b.key);
        QWidget *widget = findChild<QWidget *>(QLatin1String(b.widget));
        // A date at kNoDate shows "None" and is stored as no value; any other date is stored as
        // the start of that local day, in UTC.
        if (auto *date = qobject_cast<QDateEdit *>(widget)) {
            date->setMinimumDate(kNoDate);
            date->setSpecialValueText(tr("None"));
            connect(date, &QDateEdit::editingFinished, this, [this, date, key] {
                // m_rendering keeps a value written by renderValues from going back to the
                // controller as if it were an edit.
                if (!m_rendering)
                    m_controller->setCategoryValue(
                        key, date->date() == kNoDate ? QVariant() : QVariant(date->date().startOfDay().toUTC()));
            });
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            // The top of the range comes from the Category limit for this key when there is one,
            // else it is 999999.
            const AttributeLimits::Limit *limit = AttributeLimits::find(QStringLiteral("Category"), key);
            spin->setRange(0, limit ? int(limit->maximum) : 999999);
            connect(spin, &QSpinBox::editingFinished, this, [this, spin, key] {
                if (!m_rendering)
                    m_controller->setCategoryValue(key, spin->value());
            });
        } else if (auto *number = qobject_cast<QDoubleSpinBox *>(widget)) {
            number->setRange(0, 1e12);
            number->setDecimals(2);
            connect(number, &QDoubleSpinBox::editingFinished, this, [this, number, key] {
                if (!m_rendering)
                    m_controller->setCategoryValue(key, number->value());
            });
        } else if (auto *menu = qobject_cast<QComboBox *>(widget)) {
            // Index 0 is the empty item and -1 means no item; both are stored as no value.
            connect(menu, &QComboBox::activated, this, [this, menu, key](int index) {
                m_controller->setCategoryValue(key, index <= 0 ? QVariant() : QVariant(menu->itemText(index)));
            });
        }
    }
    connect(m_ui->nameField, &QLineEdit::textEdited, controller, &CategoryController::setNameField);
    // The type menu has no empty item, so every activation sends a title.
    connect(m_ui->typeMenu, &QComboBox::activated, this,
            [this](int index) { m_controller->setTypeTitle(m_ui->typeMenu->itemText(index)); });
    connect(m_ui->doneButton, &QPushButton::clicked, this, &CategoryDetailSheet::done);
    // Every sheet change from the controller redraws the dialog; the call below draws the state
    // the controller already holds.
    connect(controller, &CategoryController::sheetChanged, this, &CategoryDetailSheet::render);
    render();
}

CategoryDetailSheet::~CategoryDetailSheet() = default;

QWidget *CategoryDetailSheet::photoWell() const
{
    return m_ui->photoWell;
}

void CategoryDetailSheet::done()
{
    if (!m_controller)
        return;
    // Only a Vehicle sheet reaches vehicleInfoDone; any other sheet is finished as a building.
    if (m_controller->sheet() == CategoryController::Sheet::Vehicle)
        m_controller->vehicleInfoDone();
    else
        m_controller->buildingInfoDone();
}

void CategoryDetailSheet::render()
{
    // The dialog stays hidden and undrawn unless the controller still exists and its sheet is one
    // of the two this dialog shows.
    if (!m_controller
        || (m_controller->sheet() != CategoryController::Sheet::Vehicle
            && m_controller->sheet() != CategoryController::Sheet::Building)) {
        if (isVisible())
            QDialog::hide();
        return;
    }
    const bool vehicle = m_controller->sheet() == CategoryController::Sheet::Vehicle;
    // While this dialog is showing, the controller takes the name field's text whenever it ends
    // editing.
    m_controller->setEndEditingHandler([this] {
        if (m_controller && isVisible())
            m_controller->setNameField(m_ui->nameField->text());
    });
    setWindowTitle(vehicle ? tr("Vehicle") : tr("Building"));
    m_ui->vehicleBox->setVisible(vehicle);
    m_ui->buildingBox->setVisible(!vehicle);
    // Vehicles show a term in months and buildings a term in years; the other kind's row is
    // hidden.
    m_ui->paymentsForm->setRowVisible(m_ui->termMonths, vehicle);
    m_ui->paymentsForm->setRowVisible(m_ui->termYears, !vehicle);
    m_ui->problemLabel->setText(m_controller->problem());
    m_ui->problemLabel->setVisible(!m_controller->problem().isEmpty());
    renderValues();
    renderStatus();
    m_templates->render();
    // Name and type are filled in only as the dialog opens, so a redraw while it is open keeps
    // what is being typed. open() is window-modal and returns at once.
    if (!isVisible()) {
        m_ui->nameField->setText(m_controller->nameField());
        m_ui->typeMenu->setCurrentIndex(qMax(0, m_ui->typeMenu->findText(m_controller->typeTitle())));
        open();
    }
}

void CategoryDetailSheet::renderValues()
{
    m_rendering = true;
    for (const Binding &b : kBindings) {
        QWidget *widget = findChild<QWidget *>(QLatin1String(b.widget));
        // A widget with the focus is skipped so that the value being typed is not replaced; a
        // binding with no such widget is skipped too.
        if (!widget || widget->hasFocus())
            continue;
        const QVariant value = m_controller->categoryValue(QLatin1String(b.key));
        // The blocker and m_rendering together keep these assignments from being taken as edits.
        const QSignalBlocker block(widget);
        if (auto *date = qobject_cast<QDateEdit *>(widget))
            date->setDate(value.isValid() ? value.toDateTime().toLocalTime().date() : kNoDate);
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setValue(value.toInt());
        else if (auto *number = qobject_cast<QDoubleSpinBox *>(widget))
            number->setValue(value.toDouble());
        else if (auto *menu = qobject_cast<QComboBox *>(widget))
            menu->setCurrentIndex(qMax(0, menu->findText(value.toString())));
    }
    m_rendering = false;
}

void CategoryDetailSheet::renderStatus()
{
    const auto &warranty = m_controller->warranty();
    m_ui->warrantyText->setText(warranty ? warranty->text : QString());
    m_ui->warrantyLevel->setValue(warranty ? warranty->level : 0);

    const auto &payments = m_controller->payments();
    m_ui->paymentsText->setText(payments ? payments->text : QString());
    // Without a maximum from the controller the bar runs to 100. The top of the range is at least
    // 1 and the level is clipped to it: a maximum of 0 gives a 0–1 bar, and a level of 5 under a
    // maximum of 3 shows 3.
    const int maximum = m_controller->paymentsMaximum().value_or(100);
    m_ui->paymentsLevel->setRange(0, qMax(1, maximum));
    m_ui->paymentsLevel->setValue(payments ? qMin(payments->level, maximum) : 0);
    // A paid-off loan clears the colour, whatever the thresholds are.
    if (payments && payments->text == CategoryDetails::paidOff)
        paint(m_ui->paymentsLevel, 0, std::nullopt, std::nullopt);
    else
        paint(m_ui->paymentsLevel, payments ? payments->level : 0, m_controller->paymentsWarning(),
              m_controller->paymentsCritical());
}

void CategoryDetailSheet::reject()
{
    // The sheet has no Cancel: Escape is Done.
    done();
}
