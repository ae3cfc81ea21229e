/*
 * Implements the record commands add, set, duplicate and show. add and set share two helpers.
 * parseAssignments turns every KEY=VALUE word into an attribute, tags or custom-field assignment
 * and checks them all before the library is opened. apply then writes those assignments to one
 * record in order. add makes the record through RecordController, as the New Record button does,
 * and if applying or saving fails it removes the record's folder and thumbnail while the record is
 * still marked inserted. duplicate and show take exactly one RECORD_ID through openOneRecord:
 * duplicate saves a copy, and show prints the record as indented JSON.
 */
#include "RecordCommands.h"

#include "CliAttributeValue.h"
#include "CliLibrary.h"
#include "CliRecordList.h"
#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "core/RecordNotes.h"
#include "records/RecordController.h"
#include "records/RecordEditor.h"
#include "records/RecordJson.h"
#include "records/RecordPackageFiles.h"
#include "records/TagController.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/Stashly2_DataModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Usage texts shared by the error messages and the registry entries.
const QString kAddUsage = QStringLiteral("add [--category NAME] [KEY=VALUE ...]");
const QString kSetUsage = QStringLiteral("set RECORD_ID KEY=VALUE | tags=a,b | custom:NAME=VALUE ...");
const QString kDuplicateUsage = QStringLiteral("duplicate RECORD_ID");
// A key starting with this prefix names a custom field by the rest of the key; "custom:Size=L"
// sets the field Size to "L".
const QString kCustomPrefix = QStringLiteral("custom:");
const QString kShowUsage = QStringLiteral("show RECORD_ID");

// One parsed KEY=VALUE. For Tags the value holds a QStringList of names, for Custom a string, and
// for Attribute a value already converted to the attribute's type.
struct Assignment
{
    // An attribute; the tags (kept in the master list); a custom field value.
    enum class Kind { Attribute, Tags, Custom };
    QString key;
    QVariant value;
    Kind kind = Kind::Attribute;
};

// The Record entity's description from the data model; its attribute list decides which plain keys
// are accepted.
const EntityDescription &recordEntity()
{
    return *Stashly2_DataModel::model().entity(Record::Entity);
}

// KEY=VALUE words, all checked before anything is changed.
std::optional<QList<Assignment>> parseAssignments(CliContext &ctx, const QStringList &words)
{
    QList<Assignment> assignments;
    const EntityDescription &entity = recordEntity();
    for (const QString &word : words) {
        // eq <= 0 rejects a word with no '=' (index -1) and one starting with '=' such as "=x",
        // whose key would be empty. Only the first '=' splits, so "note=a=b" gives the value
        // "a=b".
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            ctx.err << "Expected KEY=VALUE, not \"" << word << "\"\n";
            return std::nullopt;
        }
        const QString key = word.left(eq);
        if (key.startsWith(kCustomPrefix)) {
            if (key.size() == kCustomPrefix.size()) {
                ctx.err << "custom: takes the name of the custom field, as in custom:Colour=red\n";
                return std::nullopt;
            }
            assignments.append({ key.mid(kCustomPrefix.size()), word.mid(eq + 1), Assignment::Kind::Custom });
            continue;
        }
        // tags is matched before the entity's attributes, so it always means the tag list.
        // splitTags divides the value into names.
        if (key == QLatin1String("tags")) {
            const QStringList names = TagController::splitTags(word.mid(eq + 1));
            assignments.append({ key, names, Assignment::Kind::Tags });
            continue;
        }
        // An unknown key fails and prints the full list of attribute names.
        const int index = entity.attributeIndex(key);
        if (index < 0) {
            QStringList names;
            for (const AttributeDescription &a : entity.attributes())
                names << a.name;
            ctx.err << "A record has no attribute \"" << key << "\"; its attributes are "
                    << names.join(QStringLiteral(", ")) << '\n';
            return std::nullopt;
        }
        // recordID is a real attribute, so it passes the existence check, but it is refused here.
        if (key == QLatin1String("recordID")) {
            ctx.err << "recordID names the record's folder and thumbnail and cannot be set\n";
            return std::nullopt;
        }
        QString error;
        // The text is converted to the attribute's type and then checked against AttributeLimits.
        // Either failure stops all parsing, so nothing from a partly bad command line is applied.
        const std::optional<QVariant> value
            = cliAttributeValue(entity.attributes().at(index), word.mid(eq + 1), &error);
        if (!value) {
            ctx.err << error << '\n';
            return std::nullopt;
        }
        const QString problem = AttributeLimits::check(Record::Entity, key, *value);
        if (!problem.isEmpty()) {
            ctx.err << problem << '\n';
            return std::nullopt;
        }
        assignments.append({ key, *value });
    }
    return assignments;
}

