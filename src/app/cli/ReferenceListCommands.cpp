/*
 * Implements one command per reference-list kind (locations, payment methods and currencies), each
 * taking list, add NAME or remove NAME. run checks the verb and word count and parses options only
 * for add and remove. It opens the library read-only for list and for change otherwise, then hands
 * a ReferenceListController for that kind to printList, runAdd or runRemove. The library is saved
 * only when the change returned 0. Removing an entry that records still use needs --replace,
 * except for currencies.
 */
#include "ReferenceListCommands.h"

#include "CliLibrary.h"
#include "core/AttributeLimits.h"
#include "core/ReferenceListController.h"
#include "core/WarrantyCalendar.h"

#include <QRegularExpression>

#include <optional>

namespace {

using Kind = ReferenceList::Kind;

QString usage(Kind kind)
{
    const QString name = ReferenceList::commandName(kind);
    // Only payment methods take --account and --warranty-months in their add form; every kind
    // shares the list and remove forms.
    const QString add = kind == Kind::PaymentMethod
        ? QStringLiteral("add NAME [--default] [--account NUMBER] [--warranty-months N]")
        : QStringLiteral("add NAME [--default]");
    return QStringLiteral("%1 list | %2 | remove NAME [--replace NAME]").arg(name, add);
}

// How messages name one entry of the list.
QString noun(Kind kind)
{
    // Payment methods are spelled out with a space; the other kinds use their command name.
    return kind == Kind::PaymentMethod ? QStringLiteral("payment method") : ReferenceList::commandName(kind);
}

int badUsage(CliContext &ctx, Kind kind)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << usage(kind) << '\n';
    return 2;
}

// The words after NAME: flags, and options with their value.
struct Options
{
    // Each optional stays empty unless its option was given, so runAdd changes only the values
    // named on the command line.
    bool isDefault = false;
    std::optional<QString> account;
    std::optional<qlonglong> warrantyMonths;
    std::optional<QString> replacement;
};

std::optional<Options> parseOptions(CliContext &ctx, Kind kind, const QString &verb, const QStringList &words)
{
    Options options;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        // An option that needs a value but comes last fails its branch and falls to the usage
        // error.
        const bool hasValue = i + 1 < words.size();
        if (verb == QLatin1String("add") && w == QLatin1String("--default")) {
            options.isDefault = true;
        } else if (verb == QLatin1String("add") && kind == Kind::PaymentMethod && w == QLatin1String("--account")
                   && hasValue) {
            options.account = words.at(++i);
        } else if (verb == QLatin1String("add") && kind == Kind::PaymentMethod
                   && w == QLatin1String("--warranty-months") && hasValue) {
            // The word must parse as a whole number and pass the limit on the payment method's
            // automaticWarrantyNumber; "abc" is refused with the range in the message.
            bool ok = false;
            const qlonglong n = words.at(++i).toLongLong(&ok);
            if (!ok
                || !AttributeLimits::check(QStringLiteral("PaymentMethod"), QStringLiteral("automaticWarrantyNumber"),
                                           n)
                        .isEmpty()) {
                ctx.err << "--warranty-months takes a whole number from 0 to " << AttributeLimits::maximumWarrantyLength
                        << ", not \"" << words.at(i) << "\"\n";
                return std::nullopt;
            }
            options.warrantyMonths = n;
        } else if (verb == QLatin1String("remove") && w == QLatin1String("--replace") && hasValue) {
            options.replacement = words.at(++i);
        } else {
            // Any other word, such as a second NAME or an option meant for another verb or kind,
            // prints the usage. badUsage's return value is dropped, and run turns nullopt into 2.
            badUsage(ctx, kind);
            return std::nullopt;
        }
    }
    return options;
}

