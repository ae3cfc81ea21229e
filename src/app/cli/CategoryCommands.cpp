/*
 * Provides the "category" command with list, add, edit and details actions over a library's
 * Category objects. Add and edit first parse every word into a CategoryRequest, rejecting unknown
 * options, bad types and bad attribute values before the library is opened. They then drive
 * CategoryController the way the window's sheet does (select or create, fill the name, insurance
 * and templates) and confirm, which saves and prints the category's name. List counts records per
 * category name from one fetch and prints TSV or compact JSON lines. Details computes warranty and
 * payment figures for Vehicle and Building categories without storing anything.
 */
#include "CategoryCommands.h"

#include "CliAttributeValue.h"
#include "CliLibrary.h"
#include "InsuranceCommands.h"

#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "records/CategoryController.h"
#include "records/CategoryDetails.h"
#include "records/InsuranceController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/SortDescriptor.h"
#include "store/Stashly2_DataModel.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// Printed in full by every usage error, whichever action was given.
const QString kUsage
    = QStringLiteral("category list [--format tsv|json] | add NAME [--type Stuff|Vehicle|Building|Collection] "
                     "[--insure POLICY/COVERAGE] [--template NAME ...] | edit NAME [--name NEW] [--type T] "
                     "[--insure POLICY/COVERAGE | --no-insure] [--template NAME ...] [KEY=VALUE ...] | details NAME");

// Attributes with options of their own, or kept by another part of the program.
const QStringList kNotByKey = { QStringLiteral("categoryName"),         QStringLiteral("categoryType"),
                                QStringLiteral("catInsureAll"),         QStringLiteral("catInsurancePolicyName"),
                                QStringLiteral("catInsuranceCoverage"), QStringLiteral("catPhotoFilename") };

// Returns 2, which the run functions pass on for every parse failure.
int usage(CliContext &ctx)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << kUsage << '\n';
    return 2;
}

// What add and edit were asked to do.
struct CategoryRequest
{
    // The category to create, or the existing one to edit.
    QString name;
    std::optional<QString> newName;
    std::optional<QString> type;
    std::optional<QString> insure; // POLICY/COVERAGE
    bool noInsure = false;
    // Names of custom fields to add; fillSheet skips names the sheet already has.
    QStringList templates;
    // KEY=VALUE pairs already converted and checked against the limits, applied in their given
    // order by runEdit.
    QList<QPair<QString, QVariant>> values;
};

// None after a message (the usage, or what is wrong with a word).
std::optional<CategoryRequest> parseRequest(CliContext &ctx, const QStringList &args, bool editing)
{
    // The first word must be the category name; an option in that place means the name is missing.
    if (args.isEmpty() || args.first().isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        usage(ctx);
        return std::nullopt;
    }
    CategoryRequest r;
    r.name = args.first();
    const EntityDescription &entity = *Stashly2_DataModel::model().entity(QStringLiteral("Category"));
    for (int i = 1; i < args.size(); ++i) {
        const QString &word = args.at(i);
        // An option in the last place has no value and falls through to the usage branch.
        const bool hasValue = i + 1 < args.size();
        // The type is checked against the menu here, so a bad type fails before any library is
        // opened.
        if (word == QLatin1String("--type") && hasValue) {
            r.type = args.at(++i);
            if (!CategoryController::typeMenu().contains(*r.type)) {
                ctx.err << "A category's type is one of " << CategoryController::typeMenu().join(QStringLiteral(", "))
                        << ", not \"" << *r.type << "\"\n";
                return std::nullopt;
            }
        } else if (word == QLatin1String("--insure") && hasValue) {
            r.insure = args.at(++i);
        } else if (word == QLatin1String("--template") && hasValue && !args.at(i + 1).isEmpty()) {
            r.templates << args.at(++i);
        } else if (editing && word == QLatin1String("--name") && hasValue && !args.at(i + 1).isEmpty()) {
            r.newName = args.at(++i);
        } else if (editing && word == QLatin1String("--no-insure")) {
            r.noInsure = true;
        } else if (editing && word.indexOf(QLatin1Char('=')) > 0) {
            const QString key = word.left(word.indexOf(QLatin1Char('=')));
            const int index = entity.attributeIndex(key);
            if (index < 0 || kNotByKey.contains(key)) {
                ctx.err << "\"" << key << "\" cannot be set as KEY=VALUE on a category"
                        << (kNotByKey.contains(key) ? " (it has an option of its own or is set in the window)" : "")
                        << '\n';
                return std::nullopt;
            }
            QString error;
            // The limits are checked only after the conversion succeeded; either failure leaves an
            // error that is printed.
            const std::optional<QVariant> value
                = cliAttributeValue(entity.attributes().at(index), word.mid(key.size() + 1), &error);
            if (value)
                error = AttributeLimits::check(QStringLiteral("Category"), key, *value);
            if (!error.isEmpty()) {
                ctx.err << error << '\n';
                return std::nullopt;
            }
            r.values.append({ key, *value });
        } else {
            usage(ctx);
            return std::nullopt;
        }
    }
    // Checked after all words are read, so the order of the two options doesn't matter.
    if (r.insure && r.noInsure) {
        ctx.err << "--insure and --no-insure cannot be given together\n";
        return std::nullopt;
    }
    return r;
}

