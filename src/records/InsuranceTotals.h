#pragma once

#include <QList>
#include <QMap>
#include <QString>

class ManagedObject;
class ManagedObjectContext;
class Record;

// The running total of one insurance coverage: the values of the records that
// name its policy and coverage. A coverage's limit is in the library's default
// currency, so only records valued in that currency (or in none) are summed;
// records valued in other currencies are summed apart by currency code and
// never added in, since there is no rate to convert them by.
struct CoverageTotal
{
    ManagedObject *policy = nullptr;
    ManagedObject *coverage = nullptr;
    QString policyName;
    QString coverageName;
    double limit = 0; // a missing limit counts as 0
    double total = 0;
    int recordCount = 0; // records insured under the coverage, any currency
    QMap<QString, double> otherCurrencies; // currency code -> sum, not in `total`

    bool ok() const { return total <= limit; }
};

// Computes the totals of every coverage in one pass over the records. Stateless.
class InsuranceTotals
{
public:
    // The code of the library's default currency ("" when there is none).
    static QString homeCurrencyCode(ManagedObjectContext &context);
    // The ISO code at the end of a currency's long form ("$ - USD" -> "USD");
    // a text shorter than three characters is taken whole.
    static QString currencyCode(const QString &longCurrency);

    // A record's value for the totals: its replacement cost when it has one,
    // else its purchase price when it has one; false when it has neither.
    // `currency` gets the long form of the value's currency.
    static bool recordValue(const Record &record, double *value, QString *currency);

    // Every coverage of every policy, policies by policyName and coverages by
    // coverageName.
    static QList<CoverageTotal> compute(ManagedObjectContext &context);
    // Writes coverageCurrentTotal and coverageOK of each coverage.
    static void store(const QList<CoverageTotal> &totals);
    // The sums in other currencies as text, e.g. "EUR 600.00, GBP 20.00"; empty for none.
    static QString otherCurrenciesText(const CoverageTotal &total);
    // An amount as the insurance texts show it (two decimals, grouped).
    static QString amountText(double amount);

    // The insurance-exceeded panel.
    static QString exceededTitle();
    static QString exceededMessage(const CoverageTotal &total);
    // Shows the panel for `total`.
    static void showExceededPanel(const CoverageTotal &total);
};
