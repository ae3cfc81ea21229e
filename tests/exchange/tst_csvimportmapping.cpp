/*
 * Tests CSVImportMappingModel, the state behind the import mapping sheet. readFile turns a file
 * into one row per column, holding the column's title and its sample from the second line. Titles
 * are assigned through setData and userSelectedPopupitem, and a title taken by one column, other
 * than Custom Field and the empty entry, is no longer offered to the others. setSkipFirstRow and
 * setOverride shape csvData and csvLineNumbers. loadCurrencies and importButton then check the
 * values and post a TBXCSVFileImported event, whose user info recordsOfPayload turns back into
 * records.
 */
#include "navigation/NavigationTestSupport.h"

#include "base/Events.h"
#include "base/Settings.h"
#include "exchange/CSVImportMappingModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using NavigationTestSupport::EventSpy;
using NavigationTestSupport::TestLibrary;

using Choices = QList<std::pair<int, QString>>;

// The mapping sheet's state: rows from the file, the titles each column may
// take, the skip-first-row box and the currency pop-up.
class TestCSVImportMapping : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Used for reading prices and dates on import.
    const QLocale m_us { QLocale::English, QLocale::UnitedStates };
    // A fixed day, so the "today" override resolves to a known date.
    const QDate m_today { 2024, 3, 15 };

    QString file(const QByteArray &bytes)
    {
        // The static counter gives every call a new name, f1.csv, f2.csv and so on, so no read
        // ever sees an earlier sample's bytes.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1.csv").arg(++n));
        QFile f(path);
        // The QFile closes when it goes out of scope, so the bytes are on disk before the path is
        // returned.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private slots:
    // Keeps settings, including the default currency set in currencyAndImport, inside the
    // temporary folder.
    void initTestCase() { Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini"))); }

    void rowsFromTheFile()
    {
        CSVImportMappingModel model;
        // The tester checks the model's signals and indexes while readFile replaces the rows.
        QAbstractItemModelTester tester(&model);
        QVERIFY(model.readFile(file("Name,Price,Colour\nKettle,12.50\nToaster,8,red\n")));
        // One row for each column of the title line.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.mappingRows().at(0).headerData, QStringLiteral("Name"));
        QCOMPARE(model.mappingRows().at(1).fileData, QStringLiteral("12.50"));
        // The sample comes from the second line, "Kettle,12.50", which has only two cells, so the
        // third column's sample is empty.
        QCOMPARE(model.mappingRows().at(2).fileData, QString()); // the second line ends early
        QVERIFY(model.setData(model.index(0, int(CSVImportMappingModel::Column::Assignment)), "Item"));
        // Item is already held by the first column, so a second column cannot take it.
        QVERIFY(!model.setData(model.index(1, int(CSVImportMappingModel::Column::Assignment)), "Item"));
        // Colour is not a known title, so setData refuses it.
        QVERIFY(!model.setData(model.index(1, int(CSVImportMappingModel::Column::Assignment)), "Colour"));
        // The Override column takes free text, which then stands in for that column's cells.
        QVERIFY(model.setData(model.index(1, int(CSVImportMappingModel::Column::Override)), "3"));
        QCOMPARE(model.data(model.index(1, int(CSVImportMappingModel::Column::Override))), QVariant("3"));
        // The first column, which shows the file's title, cannot be edited.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

        // A file with one line: empty samples.
        QVERIFY(model.readFile(file("a,b")));
        QCOMPARE(model.mappingRows().at(1).fileData, QString());
        // The samples are empty because the file has no second line.
        QCOMPARE(model.availableAssignments(), CSVImportMappingModel::defaultAssignments());
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("quote not closed") << QByteArray("a,b\nc,d\ne,\"f\ng\n") << "Line 3: ";
        QTest::newRow("not UTF-8") << QByteArray("a\nb\xFF\n") << "Line 2: ";
        QTest::newRow("empty") << QByteArray() << "The file holds no line to import.";
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        CSVImportMappingModel model;
        // A good file is read first, so the test shows that a failed read also clears the rows it
        // had.
        QVERIFY(model.readFile(file("x,y\n1,2\n")));
        QVERIFY(!model.readFile(file(bytes)));
        QVERIFY2(model.errorText().startsWith(error), qPrintable(model.errorText()));
        QCOMPARE(model.rowCount(), 0);
        // A missing file fails with some error text as well.
        QVERIFY(!model.readFile(m_dir.filePath("none.csv")));
        QVERIFY(!model.errorText().isEmpty());
    }

    // A title chosen for one column is no longer offered to the others, except
    // the custom field and the empty entry; a title given up comes back.
    void availableAssignments_data()
    {
        QTest::addColumn<Choices>("choices");
        QTest::addColumn<QStringList>("taken");
        QTest::newRow("nothing chosen") << Choices {} << QStringList {};
        QTest::newRow("one title") << Choices { { 0, "Item" } } << QStringList { "Item" };
        QTest::newRow("two titles") << Choices { { 0, "Item" }, { 2, "Purchase Date" } }
                                    << QStringList { "Item", "Purchase Date" };
        QTest::newRow("custom field twice")
            << Choices { { 0, "Custom Field" }, { 1, "Custom Field" } } << QStringList {};
        // Choosing another title for the same column frees the first one.
        QTest::newRow("changed to another") << Choices { { 0, "Item" }, { 0, "Model" } } << QStringList { "Model" };
        QTest::newRow("given up") << Choices { { 0, "Item" }, { 0, "" } } << QStringList {};
        // An unknown title is ignored, and the column keeps no assignment.
        QTest::newRow("unknown title ignored") << Choices { { 1, "Colour" } } << QStringList {};
        // The two currency titles are each offered to one column only.
        QTest::newRow("currency titles") << Choices { { 1, "Purchase Currency" }, { 2, "Replacement Currency" } }
                                         << QStringList { "Purchase Currency", "Replacement Currency" };
    }
    void availableAssignments()
    {
        QFETCH(Choices, choices);
        QFETCH(QStringList, taken);
        CSVImportMappingModel model;
        QVERIFY(model.readFile(file("a,b,c\n1,2,3\n")));
        // Choices are applied in order, so a later choice for the same row replaces an earlier
        // one.
        for (const auto &[row, title] : choices)
            model.userSelectedPopupitem(row, title);
        QStringList expected = CSVImportMappingModel::defaultAssignments();
        for (const QString &t : taken)
            expected.removeAll(t);
        QCOMPARE(model.availableAssignments(), expected);
        // Custom Field and the empty entry are always offered, and the empty entry comes last.
        QVERIFY(expected.contains("Custom Field") && expected.last().isEmpty());
        // Each column's pop-up also holds its own choice, in the usual order.
        for (int row = 0; row < 3; ++row) {
            const QString own = model.mappingRows().at(row).assignment;
            const QStringList offered = model.assignmentsForRow(row);
            QVERIFY(offered.contains(own));
            // Titles held by other columns are missing from this row's list, while the row's own
            // title stays in it.
            for (const QString &t : taken)
                QCOMPARE(offered.contains(t), t == own);
        }
    }

    // With the box on, the title line is not imported and custom fields are
    // named after their column; off, the title line is a record too and a
    // custom-field column makes none. An override stands on every line.
    void skipFirstRow_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QList<QVariantMap>>("lines");
        QTest::addColumn<QList<int>>("lineNumbers");
        // The Toaster map has no Colour key: a cell missing from a short line is left out rather
        // than stored as empty.
        QTest::newRow("skip") << true
                              << QList<QVariantMap> { { { "Item", "Kettle" },
                                                        { "cft-Colour", "white" },
                                                        { "Location", "Attic" } },
                                                      { { "Item", "Toaster" }, { "Location", "Attic" } } }
                              << QList<int> { 2, 4 };
        QTest::newRow("don't skip")
            << false
            << QList<QVariantMap> { { { "Item", "Name" }, { "Custom Field", "Colour" }, { "Location", "Attic" } },
                                    { { "Item", "Kettle" }, { "Custom Field", "white" }, { "Location", "Attic" } },
                                    { { "Item", "Toaster" }, { "Location", "Attic" } } }
            << QList<int> { 1, 2, 4 };
    }
    void skipFirstRow()
    {
        QFETCH(bool, skip);
        QFETCH(QList<QVariantMap>, lines);
        QFETCH(QList<int>, lineNumbers);
        CSVImportMappingModel model;
        // Title line, Kettle, an empty line, and Toaster with one cell.
        QVERIFY(model.readFile(file("Name,Colour,Place\nKettle,white,Kitchen\n\nToaster\n")));
        model.setSkipFirstRow(skip);
        model.userSelectedPopupitem(0, "Item");
        model.userSelectedPopupitem(1, "Custom Field");
        model.userSelectedPopupitem(2, "Location");
        // The override replaces Kitchen on the Kettle line and fills the Toaster line's missing
        // Place.
        model.setOverride(2, "Attic");
        QCOMPARE(model.csvData(), lines);
        QCOMPARE(model.csvLineNumbers(), lineNumbers);
    }

    // The pop-up starts at the default currency; Import posts the chosen one,
    // which the currency columns give the records.
    void currencyAndImport()
    {
        TestLibrary lib;
        // The currencies are inserted as $, €, £.
        for (const auto &[symbol, code] :
             { std::pair { "$", "USD" }, std::pair { "€", "EUR" }, std::pair { "£", "GBP" } })
            lib.insert("Currency", { { "currencySymbol", symbol }, { "currencyName", code } });
        // The default currency setting holds the same "symbol - code" text the pop-up shows.
        Settings::setValue(Settings::defaultCurrencySymbol, QStringLiteral("€ - EUR"));
        CSVImportMappingModel model;
        model.loadCurrencies(*lib.context);
        // Listed as "symbol - code", with £ before € although € was inserted first.
        QCOMPARE(model.currencies(), QStringList({ "$ - USD", "£ - GBP", "€ - EUR" }));
        QCOMPARE(model.currencySelection(), QStringLiteral("€ - EUR"));
        model.setCurrencySelection(QStringLiteral("£ - GBP"));

        QVERIFY(model.readFile(file("Name,Price,Bought\nKettle,12.50,2020-01-02\nToaster,8,someday\n")));
        model.userSelectedPopupitem(0, "Item");
        model.userSelectedPopupitem(1, "Purchase Price");
        model.userSelectedPopupitem(2, "Purchase Date");
        // Records each posted event of this type, so the test can see whether Import posted
        // anything.
        EventSpy spy({ Events::TBXCSVFileImported });
        // A value that cannot be read: its line, and nothing posted.
        QVERIFY(!model.importButton(*lib.context, m_us, m_today));
        QVERIFY2(model.errorText().startsWith("Line 3: \"someday\""), qPrintable(model.errorText()));
        QVERIFY(spy.events.isEmpty());

        // The override replaces the date cell on every line, and "today" then reads as m_today.
        model.setOverride(2, QString("today"));
        model.userSelectedPopupitem(1, "Purchase Currency"); // the price column only says "in this currency"
        QVERIFY(model.importButton(*lib.context, m_us, m_today));
        QVERIFY(model.errorText().isEmpty());
        QCOMPARE(spy.events.size(), 1);
        const QVariantMap payload = spy.events.first().userInfo;
        QCOMPARE(payload.value(EventKeys::currencySelection), QVariant("£ - GBP"));
        // Two records from a three-line file show that the title line is skipped unless
        // setSkipFirstRow turns this off.
        QCOMPARE(payload.value(EventKeys::csvData).toList().size(), 2);
        QString error;
        // The line numbers let recordsOfPayload name file lines in its errors.
        const auto records = CSVImportMappingModel::recordsOfPayload(payload, *lib.context, m_us, m_today,
                                                                     model.csvLineNumbers(), &error);
        QVERIFY2(records, qPrintable(error));
        QCOMPARE(records->at(1).values.value("item"), QVariant("Toaster"));
        // Records from the currency column carry the label chosen in the pop-up, not the file's
        // text.
        QCOMPARE(records->at(1).values.value("currency"), QVariant("£ - GBP"));
        QCOMPARE(records->at(1).values.value("purchaseDate").toDateTime().date(), m_today);
    }
};

// Unlike the other two test files, a full application object is created here.
QTEST_MAIN(TestCSVImportMapping)
#include "tst_csvimportmapping.moc"
