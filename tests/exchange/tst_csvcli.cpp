/*
 * Runs the command-line CSV export and import end to end and checks each command's exit status,
 * printed output and written files. initTestCase fills one shared library with three records,
 * which exportsTheListedRecords and badInput then read through run. roundTrip, spreadsheetFile and
 * malformedFileImportsNothing each name their own library with --library through runCliCaptured,
 * so they do not disturb the shared records. Settings go to a file in the temporary folder before
 * any command runs, and exported files are read back with lines and compared line by line.
 */
#include "app/CliTestSupport.h"

#include "base/Settings.h"
#include "exchange/CSVImportExport.h"
#include "exchange/CSVWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli export-csv: the records of a row and search, in the list's order.
class TestCsvCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shared library, set in initTestCase before any slot calls run.
    QString m_library;

    // Every command sent through here works on the shared library; out and err are filled only
    // when given, and the CLI's exit status is returned.
    int run(QStringList args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

    // Gives an empty list when the file cannot be opened, so a missing export fails the
    // comparisons that follow instead of stopping the test.
    QStringList lines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splitting on the line feed alone means a line break inside a quoted field also starts a
        // new entry here, as roundTrip counts.
        QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The export ends every line with a line feed, so the split's last piece is the empty text
        // after it; an empty file becomes an empty list.
        all.removeLast(); // after the last line feed
        return all;
    }