void printList(CliContext &ctx, const ReferenceListController &lists)
{
    // Each row is tab-separated: the name, then "default" or an empty cell. Currencies add their
    // symbol and "in use". Payment methods add the account number and, when the warranty add-on is
    // set, "+N INC", where N is the stored count and INC the stored increment. Empty cells keep
    // the columns in line.
    const int defaultRow = lists.defaultIndex();
    for (int row = 0; row < lists.count(); ++row) {
        QStringList cells { lists.names().at(row), row == defaultRow ? QStringLiteral("default") : QString() };
        if (lists.kind() == Kind::Currency) {
            cells << lists.value(row, QStringLiteral("currencySymbol")).toString()
                  << (lists.inUse(row) ? QStringLiteral("in use") : QString());
        } else if (lists.kind() == Kind::PaymentMethod) {
            cells << lists.value(row, QStringLiteral("accountNumber")).toString();
            if (lists.value(row, QStringLiteral("warrantyAddon")).toBool())
                cells << QStringLiteral("+%1 %2").arg(
                    lists.value(row, QStringLiteral("automaticWarrantyNumber")).toString(),
                    lists.value(row, QStringLiteral("automaticWarrantyIncrement")).toString());
            else
                cells << QString();
        }
        ctx.out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

int runAdd(CliContext &ctx, ReferenceListController &lists, const QString &name, const Options &options)
{
    const QString what = noun(lists.kind());
    // A currency name must be exactly three capital letters A–Z, so "eur" or "EURO" is refused
    // with status 2 before any lookup.
    if (lists.kind() == Kind::Currency && !QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(name).hasMatch()) {
        ctx.err << "A currency is named by its ISO 4217 code of three capital letters, such as EUR, not \"" << name
                << "\"\n";
        return 2;
    }
    // A name already in the list is refused with status 1, not added twice.
    if (lists.indexOfName(name) >= 0) {
        ctx.err << "There is already a " << what << " \"" << name << "\"\n";
        return 1;
    }
    // add returns the new row, or a negative value on failure; the setValue calls below use that
    // row.
    const int row = lists.add(name);
    if (row < 0) {
        ctx.err << "The " << what << " could not be added\n";
        return 1;
    }
    if (options.account) {
        lists.setValue(row, QStringLiteral("accountNumber"), *options.account);
        // An account number longer than four characters is still stored; only the controller's
        // warning is printed.
        if (options.account->size() > 4)
            ctx.err << ReferenceListController::accountNumberTooLongTitle() << ": "
                    << ReferenceListController::accountNumberTooLongMessage() << '\n';
    }
    if (options.warrantyMonths) {
        // A warranty count turns the add-on on and is always counted in months.
        lists.setValue(row, QStringLiteral("warrantyAddon"), true);
        lists.setValue(row, QStringLiteral("automaticWarrantyNumber"), *options.warrantyMonths);
        lists.setValue(row, QStringLiteral("automaticWarrantyIncrement"), WarrantyCalendar::Months);
    }
    if (options.isDefault)
        lists.setDefault(row);
    return 0;
}

int runRemove(CliContext &ctx, ReferenceListController &lists, const QString &name, const Options &options)
{
    const QString what = noun(lists.kind());
    const int row = lists.indexOfName(name);
    if (row < 0) {
        ctx.err << "There is no " << what << " \"" << name << "\"\n";
        return 1;
    }
    // The last remaining entry cannot be removed.
    if (lists.count() <= 1) {
        ctx.err << "Cannot Delete: " << lists.list().lastEntryMessage << '\n';
        return 1;
    }
    // The names other than the one being removed; a replacement must be one of these.
    QStringList others = lists.names();
    others.removeAt(row);
    QString error;
    if (options.replacement) {
        if (*options.replacement == name || !others.contains(*options.replacement)) {
            ctx.err << "The replacement must be another " << what << ": one of " << others.join(QStringLiteral(", "))
                    << '\n';
            return 1;
        }
        // On failure, the comma expression prints the controller's error and evaluates to 1.
        return lists.deleteAndReplace(row, *options.replacement, &error) ? 0 : (ctx.err << error << '\n', 1);
    }
    // Locations and payment methods never leave records naming an entry that is gone.
    const int using_ = lists.recordsUsing(row);
    // Currencies in use may be removed without --replace. For example, a location used by 3
    // records is refused, and the other names are listed so the user can choose one.
    if (using_ > 0 && lists.kind() != Kind::Currency) {
        ctx.err << using_ << " record(s) use the " << what << " \"" << name
                << "\"; name the one they take instead with --replace NAME (one of "
                << others.join(QStringLiteral(", ")) << ")\n";
        return 1;
    }
    return lists.removeWithoutReplacement(row, &error) ? 0 : (ctx.err << error << '\n', 1);
}

int run(Kind kind, CliContext &ctx, const QStringList &args)
{
    const QString verb = args.value(0);
    // list takes no further words. add and remove need a NAME that is not blank once trimmed, and
    // the trimmed form is the name used.
    const bool list = verb == QLatin1String("list") && args.size() == 1;
    const bool change = (verb == QLatin1String("add") || verb == QLatin1String("remove")) && args.size() >= 2
        && !args.at(1).trimmed().isEmpty();
    if (!list && !change)
        return badUsage(ctx, kind);
    std::optional<Options> options;
    // options is filled only on the add and remove path, which is the only path that dereferences
    // it below.
    if (change && !(options = parseOptions(ctx, kind, verb, args.mid(2))))
        return 2;
    auto library = CliLibrary::open(ctx, list ? CliLibrary::Access::Read : CliLibrary::Access::Change);
    if (!library)
        return 1;
    ReferenceListController lists(&library->context(), kind);
    if (list) {
        printList(ctx, lists);
        return 0;
    }
    const QString name = args.at(1).trimmed();
    const int status
        = verb == QLatin1String("add") ? runAdd(ctx, lists, name, *options) : runRemove(ctx, lists, name, *options);
    // Saves only after a successful change; a failed save turns status 0 into 1.
    if (status == 0 && !library->save(ctx))
        return 1;
    return status;
}

} // namespace

void addReferenceListCommands(CliRegistry &registry)
{
    // One command per kind. The lambda captures kind by value, so each handler runs its own list.
    for (const Kind kind : { Kind::Location, Kind::PaymentMethod, Kind::Currency }) {
        const QString what = kind == Kind::Location ? QStringLiteral("locations")
            : kind == Kind::PaymentMethod           ? QStringLiteral("payment methods")
                                                    : QStringLiteral("currencies");
        registry.add({ ReferenceList::commandName(kind), usage(kind),
                       QStringLiteral("list, add and remove %1 (one default; records move to a replacement)").arg(what),
                       [kind](CliContext &ctx, const QStringList &args) { return run(kind, ctx, args); } });
    }
}
