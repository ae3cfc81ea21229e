#pragma once

#include <QString>

#include <optional>

class ManagedObject;

// What the vehicle and building sheets show: the remaining warranty and the
// remaining loan or lease payments of a category, each as a text and a level
// indicator. Pure functions of the category's attributes and the clock; none
// of them changes the category.
class CategoryDetails
{
public:
    static inline const QString loan = QStringLiteral("Loan");
    static inline const QString lease = QStringLiteral("Lease");
    static inline const QString paidOff = QStringLiteral("Paid off");
    static inline const QString warrantyExpired = QStringLiteral("Warranty Expired");

    struct Warranty
    {
        QString text;
        int level = 0; // 0 to 100
    };

    struct Payments
    {
        QString text;
        int level = 0; // months left
        // The indicator's scale; none leaves the scale as it was ("Paid off").
        std::optional<int> maximum;
        std::optional<int> warning;
        std::optional<int> critical;
        // The loan or lease has just run out: the category's catLeaseLoanPaid becomes "Paid off".
        bool becomesPaidOff = false;
    };

    // The vehicle's warranty by months and miles; none without a purchase date
    // or before both lengths are entered.
    static std::optional<Warranty> calculateAutoWarranty(const ManagedObject &category);
    // The building's warranty by months; none without a purchase date or length.
    static std::optional<Warranty> calculateBuildingWarranty(const ManagedObject &category);
    // The payments left, by the category's type (vehicle: its purchase date and
    // term in months; otherwise the building's purchase date and term in
    // years). None when that type's purchase date or term is missing, or when
    // the category is neither on a loan nor a lease nor paid off.
    static std::optional<Payments> calculatePayments(const ManagedObject &category);
    // "Paid off" with an empty indicator, the scale left as it was.
    static Payments paidOffPayments();
};