private slots:
    void initTestCase()
    {
        // Done first, so that every CLI call in these tests reads and writes settings inside the
        // temporary folder.
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        // The third item holds a comma, so the export has to quote it, and the lowercase "kettle"
        // shows the list's ordering.
        const QList<QStringList> records = {
            { "--category", "Kitchen", "item=kettle", "location=Home" },
            { "--category", "Tools", "item=Drill", "location=Work" },
            { "--category", "Kitchen", "item=Toaster, 2 slot", "location=Work" },
        };
        for (const QStringList &r : records) {
            QString err;
            // On failure, QVERIFY2 prints the CLI's error text.
            QVERIFY2(run(QStringList { "add" } + r, nullptr, &err) == 0, qPrintable(err));
        }
    }

    void exportsTheListedRecords_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("items");
        // The expected order puts lowercase kettle between Drill and Toaster, so the list does not
        // order items by character code.
        QTest::newRow("all") << QStringList {} << QStringList { "Drill", "kettle", "\"Toaster, 2 slot\"" };
        QTest::newRow("category") << QStringList { "--category", "Kitchen" }
                                  << QStringList { "kettle", "\"Toaster, 2 slot\"" };
        // The lowercase "toaster" still finds "Toaster, 2 slot", so the search ignores case.
        QTest::newRow("search") << QStringList { "--search", "toaster" } << QStringList { "\"Toaster, 2 slot\"" };
        // Even with no match, the title line is still written and checked, and only the record
        // list is empty.
        QTest::newRow("nothing found") << QStringList { "--search", "zzz" } << QStringList {};
    }
    void exportsTheListedRecords()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, items);
        // The path has no extension, and every row writes over the same file.
        const QString path = m_dir.filePath(QStringLiteral("out"));
        QString out, err;
        QCOMPARE(run(QStringList { "export-csv", path } + args, &out, &err), 0);
        // The CLI adds ".csv" to the path it is given and prints the path it wrote.
        QCOMPARE(out, path + ".csv\n");
        const QStringList written = lines(path + ".csv");
        // CSVWriter::line ends its text with a line feed, which lines has already stripped from
        // each entry.
        QCOMPARE(written.value(0) + '\n', CSVWriter::line(CSVImportExport::columnTitles()));
        QStringList found;
        // The item is the third field. When it starts with a quote, it holds one comma, so fields
        // 2 to 3 are joined: `x,y,"Toaster, 2 slot",Work` gives `"Toaster, 2 slot"`, quotes kept,
        // as in the expected items.
        for (const QString &line : written.mid(1))
            found.append(line.section(QLatin1Char(','), 2, -1).startsWith('"') ? line.section(QLatin1Char(','), 2, 3)
                                                                               : line.section(QLatin1Char(','), 2, 2));
        QCOMPARE(found, items);
    }

    // Export, import into a new library, export again: the same lines.
    void roundTrip()
    {
        // Both libraries are new files, separate from the shared one, so only these two records
        // take part.
        const QString source = m_dir.filePath("RoundTrip.stashlyd");
        const QString copy = m_dir.filePath("Copy.stashlyd");
        // The mixer's values hold a comma, a double quote, a real line break in the notes and
        // backslashes, including one at the end of the serial number, so quoting and escaping must
        // survive both directions.
        const QList<QStringList> records = {
            { "item=Mixer, large", "manufacturer=Mix Co", "model=M\"2", "purchasePrice=1234.5", "paymentMethod=Visa",
              "location=Home", "condition=4", "warrantyLengthNumber=2", "warrantyLengthIncrement=Years",
              "xWarrantyLengthNumber=6", "xWarrantyLengthIncrement=Months", "replacementCost=99", "vendorName=Shop",
              "purchaseDate=2023-04-05", "recordQty=3",
              "notes=first, line\nsecond \"line\" in C:\\dir\\ \\\"quoted\\\"", "serialNumber=A\\B\\" },
            { "--category", "Kitchen", "item=Kettle", "location=Work", "purchaseDate=1999-12-31" },
        };
        for (const QStringList &r : records) {
            QString err;
            QVERIFY2(runCliCaptured(QStringList { "--library", source, "add" } + r, nullptr, &err) == 0,
                     qPrintable(err));
        }
        QString out, err;
        // A path already ending in .csv is used as given, since first.csv is read back under that
        // name.
        QVERIFY2(runCliCaptured({ "--library", source, "export-csv", m_dir.filePath("first.csv") }, &out, &err) == 0,
                 qPrintable(err));
        QVERIFY2(runCliCaptured({ "--library", copy, "import-csv", m_dir.filePath("first.csv") }, &out, &err) == 0,
                 qPrintable(err));
        // import-csv prints the number of records it made.
        QCOMPARE(out, QStringLiteral("2\n"));
        QVERIFY2(runCliCaptured({ "--library", copy, "export-csv", m_dir.filePath("second.csv") }, &out, &err) == 0,
                 qPrintable(err));
        // If the copy's export changed any quoting, escaping or value, the sorted lists differ.
        QStringList first = lines(m_dir.filePath("first.csv"));
        QStringList second = lines(m_dir.filePath("second.csv"));
        QCOMPARE(first.size(), 4); // the title line, the mixer's two lines of notes, the kettle
        // Sorting removes any difference in record order between the two libraries. It also splits
        // the mixer's notes lines, but both files split them the same way.
        first.sort();
        second.sort();
        QCOMPARE(second, first);
    }

    // A sheet saved by a spreadsheet program: byte order mark, CRLF, quoted line breaks.
    void spreadsheetFile()
    {
        const QString library = m_dir.filePath("Sheet.stashlyd");
        // STASHLY_TEST_DATA is the folder of fixture files the build passes in.
        const QString file = QStringLiteral(STASHLY_TEST_DATA "/exchange/spreadsheet.csv");
        QString out, err;
        // One record is added first, so that the later list can show the dry run added nothing
        // beside it.
        QVERIFY2(runCliCaptured({ "--library", library, "add", "item=Seed" }, &out, &err) == 0, qPrintable(err));
        QVERIFY2(runCliCaptured({ "--library", library, "import-csv", file, "--dry-run" }, &out, &err) == 0,
                 qPrintable(err));
        // The dry run prints the values it read as key=value text, and then its count of two
        // records on the last line.
        QVERIFY2(out.endsWith("\n2\n"), qPrintable(out));
        QVERIFY(out.contains("purchasePrice=1234.56"));
        // The quoted line break in the sheet arrives as one notes value, printed with its break as
        // \n.
        QVERIFY(out.contains("notes=first\\nsecond"));
        QVERIFY2(runCliCaptured({ "--library", library, "list" }, &out, &err) == 0, qPrintable(err));
        // The list prints a title line and then one line for each record.
        QCOMPARE(out.count('\n'), 2); // the title line and the seed: the dry run made nothing

        // --map names one column by its title and one by its number; columns not named are not
        // imported.
        QVERIFY2(runCliCaptured({ "--library", library, "import-csv", file, "--map", "Item=item,3=notes" }, &out, &err)
                     == 0,
                 qPrintable(err));
        QCOMPARE(out, QStringLiteral("2\n"));
        // The JSON list escapes the line break in the notes, which is why the text is searched for
        // as \n.
        QVERIFY2(runCliCaptured({ "--library", library, "list", "--format", "json", "--search", "Kettle" }, &out, &err)
                     == 0,
                 qPrintable(err));
        QVERIFY2(out.contains("first\\nsecond"), qPrintable(out));
        QVERIFY(!out.contains("1234")); // Purchase Price was not mapped
    }

    void malformedFileImportsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        // An unclosed quote is reported at the line where it opens.
        QTest::newRow("quote not closed") << QByteArray("Item,Notes\nA,x\nB,\"open\n") << ":3:";
        QTest::newRow("bad date on the third record")
            << QByteArray("Item,Purchase Date\nA,2020-01-01\n\"B\ntwo\",2020-01-02\nC,someday\n") << ": line 5:";
        QTest::newRow("condition out of range") << QByteArray("Item,Condition\nA,3\nB,7\n") << ": line 3:";
        // Neither title matches a known column, so no column can be imported.
        QTest::newRow("no known title") << QByteArray("Name,Cost\nA,3\n") << ": no column";
        QTest::newRow("title line of commas") << QByteArray(",,,,\nA,3\n") << ": no column";
    }
    void malformedFileImportsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        // The same library path serves every row, which works only because no row ever imports
        // anything.
        const QString library = m_dir.filePath("Bad.stashlyd");
        const QString file = m_dir.filePath("bad.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString out, err;
        // Exit status 2 for a file that cannot be imported; the error begins with the file path
        // and then the place of the fault.
        QCOMPARE(runCliCaptured({ "--library", library, "import-csv", file }, &out, &err), 2);
        QVERIFY2(err.startsWith(file + where), qPrintable(err));
        QVERIFY(out.isEmpty());
        runCliCaptured({ "--library", library, "list" }, &out, &err);
        // Allows an empty output as well as a lone title line, so the check holds whether or not
        // the failed import left a library file.
        QVERIFY(out.count('\n') <= 1);
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Status 2 marks usage errors in the arguments; status 1 marks commands that were well
        // formed but could not be carried out.
        QTest::newRow("no file") << QStringList { "export-csv" } << 2;
        QTest::newRow("option for a file") << QStringList { "export-csv", "--search", "x" } << 2;
        QTest::newRow("both rows") << QStringList { "export-csv", "f", "--category", "Kitchen", "--smart-folder", "S" }
                                   << 2;
        QTest::newRow("unknown option") << QStringList { "export-csv", "f", "--location", "Home" } << 2;
        // The shared library has Kitchen and Tools, so Garden is unknown.
        QTest::newRow("unknown category") << QStringList { "export-csv", "f", "--category", "Garden" } << 1;
        QTest::newRow("unwritable") << QStringList { "export-csv", "/nonexistent-folder/out" } << 1;
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // "f" is swapped for a path in the temporary folder, so the last check can look there for
        // a stray f.csv.
        if (args.size() > 1 && args.at(1) == "f")
            args[1] = m_dir.filePath("f");
        QString out, err;
        QCOMPARE(run(args, &out, &err), status);
        QVERIFY(out.isEmpty());
        // Each failure gives exactly one line of error text.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY(!QFile::exists(m_dir.filePath("f.csv")));
    }
};

// Runs the tests with a QCoreApplication; none of these tests need a GUI.
QTEST_GUILESS_MAIN(TestCsvCli)
#include "tst_csvcli.moc"
