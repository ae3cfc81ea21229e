/*
 * Turns records into CSV text and parsed CSV lines back into new records. Export walks a fixed
 * table of column titles and attributes, building one row per record in that order under a header
 * line, and writes the file through QSaveFile. Import runs in three steps. lineDictionaries maps
 * each parsed row to a title-to-text map, and readRecords checks and converts those maps into
 * ImportedRecord values without touching the store. Then handleMakeRecordsFromCSV creates the
 * records and their lookup objects in the context as one undo step, taking everything back when a
 * record fails or the import is cancelled.
 */
#include "CSVImportExport.h"

#include "CSVWriter.h"
#include "NaturalDate.h"

#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "core/RecordNotes.h"
#include "records/RecordController.h"
#include "records/RecordPackageFiles.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"
#include "store/UndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace {

// Pairs a CSV column title with the record attribute it comes from.
struct Column
{
    QString title;
    QString attribute;
};

// The order of this table is the column order of every exported file and of the header line.
// exportFields lists its values in the same order, so the two must change together.
const QList<Column> &columns()
{
    static const QList<Column> list = {
        { QStringLiteral("Category"), QStringLiteral("category") },
        { QStringLiteral("Quantity"), QStringLiteral("recordQty") },
        { QStringLiteral("Item"), QStringLiteral("item") },
        { QStringLiteral("Manufacturer"), QStringLiteral("manufacturer") },
        { QStringLiteral("Model"), QStringLiteral("model") },
        { QStringLiteral("Serial Number"), QStringLiteral("serialNumber") },
        { QStringLiteral("Purchase Date"), QStringLiteral("purchaseDate") },
        { QStringLiteral("Purchase Price"), QStringLiteral("purchasePrice") },
        { QStringLiteral("Payment Method"), QStringLiteral("paymentMethod") },
        { QStringLiteral("Location"), QStringLiteral("location") },
        { QStringLiteral("Condition"), QStringLiteral("condition") },
        { QStringLiteral("Warranty Length"), QStringLiteral("warrantyLengthNumber") },
        { QStringLiteral("Extended Warranty"), QStringLiteral("xWarrantyLengthNumber") },
        { QStringLiteral("Replacement Cost"), QStringLiteral("replacementCost") },
        { QStringLiteral("Vendor"), QStringLiteral("vendorName") },
        { QStringLiteral("Notes"), QStringLiteral("notes") },
    };
    return list;
}

// Both an unset and a null value become an invalid QVariant, so the helpers below test isValid
// alone.
QVariant valueOf(const Record &record, const QString &key)
{
    const QVariant v = record.ManagedObject::valueForKey(key);
    return v.isValid() && !v.isNull() ? v : QVariant();
}

QString textOf(const Record &record, const QString &key)
{
    const QVariant v = valueOf(record, key);
    return v.isValid() ? v.toString() : QString();
}

QString integerOf(const Record &record, const QString &key)
{
    const QVariant v = valueOf(record, key);
    // Gives empty text for an unset value, otherwise the value as a whole number.
    return v.isValid() ? QString::number(v.toLongLong()) : QString();
}

QString moneyOf(const Record &record, const QString &key, const QLocale &locale)
{
    const QVariant v = valueOf(record, key);
    // Formats an amount in the locale's currency form, e.g. 1234.5 in an en_US locale gives
    // "$1,234.50"; an unset amount gives empty text.
    return v.isValid() ? locale.toCurrencyString(v.toDouble()) : QString();
}

// "2 Years"; empty without an increment, as a bare number would say nothing.
QString warrantyOf(const Record &record, const QString &numberKey, const QString &incrementKey)
{
    const QString increment = textOf(record, incrementKey);
    if (increment.isEmpty())
        return {};
    // An increment without a number gives "0 …", since an invalid QVariant converts to 0.
    return QString::number(valueOf(record, numberKey).toLongLong()) + QLatin1Char(' ') + increment;
}

} // namespace

const QStringList &CSVImportExport::columnTitles()
{
    // The list of titles is built once from columns() and reused on every call.
    static const QStringList titles = [] {
        QStringList t;
        for (const Column &c : columns())
            t.append(c.title);
        return t;
    }();
    return titles;
}

QString CSVImportExport::attributeForTitle(const QString &title)
{
    // The match is exact and case-sensitive; an unknown title gives an empty attribute.
    for (const Column &c : columns())
        if (c.title == title)
            return c.attribute;
    return {};
}