// Applies assignments in command-line order, so a later value for the same key overrides an
// earlier one. The first failure returns false with the earlier assignments already in the record
// in memory; both callers then skip the save.
bool apply(CliContext &ctx, Record *record, const QList<Assignment> &assignments)
{
    for (const Assignment &a : assignments) {
        if (a.kind == Assignment::Kind::Tags) {
            TagController tags(record->managedObjectContext());
            QString error;
            // setTags receives this assignment's whole name list for this one record; its error
            // stops the remaining assignments.
            if (!tags.setTags({ record }, a.value.toStringList(), &error)) {
                ctx.err << error << '\n';
                return false;
            }
            continue;
        }
        if (a.kind == Assignment::Kind::Custom) {
            // Custom fields are stored through RecordEditor, and no result is checked, so this
            // branch never fails the command.
            RecordEditor::setCustomFieldValue(record, a.key, a.value.toString());
            continue;
        }
        if (!record->setValue(a.key, a.value)) {
            ctx.err << "The value of " << a.key << " could not be stored\n";
            return false;
        }
    }
    return true;
}

Record *findRecord(CliContext &ctx, ManagedObjectContext &context, const QString &id)
{
    // Delegates to cliFindRecord; a null result means the ID matched no record.
    return cliFindRecord(ctx, context, id);
}

int runAdd(CliContext &ctx, const QStringList &args)
{
    QString category;
    QStringList words = args;
    // --category is recognised only as the first word. Anywhere later it has no '=' and is
    // rejected as "Expected KEY=VALUE".
    if (!words.isEmpty() && words.first() == QLatin1String("--category")) {
        if (words.size() < 2 || words.at(1).isEmpty()) {
            ctx.err << "Usage: stashly-cli [--library PATH] " << kAddUsage << '\n';
            return 2;
        }
        category = words.at(1);
        words = words.mid(2);
    }
    // Parsed before the library is opened, so bad input exits 2 without opening the library for
    // change.
    const std::optional<QList<Assignment>> assignments = parseAssignments(ctx, words);
    if (!assignments)
        return 2;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    // The unfiled category needs no Category object. Any other name is looked up with a fetch
    // limited to one match.
    if (!category.isEmpty() && category != RecordController::unfiledCategoryName) {
        const QList<ManagedObject *> found = context.executeFetchRequest(
            { QStringLiteral("Category"),
              Predicate::fromFormat(QStringLiteral("%K == %@"), { QStringLiteral("categoryName"), category }),
              {},
              1 });
        if (found.isEmpty()) {
            QStringList names;
            // A second fetch with no predicate collects the category names for the error message.
            for (ManagedObject *c : context.executeFetchRequest({ QStringLiteral("Category"), {}, {}, 0 }))
                names << c->valueForKey(QStringLiteral("categoryName")).toString();
            ctx.err << "There is no category \"" << category << "\"; the categories are "
                    << names.join(QStringLiteral(", ")) << '\n';
            return 2;
        }
    }
    RecordController controller(&context, library->packagePath());
    // The category is selected first, so addNewRecordMenuButton makes the record as if that
    // category were selected.
    controller.setSelectedCategoryName(category);
    Record *record = controller.addNewRecordMenuButton();
    if (!record) {
        ctx.err << "The record could not be made: its folder or thumbnail could not be written in "
                << library->packagePath() << " (see the log)\n";
        return 1;
    }
    if (!apply(ctx, record, *assignments) || !library->save(ctx)) {
        // The record ends with this process unless it reached the store:
        // its folder and thumbnail must not stay behind without it.
        if (record->isInserted()) {
            // rmdir removes the folder only if it is empty; the thumbnail beside it is removed as
            // a file.
            QDir().rmdir(RecordPackageFiles::filesFolder(library->packagePath(), record->recordIDText()));
            QFile::remove(RecordPackageFiles::thumbnailPath(library->packagePath(), record->recordIDText()));
        }
        return 1;
    }
    // The new recordID is printed on its own line, and only after a successful save.
    ctx.out << record->recordIDText() << '\n';
    return 0;
}