// Fills the sheet's insurance and templates from the request; false after a message.
bool fillSheet(CliContext &ctx, ManagedObjectContext &context, CategoryController &controller, const CategoryRequest &r)
{
    if (r.type)
        controller.setTypeTitle(*r.type);
    if (r.insure) {
        QString policy, coverage;
        // The insurance text must split into an existing policy and coverage, as the message asks.
        if (!cliSplitInsurance(context, *r.insure, &policy, &coverage)) {
            ctx.err << "No policy and coverage \"" << *r.insure << "\": give POLICY/COVERAGE of an existing coverage\n";
            return false;
        }
        controller.insureAll(true);
        controller.setPolicyTitle(policy);
        controller.setCoverageTitle(coverage);
    } else if (r.noInsure) {
        controller.insureAll(false);
    }
    // A name the sheet already has is skipped, so repeating --template adds no duplicate field. A
    // new field is appended and then named by its index: with 3 templates, addCustomField makes 4
    // and index 3 gets the name.
    for (const QString &name : r.templates) {
        if (controller.templateNames().contains(name))
            continue;
        controller.addCustomField();
        controller.setTemplateName(int(controller.templateNames().size()) - 1, name);
    }
    return true;
}

// The sheet's confirm button, the save, and the category's name printed.
int confirm(CliContext &ctx, CliLibrary &library, CategoryController &controller)
{
    // The sheet's confirm step; when it refuses, its problem is printed and no save is requested.
    if (!controller.addEditCategory()) {
        ctx.err << controller.problem() << '\n';
        return 1;
    }
    if (!library.save(ctx))
        return 1;
    ctx.out << controller.selectedRowName() << '\n';
    return 0;
}

int runList(CliContext &ctx, const QStringList &args)
{
    // No value means the --format word was not understood.
    const std::optional<bool> json = cliJsonFormat(args);
    if (!json)
        return usage(ctx);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    // Records are counted by category name in one pass; a category without records gets 0 from
    // counts.value.
    QHash<QString, int> counts;
    for (const ManagedObject *object : context.executeFetchRequest({ Record::Entity, {}, {}, 0 }))
        if (const Record *record = Record::from(object))
            ++counts[record->category()];
    if (!*json)
        ctx.out << "name\ttype\trecords\tinsureAll\tpolicy\tcoverage\n";
    // Sorted by name in ascending order, ignoring case.
    const QList<ManagedObject *> categories = context.executeFetchRequest(
        { QStringLiteral("Category"),
          {},
          { SortDescriptor(QStringLiteral("categoryName"), true, SortDescriptor::Comparison::CaseInsensitive) },
          0 });
    for (const ManagedObject *c : categories) {
        const QString name = c->valueForKey(QStringLiteral("categoryName")).toString();
        const QString type = c->valueForKey(QStringLiteral("categoryType")).toString();
        const bool insureAll = c->valueForKey(QStringLiteral("catInsureAll")).toBool();
        const QString policy = c->valueForKey(QStringLiteral("catInsurancePolicyName")).toString();
        const QString coverage = c->valueForKey(QStringLiteral("catInsuranceCoverage")).toString();
        if (*json) {
            const QJsonObject o { { QStringLiteral("name"), name },
                                  { QStringLiteral("type"), type },
                                  { QStringLiteral("records"), counts.value(name) },
                                  { QStringLiteral("insureAll"), insureAll },
                                  { QStringLiteral("policy"), policy },
                                  { QStringLiteral("coverage"), coverage } };
            // One compact JSON object per line, one line per category.
            ctx.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
        } else {
            // Text fields go through cliTsvCell; the count and yes/no need no escaping.
            ctx.out << cliTsvCell(name) << '\t' << cliTsvCell(type) << '\t' << counts.value(name) << '\t'
                    << (insureAll ? "yes" : "no") << '\t' << cliTsvCell(policy) << '\t' << cliTsvCell(coverage) << '\n';
        }
    }
    return 0;
}