QStringList CSVImportExport::exportFields(const Record &record, const QLocale &locale)
{
    // The purchase date is written as a local date in the locale's short format; readRecords reads
    // it back as that day at 12:00.
    const QDateTime purchased = record.purchaseDate();
    const QByteArray notes = record.notes();
    // Values are listed in the order of columns(), and each is empty when unset. Condition is
    // written as a bare integer, which is what readRecords accepts back.
    return {
        textOf(record, QStringLiteral("category")),
        integerOf(record, QStringLiteral("recordQty")),
        textOf(record, QStringLiteral("item")),
        textOf(record, QStringLiteral("manufacturer")),
        textOf(record, QStringLiteral("model")),
        textOf(record, QStringLiteral("serialNumber")),
        purchased.isValid() ? locale.toString(purchased.toLocalTime().date(), QLocale::ShortFormat) : QString(),
        moneyOf(record, QStringLiteral("purchasePrice"), locale),
        textOf(record, QStringLiteral("paymentMethod")),
        textOf(record, QStringLiteral("location")),
        integerOf(record, QStringLiteral("condition")),
        warrantyOf(record, QStringLiteral("warrantyLengthNumber"), QStringLiteral("warrantyLengthIncrement")),
        warrantyOf(record, QStringLiteral("xWarrantyLengthNumber"), QStringLiteral("xWarrantyLengthIncrement")),
        moneyOf(record, QStringLiteral("replacementCost"), locale),
        textOf(record, QStringLiteral("vendorName")),
        notes.isNull() ? QString() : RecordNotes::plainText(notes),
    };
}

QString CSVImportExport::exportText(const QList<ManagedObject *> &records, const QLocale &locale)
{
    // The header line is always written first, so an empty list still gives a file with titles.
    QString text = CSVWriter::line(columnTitles());
    for (ManagedObject *object : records)
        if (const Record *record = Record::from(object))
            text += CSVWriter::line(exportFields(*record, locale));
    return text;
}