int runSet(CliContext &ctx, const QStringList &args)
{
    // A RECORD_ID and at least one assignment are required.
    if (args.size() < 2) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << kSetUsage << '\n';
        return 2;
    }
    const std::optional<QList<Assignment>> assignments = parseAssignments(ctx, args.mid(1));
    if (!assignments)
        return 2;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    // The record is looked up only after the library is open and the assignments are valid; an
    // unknown ID exits 1.
    Record *record = findRecord(ctx, library->context(), args.first());
    if (!record)
        return 1;
    // The controller keeps a record's custom fields when its category changes.
    RecordController controller(&library->context(), library->packagePath());
    if (!apply(ctx, record, *assignments) || !library->save(ctx))
        return 1;
    return 0;
}

// The library and the one record a command names (RECORD_ID, its only word);
// no record, with the exit status, when there is none.
struct OneRecord
{
    std::unique_ptr<CliLibrary> library;
    Record *record = nullptr;
    // 2 for a wrong word count, 1 when the library or the record cannot be opened, 0 when record
    // is set.
    int status = 0;
};

// Accepts exactly one word. The library is returned along with the record, so the caller keeps the
// library open for as long as it uses the record.
OneRecord openOneRecord(CliContext &ctx, const QStringList &args, const QString &usage, CliLibrary::Access access)
{
    OneRecord one;
    if (args.size() != 1) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << usage << '\n';
        one.status = 2;
        return one;
    }
    one.library = CliLibrary::open(ctx, access);
    if (one.library)
        one.record = findRecord(ctx, one.library->context(), args.first());
    // The status follows the record alone: a failed open leaves record null, so the status is 1.
    one.status = one.record ? 0 : 1;
    return one;
}

int runDuplicate(CliContext &ctx, const QStringList &args)
{
    OneRecord one = openOneRecord(ctx, args, kDuplicateUsage, CliLibrary::Access::Change);
    if (!one.record)
        return one.status;
    RecordController controller(&one.library->context(), one.library->packagePath());
    controller.setSelectedCategoryName(one.record->category());
    const QList<Record *> copies = controller.editing().duplicateRecords({ one.record });
    // An empty result and a failed save print the same message. Only the first copy's ID is
    // printed, since a single record was duplicated.
    if (copies.isEmpty() || !one.library->save(ctx)) {
        ctx.err << "The record could not be duplicated: its folder or thumbnail could not be written in "
                << one.library->packagePath() << " (see the log)\n";
        return 1;
    }
    ctx.out << copies.first()->recordIDText() << '\n';
    return 0;
}

int runShow(CliContext &ctx, const QStringList &args)
{
    const OneRecord one = openOneRecord(ctx, args, kShowUsage, CliLibrary::Access::Read);
    if (!one.record)
        return one.status;
    // The record's JSON is printed with indentation, its UTF-8 bytes decoded into a QString for
    // the output stream.
    ctx.out << QString::fromUtf8(QJsonDocument(RecordJson::toJson(*one.record)).toJson(QJsonDocument::Indented));
    return 0;
}

} // namespace

void addRecordCommands(CliRegistry &registry)
{
    // Registers the four record commands, each with its usage text, help text and handler.
    registry.add({ QStringLiteral("add"), kAddUsage,
                   QStringLiteral("make a record as New Record does, set its attributes and print its recordID"),
                   runAdd });
    registry.add(
        { QStringLiteral("set"), kSetUsage, QStringLiteral("set attributes of the record RECORD_ID"), runSet });
    registry.add({ QStringLiteral("duplicate"), kDuplicateUsage,
                   QStringLiteral("duplicate the record RECORD_ID with its files and print the new recordID"),
                   runDuplicate });
    registry.add({ QStringLiteral("show"), kShowUsage, QStringLiteral("print the record RECORD_ID as JSON"), runShow });
}
