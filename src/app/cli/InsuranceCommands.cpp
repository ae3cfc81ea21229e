/*
 * Implements the insurance command: adding policies, adding coverages to a policy, and printing
 * each coverage's total against its limit. It also provides cliSplitInsurance, which resolves
 * "policy/coverage" text against the stored data. Policies are found by exact policyName through a
 * fetch request, and coverages by scanning a policy's coverage list. Both adds refuse duplicates
 * before creating anything and exit with the result of save. Totals come from InsuranceTotals and
 * are printed as tsv with a header, or as one compact JSON object per line.
 */
#include "InsuranceCommands.h"

#include "CliAttributeValue.h"
#include "CliLibrary.h"

#include "records/InsuranceController.h"
#include "records/InsuranceTotals.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

const QString kUsage
    = QStringLiteral("insurance policy add NAME | coverage add POLICY NAME LIMIT | totals [--format tsv|json]");

int usage(CliContext &ctx)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << kUsage << '\n';
    return 2;
}

// Exact match on policyName; an empty list means there is no such policy.
QList<ManagedObject *> policiesNamed(ManagedObjectContext &context, const QString &name)
{
    return context.executeFetchRequest(
        { QStringLiteral("InsurancePolicy"),
          Predicate::fromFormat(QStringLiteral("%K == %@"), { QStringLiteral("policyName"), name }),
          {},
          0 });
}

// The coverage value is a list of object variants; each one's coverageName is compared exactly
// with name.
bool hasCoverage(const ManagedObject *policy, const QString &name)
{
    for (const QVariant &v : policy->valueForKey(QStringLiteral("coverage")).toList())
        if (v.value<ManagedObject *>()->valueForKey(QStringLiteral("coverageName")).toString() == name)
            return true;
    return false;
}

// Two fixed decimals with no grouping, independent of locale: 1500.5 gives "1500.50".
QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

int runPolicyAdd(CliContext &ctx, const QString &name)
{
    // A blank or all-space name is a usage error (2), found before the library opens.
    if (name.trimmed().isEmpty())
        return usage(ctx);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    // Records name their policy by text: a second policy of one name could not be told apart.
    if (!policiesNamed(library->context(), name).isEmpty()) {
        ctx.err << "There is already a policy named \"" << name << "\"\n";
        return 1;
    }
    InsuranceController controller(&library->context());
    controller.addInsurancePolicy(name);
    return library->save(ctx) ? 0 : 1;
}

