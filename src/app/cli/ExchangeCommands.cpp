/*
 * Implements export-csv and import-csv. Export takes a record choice and passes the listed records
 * to CSVImportExport::exportRecords. Import reads its options, reads the file with CSVReader,
 * gives each column a field title (from the first line's titles or from --map), and turns the
 * lines into imported records. It then either prints them (--dry-run, with the library opened
 * read-only) or makes them through RecordController and saves. Usage and file errors give status
 * 2, library and save failures give 1.
 */
#include "ExchangeCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"

#include "exchange/CSVImportExport.h"
#include "exchange/CSVReader.h"

#include "core/Record.h"
#include "core/RecordNotes.h"
#include "records/RecordController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QLocale>
#include <algorithm>

namespace {

const QString kExportUsage = QStringLiteral("export-csv FILE [--category NAME | --smart-folder NAME] [--search TEXT]");

const QString kImportUsage
    = QStringLiteral("import-csv FILE [--map \"COLUMN=attribute,...\"] [--no-header] [--currency CODE] [--dry-run]");

// Always returns 2, so callers can return its result directly.
int usage(CliContext &ctx, const QString &text)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << text << '\n';
    return 2;
}

int runExportCsv(CliContext &ctx, const QStringList &args)
{
    // The file must come first: "--search lamp out.csv" is a usage error.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage(ctx, kExportUsage);
    const QString file = args.first();
    CliRecordChoice choice;
    if (!cliTakeRecordChoices(args, 1, &choice))
        return usage(ctx, kExportUsage);

    // The records are written with the system locale, and the text exportRecords reports as
    // written is printed on success.
    return cliUseListedRecords(ctx, choice, [&](const QList<ManagedObject *> &records) {
        QString error, written;
        if (!CSVImportExport::exportRecords(file, records, QLocale::system(), &error, &written)) {
            ctx.err << error << '\n';
            return 1;
        }
        ctx.out << written << '\n';
        return 0;
    });
}

// The field title an attribute named in --map stands for.
QString titleForAttribute(const QString &attribute)
{
    // The two currency attributes are matched to their own titles before the search over the
    // column titles; an unknown attribute gives an empty title, which the import reports as a bad
    // mapping.
    if (attribute == QLatin1String("currency"))
        return CSVImportExport::purchaseCurrencyTitle;
    if (attribute == QLatin1String("replacementCurrency"))
        return CSVImportExport::replacementCurrencyTitle;
    for (const QString &title : CSVImportExport::columnTitles())
        if (CSVImportExport::attributeForTitle(title) == attribute)
            return title;
    return {};
}

QStringList mappableAttributes()
{
    QStringList names;
    for (const QString &title : CSVImportExport::columnTitles())
        names << CSVImportExport::attributeForTitle(title);
    // The list shown in a bad-mapping message: the attribute of every column title plus the two
    // currency names.
    return names << QStringLiteral("currency") << QStringLiteral("replacementCurrency");
}