QString CSVImportExport::exportPath(const QString &chosen)
{
    // The suffix test ignores case: "list.CSV" is kept as it is, "list" becomes "list.csv", and
    // "list.txt" becomes "list.txt.csv".
    if (QFileInfo(chosen).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + QStringLiteral(".csv");
}

bool CSVImportExport::exportRecords(const QString &chosen, const QList<ManagedObject *> &records, const QLocale &locale,
                                    QString *error, QString *writtenPath)
{
    const QString path = exportPath(chosen);
    // The path is set before writing, so a caller learns it on failure too.
    if (writtenPath)
        *writtenPath = path;
    QSaveFile file(path);
    const QByteArray bytes = exportText(records, locale).toUtf8();
    // Nothing replaces a file already at the path unless every byte was written and commit
    // succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// ---- import

QList<QVariantMap> CSVImportExport::lineDictionaries(const QList<QStringList> &lines, const QStringList &keys,
                                                     int firstLine, const QStringList &overrides)
{
    QList<QVariantMap> dictionaries;
    // Rows before firstLine are skipped, e.g. 1 skips a header at row 0. Each row gives one map,
    // an empty one included, so the list stays aligned with the row numbers passed later to
    // readRecords.
    for (qsizetype i = firstLine; i < lines.size(); ++i) {
        QVariantMap line;
        const QStringList &fields = lines.at(i);
        for (qsizetype j = 0; j < keys.size(); ++j) {
            const QString override = overrides.value(j);
            // A column with an empty key is left out. A non-empty override replaces that column's
            // value on every row, even rows too short to have the field. For example, row ["Lamp"]
            // with keys ["Item","Location"] and overrides ["","Attic"] gives {Item: Lamp,
            // Location: Attic}.
            if (!keys.at(j).isEmpty() && (j < fields.size() || !override.isEmpty()))
                line.insert(keys.at(j), override.isEmpty() ? fields.at(j) : override);
        }
        dictionaries.append(line);
    }
    return dictionaries;
}

namespace {

// The first run of digits at or after `from`: its start and end (equal when none).
std::pair<qsizetype, qsizetype> firstDigits(const QString &text, qsizetype from)
{
    // For "ab12c" from 0 this gives {2, 4}; text with no digits gives {size, size}.
    qsizetype start = from;
    while (start < text.size() && !text.at(start).isDigit())
        ++start;
    qsizetype end = start;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return { start, end };
}

} // namespace

std::optional<double> CSVImportExport::readAmount(const QString &text, const QLocale &locale)
{
    // A number in scientific notation is read whole, not as its digits run together
    // ("1e3" is 1000, not 13); one beyond the range of numbers is none.
    static const QRegularExpression scientific(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d+)?[eE][-+]?\\d+\\s*$"));
    if (scientific.match(text).hasMatch()) {
        bool ok = false;
        const double value = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    // The locale's own form first, so that grouped thousands are not cut at the separator.
    QString kept;
    // Keeps digits, the locale's decimal point and group separator, and '-'. In an en_US locale
    // "$1,234.50" becomes "1,234.50", which reads as 1234.5.
    for (const QChar c : text)
        if (c.isDigit() || c == locale.decimalPoint().front() || c == locale.groupSeparator().front()
            || c == QLatin1Char('-'))
            kept += c;
    bool ok = false;
    const double value = locale.toDouble(kept, &ok);
    if (ok)
        return value;
    // Else the first decimal number: digits and an optional fraction.
    auto [i, end] = firstDigits(text, 0);
    if (end == i)
        return std::nullopt;
    if (end + 1 < text.size() && text.at(end) == QLatin1Char('.') && text.at(end + 1).isDigit())
        end = firstDigits(text, end + 1).second;
    return text.mid(i, end - i).toDouble();
}

std::optional<qlonglong> CSVImportExport::readWholeNumber(const QString &text)
{
    // Only the first run of digits counts: "about 12 boxes" gives 12, and "3.7" gives 3.
    const auto [i, end] = firstDigits(text, 0);
    // A minus sign before the digits makes no count of things ("-5" is not 5).
    if (end == i || (i > 0 && text.at(i - 1) == QLatin1Char('-')))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.mid(i, end - i).toLongLong(&ok);
    // A run of digits too long for qlonglong fails toLongLong and gives none.
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

namespace {

QString fieldOf(const QVariantMap &line, const QString &title)
{
    return line.value(title).toString();
}

// "2 Years": the length and its increment; none for other text.
std::optional<std::pair<qlonglong, QString>> readWarranty(const QString &text)
{
    // simplified collapses all spacing, so "  2   Years " gives (2, "Years"). "2" and "two years"
    // give none. The increment's text is not checked against any list.
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    bool ok = false;
    const qlonglong number = parts.value(0).toLongLong(&ok);
    if (parts.size() != 2 || !ok)
        return std::nullopt;
    return std::make_pair(number, parts.at(1));
}

} // namespace

std::optional<QList<CSVImportExport::ImportedRecord>>
CSVImportExport::readRecords(const QList<QVariantMap> &lines, const QList<int> &lineNumbers, const QString &currency,
                             const QString &defaultLocation, const QLocale &locale, const QDate &today, QString *error)
{
    QList<ImportedRecord> records;
    // The first bad line stops the whole import, reporting that line's number. Nothing in the
    // store is touched here, so a refused file leaves no trace.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QVariantMap &line = lines.at(n);
        // lineNumbers maps each map to its line in the file; without an entry the line is taken as
        // index + 1.
        const int lineNumber = lineNumbers.value(n, int(n) + 1);
        auto fail = [&](const QString &problem) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(problem);
            return std::nullopt;
        };
        ImportedRecord r;
        r.category = fieldOf(line, QStringLiteral("Category"));
        QVariantMap &v = r.values;
        auto text = [&](const QString &title, const QString &key) {
            const QString t = fieldOf(line, title);
            if (!t.isEmpty())
                v.insert(key, t);
        };
        text(QStringLiteral("Item"), QStringLiteral("item"));
        text(QStringLiteral("Model"), QStringLiteral("model"));
        text(QStringLiteral("Serial Number"), QStringLiteral("serialNumber"));
        text(QStringLiteral("Payment Method"), QStringLiteral("paymentMethod"));
        text(QStringLiteral("Vendor"), QStringLiteral("vendorName"));
        text(QStringLiteral("Manufacturer"), QStringLiteral("manufacturer"));

        std::optional<double> price;
        if (const QString t = fieldOf(line, QStringLiteral("Purchase Price")); !t.isEmpty()) {
            price = readAmount(t, locale);
            // A zero or unreadable price is dropped without an error and does not count for the
            // replacement cost either.
            if (price && *price > 0)
                v.insert(QStringLiteral("purchasePrice"), *price);
        }
        // The currency is set only when the line's currency column has something and a currency
        // was given; the column's own text is not used.
        if (!fieldOf(line, purchaseCurrencyTitle).isEmpty() && !currency.isEmpty())
            v.insert(QStringLiteral("currency"), currency);
        // The replacement cost falls back to the price paid; without either it stays
        // unset, so that a record exported without one comes back without one.
        const std::optional<double> cost = readAmount(fieldOf(line, QStringLiteral("Replacement Cost")), locale);
        if (cost && *cost > 0)
            v.insert(QStringLiteral("replacementCost"), *cost);
        else if (price && *price > 0)
            v.insert(QStringLiteral("replacementCost"), *price);
        if (!fieldOf(line, replacementCurrencyTitle).isEmpty() && !currency.isEmpty())
            v.insert(QStringLiteral("replacementCurrency"), currency);

        const std::optional<qlonglong> qty = readWholeNumber(fieldOf(line, QStringLiteral("Quantity")));
        // An unreadable quantity, or one of 1 or less, is stored as 1, so every imported record
        // holds at least one item.
        v.insert(QStringLiteral("recordQty"), qty && *qty > 1 ? *qty : 1);

        if (const QString t = fieldOf(line, QStringLiteral("Notes")); !t.isEmpty())
            v.insert(QStringLiteral("notes"), RecordNotes::fromPlainText(t));

        if (const QString t = fieldOf(line, QStringLiteral("Purchase Date")); !t.isEmpty()) {
            const QDate date = NaturalDate::read(t, locale, today);
            if (!date.isValid())
                return fail(QStringLiteral("\"%1\" is not a date").arg(t));
            // The date is stored at 12:00 local time; export converts back to local time before
            // taking the date, so the same day comes back.
            v.insert(QStringLiteral("purchaseDate"), QDateTime(date, QTime(12, 0)));
        }

        const QString location = fieldOf(line, QStringLiteral("Location"));
        // An empty Location takes the library's default location when there is one.
        if (!location.isEmpty())
            v.insert(QStringLiteral("location"), location);
        else if (!defaultLocation.isEmpty())
            v.insert(QStringLiteral("location"), defaultLocation);

        if (const QString t = fieldOf(line, QStringLiteral("Condition")); !t.isEmpty()) {
            bool ok = false;
            // Condition must be whole-number text: "3" passes, while "good" or "3.5" fails the
            // line.
            const int condition = t.toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("\"%1\" is not a condition").arg(t));
            v.insert(QStringLiteral("condition"), condition);
        }
        for (const auto &[title, numberKey, incrementKey] :
             { std::tuple { QStringLiteral("Warranty Length"), QStringLiteral("warrantyLengthNumber"),
                            QStringLiteral("warrantyLengthIncrement") },
               std::tuple { QStringLiteral("Extended Warranty"), QStringLiteral("xWarrantyLengthNumber"),
                            QStringLiteral("xWarrantyLengthIncrement") } }) {
            const QString t = fieldOf(line, title);
            if (t.isEmpty())
                continue;
            const auto warranty = readWarranty(t);
            if (!warranty)
                return fail(QStringLiteral("\"%1\" is not a warranty length such as \"2 Years\"").arg(t));
            v.insert(numberKey, warranty->first);
            v.insert(incrementKey, warranty->second);
        }

        // The finished values are checked against the entity's attribute limits, and any problem
        // fails the line with its text.
        const QString problem = AttributeLimits::check(Record::Entity, v);
        if (!problem.isEmpty())
            return fail(problem);

        // Keys with the custom-field prefix become custom fields named without the prefix. Their
        // values are kept even when empty.
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            if (it.key().startsWith(customFieldPrefix))
                r.customFields.append({ it.key().mid(customFieldPrefix.size()), it.value().toString() });
        records.append(r);
    }
    return records;
}

namespace {

// The object of `entity` whose `key` is exactly `name`, made (and added to
// `made`) when there is none.
ManagedObject *findOrMake(ManagedObjectContext &context, QList<ManagedObject *> &made, const QString &entity,
                          const QString &key, const QString &name, const QVariantMap &more = {})
{
    // The fetch is limited to one object whose key equals `name` exactly; when one exists, `more`
    // is not applied to it.
    const QList<ManagedObject *> found = context.executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { key, name }), {}, 1 });
    if (!found.isEmpty())
        return found.first();
    ManagedObject *object = context.insertNewObject(entity);
    object->setValue(key, name);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        object->setValue(it.key(), it.value());
    // Only objects made here go into `made`, so a takeBack deletes nothing that existed before the
    // import.
    made.append(object);
    return object;
}

} // namespace

