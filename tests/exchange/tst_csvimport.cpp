/*
 * Tests the import's separate steps and then record making. NaturalDate::read and
 * CSVImportExport::readAmount turn text into dates and amounts in a given locale. lineDictionaries
 * turns split lines into maps keyed by column titles. readRecords checks those maps, fills
 * defaults and either returns records keyed by record attributes or gives no result and an error
 * naming the file line. handleMakeRecordsFromCSV then creates the records in a TestLibrary; it is
 * checked for shared related objects, one undo step, cancellation and a failure that leaves no
 * record. storedCount reads the store file with a second context, to show what the import left
 * unsaved.
 */
#include "navigation/NavigationTestSupport.h"

#include "exchange/CSVImportExport.h"
#include "exchange/NaturalDate.h"

#include "core/RecordNotes.h"
#include "records/RecordController.h"
#include "store/ToManySet.h"
#include "store/UndoManager.h"

#include <QTest>

using NavigationTestSupport::TestLibrary;
using NavigationTestSupport::valuesOf;

// The CSV import: line dictionaries, reading and checking the values, making the records.
class TestCSVImport : public QObject
{
    Q_OBJECT

    const QLocale m_us { QLocale::English, QLocale::UnitedStates };
    // A fixed day, so "today", "Yesterday" and "tomorrow" resolve to known dates.
    const QDate m_today { 2024, 3, 15 };

    std::optional<QList<CSVImportExport::ImportedRecord>> readOne(const QVariantMap &line, QString *error = nullptr)
    {
        return CSVImportExport::readRecords({ line }, { 7 }, QStringLiteral("EUR"), QStringLiteral("Home"), m_us,
                                            m_today, error);
    }