int runImportCsv(CliContext &ctx, const QStringList &args)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage(ctx, kImportUsage);
    const QString file = args.first();
    QString map, currency;
    bool header = true, dryRun = false;
    // --map and --currency each take the next word; a missing value or an unknown word is a usage
    // error.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--no-header"))
            header = false;
        else if (a == QLatin1String("--dry-run"))
            dryRun = true;
        else if ((a == QLatin1String("--map") || a == QLatin1String("--currency")) && i + 1 < args.size())
            (a == QLatin1String("--map") ? map : currency) = args.at(++i);
        else
            return usage(ctx, kImportUsage);
    }

    const CSVReader::Result read = CSVReader::readFile(file, {});
    if (!read.ok()) {
        ctx.err << file << (read.errorLine > 0 ? QStringLiteral(":%1").arg(read.errorLine) : QString()) << ": "
                << read.error << '\n';
        return 2;
    }
    // With a header, the first line gives the titles and the keys are sized to it; without one,
    // keys are sized to the widest line, so lines of 3 and 5 fields give 5 keys.
    const QStringList titles = header ? read.lines.value(0) : QStringList();
    qsizetype columns = 0;
    for (const QStringList &line : read.lines)
        columns = std::max(columns, line.size());
    // An empty key means its column is not imported.
    QStringList keys(header ? titles.size() : columns);

    // Without --map, columns titled as the export titles them take those fields.
    if (map.isEmpty()) {
        // Without a header there are no titles to match, so --map is required.
        if (!header)
            return usage(ctx, kImportUsage);
        for (qsizetype j = 0; j < titles.size(); ++j)
            if (CSVImportExport::columnTitles().contains(titles.at(j)))
                keys[j] = titles.at(j);
        // Else every line would become a blank record.
        if (std::all_of(keys.cbegin(), keys.cend(), [](const QString &k) { return k.isEmpty(); })
            && read.lines.size() > 1) {
            ctx.err << file << ": no column of the first line has a title the import knows ("
                    << CSVImportExport::columnTitles().join(QLatin1String(", ")) << "); name the columns with --map\n";
            return 2;
        }
    } else {
        for (const QString &pair : map.split(QLatin1Char(','))) {
            // The last '=' splits, so "a=b=name" gives column "a=b" and attribute "name"; with no
            // '=', eq is -1 and the check below rejects the pair.
            const qsizetype eq = pair.lastIndexOf(QLatin1Char('='));
            const QString column = pair.left(eq).trimmed();
            const QString attribute = pair.mid(eq + 1).trimmed();
            const QString title = titleForAttribute(attribute);
            // A column by its title on the first line, or by its number from 1.
            qsizetype index = header ? titles.indexOf(column) : -1;
            bool isNumber = false;
            // Numbers below 1 or above the column count are rejected.
            if (index < 0 && column.toInt(&isNumber) > 0 && isNumber && column.toInt() <= keys.size())
                index = column.toInt() - 1;
            if (eq < 0 || title.isEmpty() || index < 0) {
                ctx.err << "Bad mapping \"" << pair << "\": give COLUMN=attribute, COLUMN a title of the first line "
                        << "or a column number, attribute one of " << mappableAttributes().join(QLatin1String(", "))
                        << '\n';
                return 2;
            }
            // A later pair for the same column replaces an earlier one.
            keys[index] = title;
        }
    }

    std::unique_ptr<CliLibrary> library
        = CliLibrary::open(ctx, dryRun ? CliLibrary::Access::Read : CliLibrary::Access::Change);
    if (!library)
        return 1;
    ManagedObjectContext &context = library->context();
    const QString defaultLocation = CSVImportExport::defaultLocationName(context);

    // The title line is skipped, and the line numbers are cut the same way so they stay aligned
    // with the dictionaries.
    const int firstLine = header ? 1 : 0;
    QString error;
    const auto records = CSVImportExport::readRecords(CSVImportExport::lineDictionaries(read.lines, keys, firstLine),
                                                      read.lineNumbers.mid(firstLine), currency, defaultLocation,
                                                      QLocale::system(), QDate::currentDate(), &error);
    if (!records) {
        ctx.err << file << ": " << error << '\n';
        return 2;
    }
    if (dryRun) {
        // One line per record: its category and values, tab-separated.
        for (const CSVImportExport::ImportedRecord &r : *records) {
            QStringList fields { QStringLiteral("category=") + r.category };
            for (auto it = r.values.cbegin(); it != r.values.cend(); ++it) {
                // Notes are stored as bytes and are shown as their plain text.
                QString value = it.key() == QLatin1String("notes") ? RecordNotes::plainText(it.value().toByteArray())
                                                                   : it.value().toString();
                value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
                value.replace(QLatin1Char('\t'), QLatin1String("\\t"));
                value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
                fields << it.key() + QLatin1Char('=') + value;
            }
            for (const auto &[name, value] : r.customFields)
                fields << QStringLiteral("custom field ") + name + QLatin1Char('=') + value;
            ctx.out << fields.join(QLatin1Char('\t')) << '\n';
        }
        // The last line is the number of records.
        ctx.out << records->size() << '\n';
        return 0;
    }

    RecordController controller(&context, library->packagePath());
    const QList<Record *> made = CSVImportExport::handleMakeRecordsFromCSV(controller, *records, &error);
    // A non-empty error means failure even when some records were made.
    if (!error.isEmpty()) {
        // Nothing of the import was saved: the store stays as it was.
        ctx.err << file << ": " << error << '\n';
        return 1;
    }
    // Only this save writes the made records to the library.
    if (!library->save(ctx))
        return 1;
    // Prints the number of records made.
    ctx.out << made.size() << '\n';
    return 0;
}

} // namespace

// Registers both commands with their usage lines.
void addExchangeCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("export-csv"), kExportUsage,
                   QStringLiteral("write the records of a row and search as a CSV file"), runExportCsv });
    registry.add({ QStringLiteral("import-csv"), kImportUsage, QStringLiteral("make one record per line of a CSV file"),
                   runImportCsv });
}