int runAdd(CliContext &ctx, const QStringList &args)
{
    // Any parse failure returns 2 before the library is opened.
    const std::optional<CategoryRequest> r = parseRequest(ctx, args, false);
    if (!r)
        return 2;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    CategoryController controller(&library->context());
    // Opens the sheet for a new category, as the add menu item does, before the name and other
    // fields are filled.
    controller.addCategoryMenuItem();
    controller.setNameField(r->name);
    return fillSheet(ctx, library->context(), controller, *r) ? confirm(ctx, *library, controller) : 1;
}

int runEdit(CliContext &ctx, const QStringList &args)
{
    const std::optional<CategoryRequest> r = parseRequest(ctx, args, true);
    if (!r)
        return 2;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    // Started before the category controller and kept for the whole edit.
    InsuranceController insurance(&context);
    insurance.start();
    CategoryController controller(&context);
    if (!controller.selectCategoryNamed(r->name)) {
        ctx.err << "There is no category \"" << r->name << "\"\n";
        return 1;
    }
    // Everything is checked before the first change.
    if (r->newName && *r->newName != r->name && controller.categoryNamed(*r->newName)) {
        ctx.err << "There is already a category named \"" << *r->newName
                << "\"; renaming onto it would merge the two. Nothing was changed.\n";
        return 1;
    }
    // Split here only to check the coverage before changing anything; fillSheet splits it again
    // when filling the sheet.
    QString policy, coverage;
    if (r->insure && !cliSplitInsurance(context, *r->insure, &policy, &coverage)) {
        ctx.err << "No policy and coverage \"" << *r->insure << "\": give POLICY/COVERAGE of an existing coverage\n";
        return 1;
    }
    // The first refused value ends the command before confirm, so no save is requested.
    for (const auto &[key, value] : r->values)
        if (!controller.setCategoryValue(key, value)) {
            ctx.err << controller.problem() << '\n';
            return 1;
        }
    // The sheet is opened for the selected category first; only then is a new name written into
    // its name field.
    controller.editCategory();
    if (r->newName)
        controller.setNameField(*r->newName);
    // An exceeded coverage is told through the alert, which the command line writes to standard error.
    return fillSheet(ctx, context, controller, *r) ? confirm(ctx, *library, controller) : 1;
}

int runDetails(CliContext &ctx, const QStringList &args)
{
    // Exactly one word, the category's name.
    if (args.size() != 1)
        return usage(ctx);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    CategoryController controller(&library->context());
    const ManagedObject *category = controller.categoryNamed(args.first());
    if (!category) {
        ctx.err << "There is no category \"" << args.first() << "\"\n";
        return 1;
    }
    const QString type = category->valueForKey(QStringLiteral("categoryType")).toString();
    // An empty type is reported as Stuff.
    if (type != CategoryController::typeVehicle && type != CategoryController::typeBuilding) {
        ctx.err << "\"" << args.first() << "\" is a " << (type.isEmpty() ? QStringLiteral("Stuff") : type)
                << " category; only Vehicle and Building categories have details\n";
        return 1;
    }
    // Computed as the sheet shows them, without storing anything.
    const auto warranty = type == CategoryController::typeVehicle
        ? CategoryDetails::calculateAutoWarranty(*category)
        : CategoryDetails::calculateBuildingWarranty(*category);
    const auto payments = CategoryDetails::calculatePayments(*category);
    // Missing figures become JSON null, so the object always carries all five keys.
    const QJsonValue null = QJsonValue::Null;
    const QJsonObject o {
        { QStringLiteral("warrantyText"), warranty ? QJsonValue(warranty->text) : null },
        { QStringLiteral("warrantyLevel"), warranty ? QJsonValue(warranty->level) : null },
        { QStringLiteral("paymentsText"), payments ? QJsonValue(payments->text) : null },
        { QStringLiteral("paymentsLevel"), payments ? QJsonValue(payments->level) : null },
        { QStringLiteral("paymentsMaximum"), payments && payments->maximum ? QJsonValue(*payments->maximum) : null },
    };
    ctx.out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
    return 0;
}

// The first word picks the action and the rest is passed on; an unknown or missing action prints
// the usage and returns 2.
int runCategory(CliContext &ctx, const QStringList &args)
{
    const QString action = args.value(0);
    const QStringList rest = args.mid(1);
    if (action == QLatin1String("list"))
        return runList(ctx, rest);
    if (action == QLatin1String("add"))
        return runAdd(ctx, rest);
    if (action == QLatin1String("edit"))
        return runEdit(ctx, rest);
    if (action == QLatin1String("details"))
        return runDetails(ctx, rest);
    return usage(ctx);
}

} // namespace

void addCategoryCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("category"), kUsage,
                   QStringLiteral("list, add and edit categories; print a vehicle's or building's details"),
                   runCategory });
}
