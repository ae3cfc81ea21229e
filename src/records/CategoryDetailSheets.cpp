// The vehicle and building sheets of CategoryController.
#include "records/CategoryController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "store/ManagedObject.h"

namespace {

// The entity name that AttributeLimits::check receives. kLeaseLoanPaid holds the payment kind
// (loan, lease or paid off), which decides whether payments are computed.
const QString kCategory = QStringLiteral("Category");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kCategoryType = QStringLiteral("categoryType");
const QString kLeaseLoanPaid = QStringLiteral("catLeaseLoanPaid");

} // namespace

// observeValueForKeyPath reacts to each of these keys. The lease-loan payment key and the paid key
// also appear in the building list.
const QStringList &CategoryController::vehicleKeys()
{
    static const QStringList keys { QStringLiteral("catAutoPurchDate"),
                                    QStringLiteral("catAutoCurrentMileage"),
                                    QStringLiteral("catAutoMfgWarrantyMonths"),
                                    QStringLiteral("catAutoMfgWarranyMiles"),
                                    QStringLiteral("catLeaseLoanPayment"),
                                    QStringLiteral("catLeaseLoanTermMonths"),
                                    kLeaseLoanPaid };
    return keys;
}

const QStringList &CategoryController::buildingKeys()
{
    static const QStringList keys {
        QStringLiteral("catBuildingPurchDate"),      QStringLiteral("catBuildingPurchPrice"),
        QStringLiteral("catBuildingWarrantyMonths"), QStringLiteral("catLeaseLoanPayment"),
        QStringLiteral("catLeaseLoanTermYears"),     kLeaseLoanPaid
    };
    return keys;
}

// Does nothing without a selected category. The title and the name field both start as the
// category's name, and the type follows the sheet, so confirming without changes keeps the type.
void CategoryController::openDetailSheet(Sheet sheet)
{
    ManagedObject *category = selectedCategory();
    if (!category)
        return;
    m_sheet = sheet;
    m_problem.clear();
    m_title = category->valueForKey(kCategoryName).toString();
    m_confirmTitle = QStringLiteral("Done");
    m_name = m_title;
    m_type = sheet == Sheet::Vehicle ? typeVehicle : typeBuilding;
    // Cleared so that texts from an earlier category never show when this one lacks the inputs.
    // The payment scale fields are not cleared and keep their last values.
    m_warranty.reset();
    m_payments.reset();
    if (sheet == Sheet::Vehicle)
        handleVehicleCategoryDetailSheetIsOpening();
    else
        handleBuildingCategoryDetailSheetIsOpening();
    emit sheetChanged();
}

void CategoryController::handleVehicleCategoryDetailSheetIsOpening()
{
    Log::entry(QStringLiteral("CategoryController-handleVehicleCategoryDetailSheetIsOpening"));
    // With m_watching set, setCategoryValue recomputes after each stored field. detailInfoDone
    // turns it off again.
    m_watching = true;
    calculateAutoWarranty();
    calculatePayments();
}

void CategoryController::handleBuildingCategoryDetailSheetIsOpening()
{
    Log::entry(QStringLiteral("CategoryController-handleBuildingCategoryDetailSheetIsOpening"));
    m_watching = true;
    calculateBuildingWarranty();
    calculatePayments();
}

QVariant CategoryController::categoryValue(const QString &key) const
{
    const ManagedObject *category = selectedCategory();
    return category ? category->valueForKey(key) : QVariant();
}

bool CategoryController::setCategoryValue(const QString &key, const QVariant &value)
{
    ManagedObject *category = selectedCategory();
    if (!category)
        return false;
    // The limit check comes first and its message wins. A value that passes the check but that
    // setValue rejects gets the generic text naming the key. Nothing is saved or recomputed on a
    // refusal.
    const QString problem = AttributeLimits::check(kCategory, key, value);
    if (!problem.isEmpty() || !category->setValue(key, value)) {
        m_problem = problem.isEmpty() ? QStringLiteral("%1 cannot hold that value.").arg(key) : problem;
        emit sheetChanged();
        return false;
    }
    m_problem.clear();
    save(category);
    if (m_watching)
        observeValueForKeyPath(key);
    return true;
}

