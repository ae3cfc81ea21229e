/*
 * Computes each coverage's total of insured record values from the store and turns it into stored
 * values and alert text. compute() first builds one entry per coverage, with policies and then
 * coverages in name order. It then reads every record once, matches it to entries by its policy
 * and coverage names, and adds its value either to the home-currency total or, per currency code,
 * to a separate sum. store() writes each total and its ok flag onto the coverage objects without
 * saving, and the text helpers build the over-limit alert from one entry.
 */
#include "records/InsuranceTotals.h"

#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "core/TBXNumberFormatter.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/SortDescriptor.h"

#include <QHash>

namespace {

const QString kPolicy = QStringLiteral("InsurancePolicy");
const QString kPolicyName = QStringLiteral("policyName");
const QString kCoverage = QStringLiteral("coverage");
const QString kCoverageName = QStringLiteral("coverageName");
const QString kCoverageAmount = QStringLiteral("coverageAmount");

QString pairKey(const QString &policy, const QString &coverage)
{
    // A NUL separator keeps pairs apart that plain concatenation would merge, such as "AB" with
    // "C" and "A" with "BC".
    return policy + QChar(0) + coverage;
}

} // namespace

QString InsuranceTotals::currencyCode(const QString &longCurrency)
{
    const QString text = longCurrency.trimmed();
    // The last three characters of the trimmed text: "US Dollar USD" gives "USD", while text
    // shorter than three characters comes back whole.
    return text.size() < 3 ? text : text.right(3);
}

QString InsuranceTotals::homeCurrencyCode(ManagedObjectContext &context)
{
    // The store's default currency comes first; when there is none, or its name is blank, the
    // settings symbol is reduced to a code.
    const QList<ManagedObject *> found = context.executeFetchRequest(
        { QStringLiteral("Currency"),
          Predicate::fromFormat(QStringLiteral("%K == YES"), { QStringLiteral("isDefault") }),
          {},
          1 });
    if (!found.isEmpty()) {
        const QString code = found.first()->valueForKey(QStringLiteral("currencyName")).toString().trimmed();
        if (!code.isEmpty())
            return code;
    }
    return currencyCode(Settings::text(Settings::defaultCurrencySymbol));
}

bool InsuranceTotals::recordValue(const Record &record, double *value, QString *currency)
{
    // Replacement cost wins over purchase price, and each value goes with its own currency field.
    // A record with neither returns false and adds nothing to the total.
    const QVariant cost = record.valueForKey(QStringLiteral("replacementCost"));
    if (cost.isValid()) {
        // Totals are kept to the precision the store's amounts had when they were floats.
        *value = double(cost.toFloat());
        *currency = record.replacementCurrency();
        return true;
    }
    const QVariant price = record.valueForKey(QStringLiteral("purchasePrice"));
    if (price.isValid()) {
        *value = double(price.toFloat());
        *currency = record.currency();
        return true;
    }
    return false;
}

QList<CoverageTotal> InsuranceTotals::compute(ManagedObjectContext &context)
{
    QList<CoverageTotal> totals;
    QHash<QString, QList<int>> index; // policy + coverage name -> the totals of that pair
    const QList<ManagedObject *> policies
        = context.executeFetchRequest({ kPolicy, {}, { SortDescriptor(kPolicyName) }, 0 });
    for (ManagedObject *policy : policies) {
        QList<ManagedObject *> coverages = policy->relatedObjects(policy->entity().relationshipIndex(kCoverage));
        SortDescriptor::sort(coverages, { SortDescriptor(kCoverageName) });
        for (ManagedObject *coverage : coverages) {
            CoverageTotal t;
            t.policy = policy;
            t.coverage = coverage;
            t.policyName = policy->valueForKey(kPolicyName).toString();
            t.coverageName = coverage->valueForKey(kCoverageName).toString();
            t.limit = coverage->valueForKey(kCoverageAmount).toDouble();
            // A list per pair, because two coverages can share both names and must both receive
            // the same records.
            index[pairKey(t.policyName, t.coverageName)].append(int(totals.size()));
            totals.append(t);
        }
    }
    // With no coverages, records are never read.
    if (totals.isEmpty())
        return totals;

    const QString home = homeCurrencyCode(context);
    for (ManagedObject *object : context.executeFetchRequest({ Record::Entity, {}, {}, 0 })) {
        const Record *record = Record::from(object);
        if (!record)
            continue;
        const auto found = index.constFind(pairKey(record->insurancePolicyName(), record->insuranceCoverageName()));
        if (found == index.constEnd())
            continue;
        // Records name their coverage by text: coverages that share both names share the records.
        for (const int i : found.value()) {
            CoverageTotal &t = totals[i];
            // Counted even when recordValue finds no value, so recordCount can exceed the number
            // of records that added to a total.
            ++t.recordCount;
            double value = 0;
            QString currency;
            if (!recordValue(*record, &value, &currency))
                continue;
            const QString code = currencyCode(currency);
            // A missing code, or a missing home code, counts as home currency. With home "USD", a
            // record valued 300 in "EUR" adds to otherCurrencies["EUR"] and leaves total
            // unchanged.
            if (code.isEmpty() || home.isEmpty() || code == home)
                t.total += value;
            else
                t.otherCurrencies[code] += value;
        }
    }
    return totals;
}

void InsuranceTotals::store(const QList<CoverageTotal> &totals)
{
    for (const CoverageTotal &t : totals) {
        t.coverage->setValue(QStringLiteral("coverageCurrentTotal"), t.total);
        t.coverage->setValue(QStringLiteral("coverageOK"), t.ok());
    }
}

QString InsuranceTotals::amountText(double amount)
{
    // Each amount is formatted with two decimal places.
    return TBXNumberFormatter().stringFromNumber(amount, 2);
}

QString InsuranceTotals::otherCurrenciesText(const CoverageTotal &total)
{
    QStringList parts;
    for (auto it = total.otherCurrencies.cbegin(); it != total.otherCurrencies.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key(), amountText(it.value()));
    return parts.join(QStringLiteral(", "));
}

QString InsuranceTotals::exceededTitle()
{
    return QStringLiteral("Insurance Coverage Exceeded");
}

QString InsuranceTotals::exceededMessage(const CoverageTotal &total)
{
    QString message = QStringLiteral("The records insured under the coverage \"%1\" of the policy \"%2\" are now worth "
                                     "%3, more than its limit of %4.")
                          .arg(total.coverageName, total.policyName, amountText(total.total), amountText(total.limit));
    const QString other = otherCurrenciesText(total);
    // The note on other currencies is added only when some matched record was valued outside the
    // home currency.
    if (!other.isEmpty())
        message += QStringLiteral(" Records valued in other currencies are not counted in that total: %1.").arg(other);
    return message;
}

void InsuranceTotals::showExceededPanel(const CoverageTotal &total)
{
    TBXRunAlertPanel::runWarning(exceededTitle(), exceededMessage(total), QStringLiteral("OK"));
}