int runCoverageAdd(CliContext &ctx, const QString &policyName, const QString &name, const QString &limitText)
{
    bool ok = false;
    // The C locale makes '.' the only decimal point whatever the user's locale: "1500.50" parses,
    // "1.500,50" does not. Surrounding spaces are trimmed first.
    const double limit = QLocale::c().toDouble(limitText.trimmed(), &ok);
    // The LIMIT message is added only when parsing failed or the amount is negative; a blank name
    // or a non-finite amount gets the bare usage line. Either way the exit is 2.
    if (name.trimmed().isEmpty() || !ok || !std::isfinite(limit) || limit < 0) {
        if (!ok || limit < 0)
            ctx.err << "LIMIT is an amount such as 25000 or 1500.50, not \"" << limitText << "\"\n";
        return usage(ctx);
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    const QList<ManagedObject *> policies = policiesNamed(library->context(), policyName);
    if (policies.isEmpty()) {
        ctx.err << "There is no policy \"" << policyName << "\"\n";
        return 1;
    }
    // Only the first policy of that name is checked and used; runPolicyAdd refuses a second policy
    // of one name.
    if (hasCoverage(policies.first(), name)) {
        ctx.err << "The policy \"" << policyName << "\" already has a coverage \"" << name << "\"\n";
        return 1;
    }
    InsuranceController controller(&library->context());
    // addInsuranceCoverage is given no policy, so the policy list is fetched and the found policy
    // selected first.
    controller.policyList().fetch();
    controller.policyList().setSelectedObjects({ policies.first() });
    ManagedObject *coverage = controller.addInsuranceCoverage();
    // Any failed step returns 1 before save is called.
    if (!coverage || !controller.setCoverageName(coverage, name) || !controller.setCoverageAmount(coverage, limit))
        return 1;
    return library->save(ctx) ? 0 : 1;
}

int runTotals(CliContext &ctx, const QStringList &args)
{
    // An unrecognized format gives nullopt and the usage line.
    const std::optional<bool> json = cliJsonFormat(args);
    if (!json)
        return usage(ctx);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    // Counted afresh and only printed: a read leaves the library as it was.
    const QList<CoverageTotal> totals = InsuranceTotals::compute(library->context());
    // The header is printed only for tsv; JSON lines carry their own keys.
    if (!*json)
        ctx.out << "policy\tcoverage\tlimit\ttotal\tstatus\tother currencies\n";
    for (const CoverageTotal &t : totals) {
        const QString status = t.ok() ? QStringLiteral("OK") : QStringLiteral("OVER");
        if (*json) {
            QJsonObject other;
            // Amounts in other currencies stay separate from limit and total, as an object of key
            // to amount.
            for (auto it = t.otherCurrencies.cbegin(); it != t.otherCurrencies.cend(); ++it)
                other.insert(it.key(), it.value());
            const QJsonObject o {
                { QStringLiteral("policy"), t.policyName },  { QStringLiteral("coverage"), t.coverageName },
                { QStringLiteral("limit"), t.limit },        { QStringLiteral("total"), t.total },
                { QStringLiteral("status"), status },        { QStringLiteral("records"), t.recordCount },
                { QStringLiteral("otherCurrencies"), other }
            };
            ctx.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
        } else {
            QStringList other;
            for (auto it = t.otherCurrencies.cbegin(); it != t.otherCurrencies.cend(); ++it)
                other << it.key() + QLatin1Char(' ') + amount(it.value());
            ctx.out << cliTsvCell(t.policyName) << '\t' << cliTsvCell(t.coverageName) << '\t' << amount(t.limit) << '\t'
                    << amount(t.total) << '\t' << status << '\t' << other.join(QStringLiteral(", ")) << '\n';
        }
    }
    return 0;
}

// "coverage add" needs exactly five words, e.g. ["coverage","add","Home","Jewelry","25000"];
// totals passes the rest of the words on for the format option.
int runInsurance(CliContext &ctx, const QStringList &args)
{
    const QString area = args.value(0);
    const QString action = args.value(1);
    if (area == QLatin1String("policy") && action == QLatin1String("add") && args.size() == 3)
        return runPolicyAdd(ctx, args.at(2));
    if (area == QLatin1String("coverage") && action == QLatin1String("add") && args.size() == 5)
        return runCoverageAdd(ctx, args.at(2), args.at(3), args.at(4));
    if (area == QLatin1String("totals"))
        return runTotals(ctx, args.mid(1));
    return usage(ctx);
}

} // namespace

bool cliSplitInsurance(ManagedObjectContext &context, const QString &text, QString *policy, QString *coverage)
{
    // Tries every slash from the left, starting after index 0 so the policy part is never empty.
    // The first split whose left part names a policy that has the right part as a coverage wins.
    // Example: "A/B/C" tries policy "A" with coverage "B/C", then "A/B" with "C".
    for (qsizetype slash = text.indexOf(QLatin1Char('/')); slash > 0;
         slash = text.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString p = text.left(slash);
        const QString c = text.mid(slash + 1);
        for (const ManagedObject *found : policiesNamed(context, p))
            if (hasCoverage(found, c)) {
                *policy = p;
                *coverage = c;
                return true;
            }
    }
    return false;
}

void addInsuranceCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("insurance"), kUsage,
                   QStringLiteral("add insurance policies and coverages; print every coverage's total against its "
                                  "limit"),
                   runInsurance });
}
