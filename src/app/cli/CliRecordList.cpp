/*
 * Finds the records and named objects that command-line commands work on, reusing the window's
 * navigation code so a command sees the records the list view would show. cliTakeRecordChoices
 * fills a CliRecordChoice from option pairs. cliUseListedRecords opens the library and hands the
 * choice to cliListedRecords, which checks every name, builds the filter and reads the sorted
 * records from the shared VisibleAssetController. cliObjectsNamed and cliNamesOf are the small
 * fetches behind the name checks and their messages, and cliFindRecord looks up one record by its
 * identifier.
 */
#include "CliRecordList.h"

#include "CliLibrary.h"

#include "core/Record.h"
#include "navigation/ListViewController.h"
#include "navigation/RecordFilterCombination.h"
#include "navigation/SmartFolder.h"
#include "navigation/SourceListItem.h"
#include "navigation/VisibleAssetController.h"
#include "predicate/SearchPredicate.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

QList<ManagedObject *> cliObjectsNamed(ManagedObjectContext &context, const QString &entity, const QString &key,
                                       const QString &name)
{
    // The format puts `key` in as a key path and `name` as a value; several objects come back when
    // names repeat.
    return context.executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { key, name }), {}, 0 });
}

QStringList cliNamesOf(ManagedObjectContext &context, const QString &entity, const QString &key)
{
    QStringList names;
    // Every object of the entity is read, unfiltered.
    for (const ManagedObject *o : context.executeFetchRequest({ entity, Predicate(), {}, 0 }))
        names.append(o->valueForKey(key).toString());
    // Sorting ignores case so the messages list names in a readable order.
    names.sort(Qt::CaseInsensitive);
    return names;
}

std::optional<QList<ManagedObject *>> cliListedRecords(CliContext &ctx, ManagedObjectContext &context,
                                                       const QString &category, const QString &smartFolder,
                                                       const QString &search, const QStringList &locations)
{
    // Only rows and locations the window could show can be chosen.
    QString rowType = SourceListItem::rowTypeAll;
    QString rowName = SourceListItem::allRecordsTitle;
    // A category takes precedence: when both are given the smart folder is ignored here, though
    // cliTakeRecordChoices already refuses that pair.
    if (!category.isEmpty()) {
        // An unknown name ends the call before any filtering, after listing the names that exist.
        if (cliObjectsNamed(context, QStringLiteral("Category"), QStringLiteral("categoryName"), category).isEmpty()) {
            ctx.err << "No category named \"" << category << "\". The categories are: "
                    << cliNamesOf(context, QStringLiteral("Category"), QStringLiteral("categoryName"))
                           .join(QLatin1String(", "))
                    << '\n';
            return std::nullopt;
        }
        rowType = SourceListItem::rowTypeCategory;
        rowName = category;
    } else if (!smartFolder.isEmpty()) {
        if (cliObjectsNamed(context, SmartFolder::entityName, SmartFolder::smartFolderNameKey, smartFolder).isEmpty()) {
            ctx.err << "No smart folder named \"" << smartFolder << "\". The smart folders are: "
                    << cliNamesOf(context, SmartFolder::entityName, SmartFolder::smartFolderNameKey)
                           .join(QLatin1String(", "))
                    << '\n';
            return std::nullopt;
        }
        rowType = SourceListItem::rowTypeSmart;
        rowName = smartFolder;
    }
    // QStringList::contains compares with case by default, so "garage" does not match a location
    // named "Garage".
    const QStringList known = cliNamesOf(context, QStringLiteral("Location"), QStringLiteral("locationName"));
    // The first unknown location ends the call; nothing is listed.
    for (const QString &l : locations) {
        if (!known.contains(l)) {
            ctx.err << "No location named \"" << l << "\". The locations are: " << known.join(QLatin1String(", "))
                    << '\n';
            return std::nullopt;
        }
    }

    // The filters the location bar and the search field make, combined as the views combine them.
    const Predicate locationFilter
        = locations.isEmpty() ? Predicate() : Predicate::fromFormat(QStringLiteral("location IN %@"), { locations });
    const Predicate searchFilter = !search.isEmpty() ? SearchPredicate::forSearchText(search) : Predicate();
    // The smart folders go to combinedFilter together with the row type and name.
    const QList<ManagedObject *> folders = context.executeFetchRequest({ SmartFolder::entityName, Predicate(), {}, 0 });
    const Predicate filter
        = RecordFilterCombination::combinedFilter(locationFilter, searchFilter, rowType, rowName, folders)
              .value_or(Predicate::falsePredicate());

    // The shared controller is given this context only for the reload: sort as the list view does,
    // reload, take the arranged objects, then set the context back to nullptr so the shared
    // instance is not left holding it.
    VisibleAssetController &assets = VisibleAssetController::sharedManager();
    assets.setManagedObjectContext(&context);
    assets.recordArrayController().setSortDescriptors(ListViewController::defaultSortDescriptors());
    assets.reloadRecordList(filter);
    const QList<ManagedObject *> records = assets.recordArrayController().arrangedObjects();
    assets.setManagedObjectContext(nullptr);
    return records;
}

bool cliTakeRecordChoice(const QString &option, const QString &value, bool withLocations, CliRecordChoice *choice)
{
    if (option == QLatin1String("--category"))
        choice->category = value;
    else if (option == QLatin1String("--smart-folder"))
        choice->smartFolder = value;
    else if (option == QLatin1String("--search"))
        choice->search = value;
    else if (withLocations && option == QLatin1String("--location"))
        choice->locations.append(value);
    else
        return false;
    return true;
}

bool cliTakeRecordChoices(const QStringList &args, int from, CliRecordChoice *choice)
{
    // Options are read in pairs starting at `from`; with args "out.csv --search lamp" and from 1,
    // --search takes "lamp". A lone trailing option or --location fails.
    for (int i = from; i < args.size(); i += 2)
        if (i + 1 >= args.size() || !cliTakeRecordChoice(args.at(i), args.at(i + 1), false, choice))
            return false;
    // Fails only when both a category and a smart folder were given; either alone, or neither,
    // passes.
    return choice->category.isEmpty() || choice->smartFolder.isEmpty();
}

int cliUseListedRecords(CliContext &ctx, const CliRecordChoice &choice,
                        const std::function<int(const QList<ManagedObject *> &)> &use)
{
    // Read access is enough, and the library closes when the pointer goes out of scope after `use`
    // returns.
    std::unique_ptr<CliLibrary> library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    const std::optional<QList<ManagedObject *>> records
        = cliListedRecords(ctx, library->context(), choice.category, choice.smartFolder, choice.search, {});
    return records ? use(*records) : 1;
}

Record *cliFindRecord(CliContext &ctx, ManagedObjectContext &context, const QString &id)
{
    bool ok = false;
    // A numeric id goes through Record::recordIDText, so "42" and "42.0" both give
    // recordIDText(42); any other text is compared as given.
    const double number = id.toDouble(&ok);
    const QString text = ok ? Record::recordIDText(number) : id;
    // Every record is scanned; records with no recordID value are skipped.
    for (ManagedObject *object : context.executeFetchRequest({ Record::Entity, {}, {}, 0 })) {
        Record *record = Record::from(object);
        if (record && record->valueForKey(QStringLiteral("recordID")).isValid() && record->recordIDText() == text)
            return record;
    }
    ctx.err << "There is no record " << id << '\n';
    return nullptr;
}