void CategoryController::observeValueForKeyPath(const QString &key)
{
    const ManagedObject *category = selectedCategory();
    if (!category)
        return;
    // Any kind other than loan or lease, an empty one included, shows the paid-off payments rather
    // than none.
    if (key == kLeaseLoanPaid) {
        const QString kind = category->valueForKey(kLeaseLoanPaid).toString();
        if (kind == CategoryDetails::loan || kind == CategoryDetails::lease)
            calculatePayments();
        else
            setPayments(CategoryDetails::paidOffPayments());
    } else if (key == QLatin1String("catAutoPurchDate")) {
        calculateAutoWarranty();
        calculatePayments();
    } else if (key == QLatin1String("catAutoCurrentMileage") || key == QLatin1String("catAutoMfgWarrantyMonths")
               || key == QLatin1String("catAutoMfgWarranyMiles")) {
        calculateAutoWarranty();
    } else if (key == QLatin1String("catLeaseLoanPayment") || key == QLatin1String("catLeaseLoanTermMonths")
               || key == QLatin1String("catLeaseLoanTermYears")) {
        // A new term in years changes the building's payments at once, as a term in months does the vehicle's.
        calculatePayments();
    } else if (key == QLatin1String("catBuildingWarrantyMonths")) {
        calculateBuildingWarranty();
    } else if (key == QLatin1String("catBuildingPurchDate")) {
        // The warranty runs from the purchase date as well: a stale text would be wrong.
        calculateBuildingWarranty();
        calculatePayments();
    }
    // Emitted for every key once a category is selected, so the sheet redraws after each stored
    // value.
    emit sheetChanged();
}

void CategoryController::calculateAutoWarranty()
{
    const ManagedObject *category = selectedCategory();
    m_warranty = category ? CategoryDetails::calculateAutoWarranty(*category) : std::nullopt;
}

void CategoryController::calculateBuildingWarranty()
{
    const ManagedObject *category = selectedCategory();
    m_warranty = category ? CategoryDetails::calculateBuildingWarranty(*category) : std::nullopt;
}

void CategoryController::calculatePayments()
{
    ManagedObject *category = selectedCategory();
    if (!category) {
        setPayments(std::nullopt);
        return;
    }
    const std::optional<CategoryDetails::Payments> payments = CategoryDetails::calculatePayments(*category);
    // A term that has run out is written back as paid off and saved, so later calls read that kind
    // and skip the date arithmetic. Opening a sheet can therefore change the stored category.
    if (payments && payments->becomesPaidOff) {
        category->setValue(kLeaseLoanPaid, CategoryDetails::paidOff);
        save(category);
    }
    setPayments(payments);
}

void CategoryController::setPayments(const std::optional<CategoryDetails::Payments> &payments)
{
    m_payments = payments;
    // Only payments that carry a maximum update the scale. For example, a 60-month loan's maximum
    // of 60 stays after the kind becomes paid off or after the payments disappear.
    if (payments && payments->maximum) {
        m_paymentsMaximum = payments->maximum;
        m_paymentsWarning = payments->warning;
        m_paymentsCritical = payments->critical;
    }
}

bool CategoryController::vehicleInfoDone()
{
    return m_sheet == Sheet::Vehicle && detailInfoDone();
}

bool CategoryController::buildingInfoDone()
{
    return m_sheet == Sheet::Building && detailInfoDone();
}

bool CategoryController::detailInfoDone()
{
    // Runs first so that text still being edited in a field reaches the controller before the name
    // and type are read.
    if (m_endEditing)
        m_endEditing();
    ManagedObject *category = selectedCategory();
    if (!category) {
        closeSheet();
        return false;
    }
    Log::entry(QStringLiteral("CategoryController-detailInfoDone"));
    const QString oldName = m_selectedRowName;
    // A rename onto another category's name stops here with problem() set. The sheet stays open
    // and nothing is stored.
    if (!checkRename(category, oldName))
        return false;
    // Kept because the sheet closes below, and the type switch is judged against the sheet the
    // edit came from.
    const Sheet from = m_sheet;
    category->setValue(kCategoryType, m_type);
    save(category);
    m_watching = false;

    // Records filed under the old name move to the new one, and each then gains any of the
    // category's custom field templates it lacks.
    const QString newName = renameCategory(category, oldName);
    const QList<Record *> records = moveRecords(oldName, newName);
    addMissingCustomFields(category, records);

    save(category);
    closeSheet();
    postRowEvent(Events::TBXCategoryUpdated, newName);
    // The selected row name follows the rename before any sheet reopens, since those sheets work
    // on the selection.
    m_selectedRowName = newName;
    // A type switched between vehicle and building opens the other detail sheet, and Stuff or
    // Collection reopens the plain sheet. An unchanged type ends with no sheet open.
    if (from == Sheet::Vehicle && m_type == typeBuilding)
        openDetailSheet(Sheet::Building);
    else if (from == Sheet::Building && m_type == typeVehicle)
        openDetailSheet(Sheet::Vehicle);
    else if (m_type == typeStuff || m_type == typeCollection)
        editCategory();
    return true;
}