    // How many objects of `entity` the store file holds, as a second reader sees it.
    static qsizetype storedCount(const TestLibrary &lib, const char *entity)
    {
        // The store is opened read-only apart from the test's context, so the count shows only
        // saved objects and none of the test context's unsaved changes.
        QString error;
        const std::unique_ptr<ManagedObjectContext> stored = ManagedObjectContext::open(
            lib.package + QStringLiteral("/sqldata"), ManagedObjectContext::OpenMode::ReadOnly, &error);
        // qFatal stops the whole run, since no count is meaningful when the store cannot be
        // opened.
        if (!stored)
            qFatal("cannot read the test store: %s", qPrintable(error));
        return stored->executeFetchRequest({ QLatin1String(entity), Predicate(), {}, 0 }).size();
    }

private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("ISO") << "2010-12-25" << us << QDate(2010, 12, 25);
        // ISO text is read year first even where the locale writes the day first.
        QTest::newRow("ISO in a day-first locale") << "2010-02-03" << de << QDate(2010, 2, 3);
        QTest::newRow("US short") << "12/25/10" << us << QDate(2010, 12, 25);
        QTest::newRow("US four-digit year") << "12/25/2010" << us << QDate(2010, 12, 25);
        // Two-digit years below 70 land in the 2000s and years from 70 in the 1900s: 05 gives 2005
        // and 85 gives 1985.
        QTest::newRow("two-digit year before 70") << "1/2/05" << us << QDate(2005, 1, 2);
        QTest::newRow("two-digit year from 70") << "1/2/85" << us << QDate(1985, 1, 2);
        QTest::newRow("day first") << "25.12.10" << de << QDate(2010, 12, 25);
        // The US locale reads the first number as the month, and 25 cannot be a month, so the date
        // is refused rather than swapped.
        QTest::newRow("day 25 as a month") << "25/12/2010" << us << QDate();
        QTest::newRow("short month name") << "Dec 25, 2010" << us << QDate(2010, 12, 25);
        QTest::newRow("long month name") << "December 25, 2010" << us << QDate(2010, 12, 25);
        QTest::newRow("day before the month") << "25 December 2010" << us << QDate(2010, 12, 25);
        // English month names are understood in a German locale as well.
        QTest::newRow("English name in another locale") << "Dec 25, 2010" << de << QDate(2010, 12, 25);
        QTest::newRow("German month name") << "25. Dezember 2010" << de << QDate(2010, 12, 25);
        QTest::newRow("today") << "today" << us << QDate(2024, 3, 15);
        // The capital letter shows relative words are matched without regard to case; each is
        // counted from m_today.
        QTest::newRow("Yesterday") << "Yesterday" << us << QDate(2024, 3, 14);
        QTest::newRow("tomorrow") << "tomorrow" << us << QDate(2024, 3, 16);
        // An invalid QDate stands for text that is refused.
        QTest::newRow("words") << "last Tuesday at dinner" << us << QDate();
        QTest::newRow("month 13") << "13/1/2010" << us << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QCOMPARE(NaturalDate::read(text, locale, m_today), date);
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("amount"); // -1: none
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // Currency symbols and grouping separators are dropped: "$1,234.56" gives 1234.56.
        QTest::newRow("currency style with grouping") << "$1,234.56" << us << 1234.56;
        QTest::newRow("plain") << "12.50" << us << 12.5;
        QTest::newRow("code before") << "USD 80" << us << 80.0;
        // In the German locale the comma is the decimal point and the dot groups digits.
        QTest::newRow("German currency style") << "1.234,56 €" << de << 1234.56;
        // Spaces between digits are taken as grouping, and the trailing currency text is ignored.
        QTest::newRow("spaces between digits") << "1 234.5 kr" << us << 1234.5;
        // value_or turns a refused amount into -1 for the comparison.
        QTest::newRow("no digits") << "free" << us << -1.0;
        QTest::newRow("zero") << "0" << us << 0.0;
        QTest::newRow("scientific notation") << "1e3" << us << 1000.0;
        QTest::newRow("scientific, largest") << "1.5E+308" << us << 1.5e308;
        // 1e309 overflows a double, so it is refused rather than read as infinity.
        QTest::newRow("scientific beyond the range") << "1e309" << us << -1.0;
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(double, amount);
        // A refused text and an expected -1 compare equal through value_or.
        QCOMPARE(CSVImportExport::readAmount(text, locale).value_or(-1.0), amount);
    }

    void values_data()
    {
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // A quantity of 0, a negative one, one without digits or none at all becomes 1, but one
        // beyond the limit is refused.
        QTest::newRow("quantity 0") << QVariantMap { { "Quantity", "0" } } << "recordQty" << QVariant(1);
        QTest::newRow("quantity without digits")
            << QVariantMap { { "Quantity", "many" } } << "recordQty" << QVariant(1);
        QTest::newRow("quantity 3") << QVariantMap { { "Quantity", "3" } } << "recordQty" << QVariant(3);
        QTest::newRow("quantity -5") << QVariantMap { { "Quantity", "-5" } } << "recordQty" << QVariant(1);
        QTest::newRow("no quantity") << QVariantMap {} << "recordQty" << QVariant(1);
        // A replacement cost of 0 counts as missing, so the purchase price stands in.
        QTest::newRow("replacement falls back to the price")
            << QVariantMap { { "Replacement Cost", "0" }, { "Purchase Price", "80" } } << "replacementCost"
            << QVariant(80.0);
        QTest::newRow("replacement of its own")
            << QVariantMap { { "Replacement Cost", "95" }, { "Purchase Price", "80" } } << "replacementCost"
            << QVariant(95.0);
        QTest::newRow("no replacement, no price: none") << QVariantMap {} << "replacementCost" << QVariant();
        // A price of 0 is left unset rather than stored.
        QTest::newRow("price of 0 not set")
            << QVariantMap { { "Purchase Price", "0" } } << "purchasePrice" << QVariant();
        QTest::newRow("grouped price") << QVariantMap { { "Purchase Price", "$1,234.56" } } << "purchasePrice"
                                       << QVariant(1234.56);
        // The column's own text is ignored: the record takes the currency passed to readRecords.
        QTest::newRow("currency column takes the chosen currency")
            << QVariantMap { { "Purchase Currency", "x" } } << "currency" << QVariant("EUR");
        // With no Location column, the default location passed in is used.
        QTest::newRow("default location") << QVariantMap {} << "location" << QVariant("Home");
        QTest::newRow("own location") << QVariantMap { { "Location", "Attic" } } << "location" << QVariant("Attic");
        // "2 Years" splits into a number and an increment, and here the increment is checked.
        QTest::newRow("warranty") << QVariantMap { { "Warranty Length", "2 Years" } } << "warrantyLengthIncrement"
                                  << QVariant("Years");
        QTest::newRow("extended warranty")
            << QVariantMap { { "Extended Warranty", "18 Months" } } << "xWarrantyLengthNumber" << QVariant(18);
        // In the US locale 4/5/23 is April 5, 2023, stored as a date and time at noon.
        QTest::newRow("date") << QVariantMap { { "Purchase Date", "4/5/23" } } << "purchaseDate"
                              << QVariant(QDateTime(QDate(2023, 4, 5), QTime(12, 0)));
        // An empty cell sets nothing, rather than an empty value.
        QTest::newRow("empty item not set") << QVariantMap { { "Item", "" } } << "item" << QVariant();
    }
    void values()
    {
        QFETCH(QVariantMap, line);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QString error;
        const auto records = readOne(line, &error);
        QVERIFY2(records, qPrintable(error));
        const QVariant read = records->first().values.value(key);
        // Validity is compared first and then the text form, so an int against a double or a date
        // against its QDateTime still match by value.
        QCOMPARE(read.isValid(), value.isValid());
        if (value.isValid())
            QCOMPARE(read.toString(), value.toString());
    }

    void refused_data()
    {
        QTest::addColumn<QVariantMap>("line");
        QTest::newRow("date") << QVariantMap { { "Purchase Date", "someday" } };
        QTest::newRow("condition above the stars") << QVariantMap { { "Condition", "9" } };
        QTest::newRow("condition text") << QVariantMap { { "Condition", "good" } };
        QTest::newRow("quantity beyond the limit") << QVariantMap { { "Quantity", "99999999" } };
        QTest::newRow("warranty without increment") << QVariantMap { { "Warranty Length", "2" } };
        QTest::newRow("unknown increment") << QVariantMap { { "Warranty Length", "2 Fortnights" } };
    }
    void refused()
    {
        QFETCH(QVariantMap, line);
        QString error;
        QVERIFY(!readOne(line, &error));
        // The error names the line number that readOne passed in.
        QVERIFY2(error.startsWith("line 7: "), qPrintable(error));
    }

    void lineDictionaries()
    {
        // The title line has four columns but only three keys are given, so the fourth column,
        // "Extra", is dropped; the data line has only three cells.
        const QList<QStringList> lines = { { "Name", "Name 2", "Colour", "Extra" }, { "Kettle", "Pot", "red" } };
        // Two columns assigned "Item": the later one wins; a custom field by its header.
        const QStringList keys = { "Item", "Item", "cft-Colour" };
        // The last argument is the number of leading lines to skip; with one skipped, the data
        // line alone makes a map.
        QCOMPARE(CSVImportExport::lineDictionaries(lines, keys, 1),
                 (QList<QVariantMap> { { { "Item", "Pot" }, { "cft-Colour", "red" } } }));
        // Without skipping the first line the titles make a record too.
        QCOMPARE(CSVImportExport::lineDictionaries(lines, keys, 0).size(), 2);
        // The title line's Item is "Name 2" for the same reason: the later column holding Item
        // wins.
        QCOMPARE(CSVImportExport::lineDictionaries(lines, keys, 0).first().value("Item"), QVariant("Name 2"));
    }

    void makesRecords()
    {
        TestLibrary lib;
        // The package folders that record making writes into; recordsThatCannotBeMade shows that a
        // Files entry that is not a folder stops it.
        for (const char *folder : { "Files", "StashInbox", "Temp" })
            QDir(lib.package).mkdir(QLatin1String(folder));
        // Creates a location named Home in the library before the import runs.
        lib.location("Home");
        UndoManager undo;
        // The undo manager is attached to check that the import is a single undo step. It is
        // detached again at the end, since undo is destroyed before lib.
        lib.context->setUndoManager(&undo);
        RecordController controller(lib.context.get(), lib.package);
        QString error;
        const auto records = CSVImportExport::readRecords(
            { { { "Item", "Saw" }, { "Category", "Tools (garage)" }, { "Vendor", "Shop" }, { "cft-Colour", "red" } },
              { { "Item", "Drill" },
                { "Category", "Tools (garage)" },
                { "Vendor", "Shop" },
                { "Payment Method", "Cash" } },
              { { "Item", "Lamp" }, { "Manufacturer", "Lux" }, { "Notes", "two\nlines" } } },
            { 2, 3, 4 }, {}, {}, m_us, m_today, &error);
        QVERIFY2(records, qPrintable(error));
        // On success the made records are returned in line order and the error is left empty.
        const QList<Record *> made = CSVImportExport::handleMakeRecordsFromCSV(controller, *records, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(made.size(), 3);
        // The import itself saves nothing: the caller saves it whole.
        QCOMPARE(storedCount(lib, "Record"), 0);
        QVERIFY(lib.save());
        QCOMPARE(storedCount(lib, "Record"), 3);

        // Gives the sorted values of one key over every object of an entity in the test's context,
        // saved or not.
        auto all = [&](const QString &entity, const QString &key) {
            QStringList v = valuesOf(lib.context->executeFetchRequest({ entity, Predicate(), {}, 0 }), key);
            v.sort();
            return v;
        };
        // Names are matched literally: one category for both lines, one vendor.
        QCOMPARE(all("Category", "categoryName").count("Tools (garage)"), 1);
        QCOMPARE(all("Vendor", "vendorName"), QStringList { "Shop" });
        QCOMPARE(all("PaymentMethod", "methodName"), QStringList { "Cash" });
        QCOMPARE(all("Manufacturer", "manufacturerName"), QStringList { "Lux" });
        QCOMPARE(made.at(0)->category(), QStringLiteral("Tools (garage)"));
        // A line without a category is filed under the unfiled category.
        QCOMPARE(made.at(2)->category(), RecordController::unfiledCategoryName);
        QCOMPARE(made.at(2)->notesPlainText(), QStringLiteral("two\nlines"));
        QCOMPARE(all("RecordCustomField", "cfTextField"), QStringList { "red" });
        // The "cft-" key becomes a custom field named after the rest of the key, here "Colour".
        QCOMPARE(valuesOf(made.at(0)->mutableSetValueForKey("customField").allObjects(), "cfName"),
                 QStringList { "Colour" });

        // One undo step takes the whole import back.
        QVERIFY(undo.canUndo());
        // Undo takes back all three records together.
        undo.undo();
        QCOMPARE(lib.context->executeFetchRequest({ QStringLiteral("Record"), Predicate(), {}, 0 }).size(), 0);
        // Cleared before undo goes out of scope, so the context keeps no pointer to a destroyed
        // manager.
        lib.context->setUndoManager(nullptr);
    }

    // Stopped after the third record: everything made so far goes again, with
    // the records' folders and thumbnails and the categories (the unfiled one
    // too), vendors and custom fields made for them; the store never saw them.
    void stoppedImport()
    {
        TestLibrary lib;
        for (const char *folder : { "Files", "StashInbox", "Temp" })
            QDir(lib.package).mkdir(QLatin1String(folder));
        // An existing, saved category, which the cancelled import must leave in place.
        lib.category("Kept");
        QVERIFY(lib.save());
        RecordController controller(lib.context.get(), lib.package);
        QString error;
        const auto records = CSVImportExport::readRecords(
            { { { "Item", "Saw" }, { "Category", "Tools" }, { "Vendor", "Shop" }, { "cft-Colour", "red" } },
              { { "Item", "Lamp" } },
              { { "Item", "Drill" }, { "Category", "Kept" } },
              { { "Item", "Desk" } } },
            { 2, 3, 4, 5 }, {}, {}, m_us, m_today, &error);
        QVERIFY(records);
        QList<qsizetype> told;
        // Stays -1 unless the callback runs.
        qsizetype storedMidway = -1;
        const QList<Record *> made
            = CSVImportExport::handleMakeRecordsFromCSV(controller, *records, &error, [&](qsizetype n) {
                  told.append(n);
                  // Read inside the callback: the store holds no record even midway.
                  storedMidway = storedCount(lib, "Record");
                  return n < 3;
              });
        // A cancelled import returns no records and reports "cancelled".
        QVERIFY(made.isEmpty());
        QCOMPARE(told, QList<qsizetype>({ 1, 2, 3 }));
        QCOMPARE(storedMidway, 0);
        QVERIFY(error.contains("cancelled"));
        // QDir::System also lists special files, so no thumbnail entry of any kind is left.
        QCOMPARE(QDir(lib.package + "/Thumbnails").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                 QStringList());
        // Saving after the cancel shows that nothing from the import reaches the store, and only
        // Kept stays among the categories.
        QVERIFY(lib.save());
        QCOMPARE(storedCount(lib, "Record"), 0);
        QCOMPARE(storedCount(lib, "Category"), 1);
        auto count = [&](const QString &entity) {
            return lib.context->executeFetchRequest({ entity, Predicate(), {}, 0 }).size();
        };
        QCOMPARE(count("Record"), 0);
        QCOMPARE(count("Vendor"), 0);
        QCOMPARE(count("RecordCustomField"), 0);
        QCOMPARE(valuesOf(lib.context->executeFetchRequest({ "Category", Predicate(), {}, 0 }), "categoryName"),
                 QStringList { "Kept" });
        // The record folders made under Files have been removed as well.
        QCOMPARE(QDir(lib.package + "/Files").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Record folders cannot be made (Files is a plain file): an error, no record.
    void recordsThatCannotBeMade()
    {
        TestLibrary lib;
        // A plain file named Files stands where the record folders must go.
        QFile blocker(QDir(lib.package).filePath("Files"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordController controller(lib.context.get(), lib.package);
        QString error;
        const auto records = CSVImportExport::readRecords({ { { "Item", "Saw" } }, { { "Item", "Drill" } } }, { 2, 3 },
                                                          {}, {}, m_us, m_today, &error);
        QVERIFY(records);
        // Both records fail, so none is returned and the error says nothing was imported.
        QVERIFY(CSVImportExport::handleMakeRecordsFromCSV(controller, *records, &error).isEmpty());
        QVERIFY(error.contains("nothing was imported"));
        // Checked in the test's own context, so not even unsaved records are left.
        QCOMPARE(lib.context->executeFetchRequest({ QStringLiteral("Record"), Predicate(), {}, 0 }).size(), 0);
    }
};

// Runs the tests with a QCoreApplication; no GUI is used.
QTEST_GUILESS_MAIN(TestCSVImport)
#include "tst_csvimport.moc"
