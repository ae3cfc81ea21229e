/*
 * Turns a category's stored purchase dates, warranty lengths, mileage and loan or lease terms into
 * the texts and levels the detail sheets show. Each function reads the category only through
 * valueForKey and asks TBXWarrantyCalculator for the months and days left from a start date.
 * Warranty levels are percentages kept within 0 to 100, while a payment level counts the months
 * left against a maximum of the whole term. Payments treat the end of a term as the expiry of a
 * warranty that many months long, and a finished term is reported as paid off. Nothing here keeps
 * state between calls.
 */
#include "records/CategoryDetails.h"

#include "records/TBXWarrantyCalculator.h"
#include "store/ManagedObject.h"

namespace {

const QString kMonths = QStringLiteral("Months");

// A missing or unreadable value gives an invalid date, which the callers test before using it.
QDateTime dateOf(const ManagedObject &category, const char *key)
{
    return category.valueForKey(QLatin1String(key)).toDateTime();
}

// A missing or non-numeric value reads as 0, so the callers' "<= 0" tests catch an absent length
// or term.
qlonglong wholeOf(const ManagedObject &category, const char *key)
{
    return category.valueForKey(QLatin1String(key)).toLongLong();
}

} // namespace

std::optional<CategoryDetails::Warranty> CategoryDetails::calculateAutoWarranty(const ManagedObject &category)
{
    const QDateTime purchase = dateOf(category, "catAutoPurchDate");
    const qlonglong months = wholeOf(category, "catAutoMfgWarrantyMonths");
    const qlonglong miles = wholeOf(category, "catAutoMfgWarranyMiles");
    // Without both lengths the shares below have nothing to divide by.
    if (!purchase.isValid() || months <= 0 || miles <= 0)
        return std::nullopt;
    const QVariantMap w = TBXWarrantyCalculator::calculateWarrantyFromPurchaseDate(purchase, qint32(months), kMonths);
    const int differenceMonths = w.value(TBXWarrantyCalculator::differenceMonthsKey).toInt();
    const int differenceDays = w.value(TBXWarrantyCalculator::differenceDaysKey).toInt();
    const qlonglong mileage = wholeOf(category, "catAutoCurrentMileage");
    const qlonglong milesLeft = miles - mileage;
    // The warranty is expired once the mileage passes the allowance or the end date is past; at
    // exactly the allowance it still shows 0 miles left.
    if (milesLeft < 0 || differenceDays < 0)
        return Warranty { warrantyExpired, 0 };
    // The level is the smaller of the two shares left. Example: 36 months, 36000 miles, mileage
    // 9000 and 24 months left give milesUsed 25 and monthsLeft 66, so the level is min(75, 66) =
    // 66 and the text is "24 Months/27000 Miles".
    const int milesUsed = int(double(mileage) / double(miles) * 100);
    const int monthsLeft = int(double(differenceMonths) / double(months) * 100);
    return Warranty { QStringLiteral("%1 Months/%2 Miles").arg(differenceMonths).arg(milesLeft),
                      qBound(0, qMin(100 - milesUsed, monthsLeft), 100) };
}

std::optional<CategoryDetails::Warranty> CategoryDetails::calculateBuildingWarranty(const ManagedObject &category)
{
    const QDateTime purchase = dateOf(category, "catBuildingPurchDate");
    const qlonglong months = wholeOf(category, "catBuildingWarrantyMonths");
    if (!purchase.isValid() || months <= 0)
        return std::nullopt;
    const QVariantMap w = TBXWarrantyCalculator::calculateWarrantyFromPurchaseDate(purchase, qint32(months), kMonths);
    const int differenceMonths = w.value(TBXWarrantyCalculator::differenceMonthsKey).toInt();
    if (w.value(TBXWarrantyCalculator::differenceDaysKey).toInt() < 0)
        return Warranty { warrantyExpired, 0 };
    // Example: a 120-month warranty with 30 months left gives "30 Months" and level 25.
    return Warranty { QStringLiteral("%1 Months").arg(differenceMonths),
                      qBound(0, int(double(differenceMonths) / double(months) * 100), 100) };
}

CategoryDetails::Payments CategoryDetails::paidOffPayments()
{
    // No maximum is set here, so the controller keeps its earlier indicator scale.
    Payments p;
    p.text = paidOff;
    p.level = 0;
    return p;
}

std::optional<CategoryDetails::Payments> CategoryDetails::calculatePayments(const ManagedObject &category)
{
    const QString kind = category.valueForKey(QStringLiteral("catLeaseLoanPaid")).toString();
    if (kind == paidOff)
        return paidOffPayments();
    // Any kind other than paid off, loan or lease has no payments.
    if (kind != loan && kind != lease)
        return std::nullopt;
    // Any type other than Vehicle reads the building attributes, and its term in years is turned
    // into months.
    const bool vehicle = category.valueForKey(QStringLiteral("categoryType")).toString() == QLatin1String("Vehicle");
    // A category switched between the two types may carry only the other
    // type's date: then there is nothing right to show.
    const QDateTime start = dateOf(category, vehicle ? "catAutoPurchDate" : "catBuildingPurchDate");
    const qlonglong term
        = vehicle ? wholeOf(category, "catLeaseLoanTermMonths") : 12 * wholeOf(category, "catLeaseLoanTermYears");
    if (!start.isValid() || term <= 0)
        return std::nullopt;

    Payments p;
    p.maximum = int(term);
    // Example: a 30-year building loan has term 360, critical 180 and warning 24, while a lease of
    // any length uses 6 and 12.
    if (kind == loan) {
        p.critical = int(term / 2);
        p.warning = vehicle ? 12 : 24;
    } else {
        p.critical = 6;
        p.warning = 12;
    }
    // The end of the term is the expiry of a "warranty" of that many months.
    const int remaining = TBXWarrantyCalculator::calculateWarrantyFromPurchaseDate(start, qint32(term), kMonths)
                              .value(TBXWarrantyCalculator::differenceMonthsKey)
                              .toInt();
    // A finished term still carries its maximum and sets becomesPaidOff, so the caller can store
    // the paid-off kind.
    if (remaining < 1) {
        p.text = paidOff;
        p.level = 0;
        p.becomesPaidOff = true;
        return p;
    }
    // Example: a 60-month vehicle loan with 40 months left gives level 40, "40 Payments", maximum
    // 60, warning 12 and critical 30.
    p.level = remaining;
    p.text = QStringLiteral("%1 Payments").arg(remaining);
    return p;
}