QString CSVImportExport::defaultLocationName(ManagedObjectContext &context)
{
    // Takes the first Location marked isDefault; with none, the name is empty.
    const QList<ManagedObject *> defaults = context.executeFetchRequest(
        { QStringLiteral("Location"),
          Predicate::fromFormat(QStringLiteral("%K == YES"), { QStringLiteral("isDefault") }),
          {},
          1 });
    return defaults.isEmpty() ? QString() : defaults.first()->valueForKey(QStringLiteral("locationName")).toString();
}

QList<Record *> CSVImportExport::handleMakeRecordsFromCSV(RecordController &controller,
                                                          const QList<ImportedRecord> &records, QString *error,
                                                          const Progress &progress)
{
    ManagedObjectContext &context = *controller.managedObjectContext();
    UndoManager *undo = context.undoManager();
    // Everything made below sits in one undo group, so the whole import undoes as one step.
    if (undo)
        undo->beginUndoGrouping();
    // The selection is saved here because each line below changes it; it is restored after the
    // loop, whether the import succeeded, failed or was cancelled.
    const QString selectedBefore = controller.selectedCategoryName();
    controller.setSilentAddNewRecord(true);
    QList<Record *> made;
    QList<ManagedObject *> others; // categories, locations, ... and custom fields made on the way
    auto takeBack = [&](const QString &why) {
        if (error)
            *error = why;
        // A file is imported whole or not at all: what was made so far goes
        // again, the records with their folders and thumbnails.
        for (Record *m : std::as_const(made)) {
            // QDir::rmdir removes only an empty folder, so a records folder that somehow holds
            // files stays.
            QDir().rmdir(RecordPackageFiles::filesFolder(controller.packagePath(), m->recordIDText()));
            QFile::remove(RecordPackageFiles::thumbnailPath(controller.packagePath(), m->recordIDText()));
            context.deleteObject(m);
        }
        for (ManagedObject *o : std::as_const(others))
            context.deleteObject(o);
        // After a takeBack `made` is empty, so the caller gets an empty list back for a failed or
        // cancelled import.
        made.clear();
    };
    for (const ImportedRecord &r : records) {
        // A line without a category is filed as unfiled; that category, when the
        // import makes it, goes again with the import too.
        findOrMake(context, others, QStringLiteral("Category"), QStringLiteral("categoryName"),
                   r.category.isEmpty() ? RecordController::unfiledCategoryName : r.category,
                   { { QStringLiteral("categoryType"), QStringLiteral("Stuff") } });
        // The category exists before the controller is pointed at it and asked for the new record.
        controller.setSelectedCategoryName(r.category);
        Record *record = controller.addNewRecord({ { QStringLiteral("source"), RecordController::SourceCSV } });
        if (!record) {
            takeBack(QStringLiteral("record %1 could not be made: its folder or thumbnail could not be written; "
                                    "nothing was imported")
                         .arg(made.size() + 1));
            break;
        }
        // The imported values are set after addNewRecord, so they override whatever the new record
        // started with.
        for (auto it = r.values.cbegin(); it != r.values.cend(); ++it)
            record->setValue(it.key(), it.value());
        const QString location = r.values.value(QStringLiteral("location")).toString();
        if (!location.isEmpty())
            findOrMake(context, others, QStringLiteral("Location"), QStringLiteral("locationName"), location);
        // Lookup objects are made for the payment method, vendor and manufacturer names the record
        // uses, so those names exist as objects of their own.
        for (const auto &[key, entity, nameKey] :
             { std::tuple { QStringLiteral("paymentMethod"), QStringLiteral("PaymentMethod"),
                            QStringLiteral("methodName") },
               std::tuple { QStringLiteral("vendorName"), QStringLiteral("Vendor"), QStringLiteral("vendorName") },
               std::tuple { QStringLiteral("manufacturer"), QStringLiteral("Manufacturer"),
                            QStringLiteral("manufacturerName") } }) {
            const QString name = r.values.value(key).toString();
            if (!name.isEmpty())
                findOrMake(context, others, entity, nameKey, name);
        }
        for (const auto &[name, value] : r.customFields) {
            ManagedObject *field = context.insertNewObject(QStringLiteral("RecordCustomField"));
            field->setValue(QStringLiteral("cfName"), name);
            field->setValue(QStringLiteral("cfType"), QStringLiteral("Text Field"));
            field->setValue(QStringLiteral("cfTextField"), value);
            // Each custom field is a new text field added to the record's customField set and
            // listed in `others`, so a takeBack deletes it too.
            record->mutableSetValueForKey(QStringLiteral("customField")).addObject(field);
            others.append(field);
        }
        made.append(record);
        // Progress gets the number of records made so far; a false answer cancels and takes
        // everything back.
        if (progress && !progress(made.size())) {
            takeBack(QStringLiteral("the import was cancelled; nothing was imported"));
            break;
        }
    }
    // Silent adding is switched off again only after the loop, on every path out of it.
    controller.setSilentAddNewRecord(false);
    controller.setSelectedCategoryName(selectedBefore);
    if (undo) {
        undo->setActionName(QStringLiteral("Import CSV"));
        undo->endUndoGrouping();
    }
    return made;
}
