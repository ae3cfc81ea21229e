/*
 * Table-driven tests feed raw bytes to CSVReader::read, or a path to CSVReader::readFile, and
 * compare the returned rows of fields, or the error and its line. Each *_data slot builds rows
 * that Qt Test runs through the slot of the same name without the suffix.
 */
#include "exchange/CSVReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <sys/stat.h>

using Lines = QList<QStringList>;

// The CSV reader: its dialect options and what spreadsheet programs save.
class TestCSVReader : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Lines>("lines");
        // These rows differ only in line ends (LF, CRLF, lone CR, no final end), and all must give
        // the same two records.
        QTest::newRow("LF, last line ended") << QByteArray("a,b\nc,d\n") << Lines { { "a", "b" }, { "c", "d" } };
        QTest::newRow("last line not ended") << QByteArray("a,b\nc,d") << Lines { { "a", "b" }, { "c", "d" } };
        QTest::newRow("CRLF") << QByteArray("a,b\r\nc,d\r\n") << Lines { { "a", "b" }, { "c", "d" } };
        QTest::newRow("CR") << QByteArray("a,b\rc,d") << Lines { { "a", "b" }, { "c", "d" } };
        // The three leading bytes must be dropped, not left at the front of the first field.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFItem,Model\n") << Lines { { "Item", "Model" } };
        QTest::newRow("empty fields") << QByteArray(",,\n") << Lines { { "", "", "" } };
        // A trailing comma still opens a field, so "a," gives two fields and the second is empty.
        QTest::newRow("separator at the very end") << QByteArray("a,") << Lines { { "a", "" } };
        // Both the bare LF and the CRLF between a and b are empty lines, and neither produces a
        // record.
        QTest::newRow("empty lines skipped") << QByteArray("a\n\n\r\nb\n") << Lines { { "a" }, { "b" } };
        QTest::newRow("nothing") << QByteArray("") << Lines {};
        QTest::newRow("quoted comma") << QByteArray("\"a,b\",c") << Lines { { "a,b", "c" } };
        // Inside quotes a doubled quote stands for one quote character.
        QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",x") << Lines { { "say \"hi\"", "x" } };
        QTest::newRow("quoted LF") << QByteArray("\"one\ntwo\",x\ny") << Lines { { "one\ntwo", "x" }, { "y" } };
        // A line break inside quotes stays in the field but is normalized to LF.
        QTest::newRow("quoted CRLF becomes LF") << QByteArray("\"one\r\ntwo\"\r\n") << Lines { { "one\ntwo" } };
        QTest::newRow("empty quoted") << QByteArray("\"\",x") << Lines { { "", "x" } };
        // Spaces and tabs around a field are trimmed, and the next row shows the same around
        // quotes.
        QTest::newRow("trimmed") << QByteArray("  a \t,\t b  \n") << Lines { { "a", "b" } };
        QTest::newRow("spaces around quotes") << QByteArray(" \"a,b\" , c") << Lines { { "a,b", "c" } };
        // Outside quotes a backslash escapes the separator or another backslash, and any other
        // backslash stays as text.
        QTest::newRow("escaped comma") << QByteArray("a\\,b,c") << Lines { { "a,b", "c" } };
        // Inside quotes a backslash has no escape meaning. The backslash before the doubled quote
        // stays, and the doubled quote still gives one quote.
        QTest::newRow("backslash in quotes is text")
            << QByteArray("\"C:\\dir\\\",\"say \\\"\"hi\"") << Lines { { "C:\\dir\\", "say \\\"hi" } };
        QTest::newRow("escaped backslash") << QByteArray("a\\\\b") << Lines { { "a\\b" } };
        QTest::newRow("other backslash kept") << QByteArray("C:\\temp,x") << Lines { { "C:\\temp", "x" } };
        // A quote that does not open a field is kept as text, not reported as an error.
        QTest::newRow("bare quote inside a field") << QByteArray("12\" ruler") << Lines { { "12\" ruler" } };
        // Input is decoded as UTF-8, so the two bytes become one character.
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9") << Lines { { QString("Caf") + QChar(0xE9) } };
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Lines, lines);
        // Default-constructed Options; the rows above show the behaviour they give.
        const CSVReader::Result result = CSVReader::read(bytes, {});
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, lines);
    }

    void options_data()
    {
        // Each row switches the three options for the same line, which options() passes directly.
        QTest::addColumn<bool>("escapes");
        QTest::addColumn<bool>("sanitize");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QStringList>("fields");
        const QByteArray line = " \"a\"\"b\" ,c\\,d ";
        // With everything on, trimming drops the outer spaces, sanitizing unwraps the quoted field
        // and its doubled quote, and the escaped comma joins c and d.
        QTest::newRow("all") << true << true << true << QStringList { "a\"b", "c,d" };
        // Without escapes the backslash is text, and the comma after it splits the field in two.
        QTest::newRow("no escapes") << false << true << true << QStringList { "a\"b", "c\\", "d" };
        // Without sanitizing, the quotes and the backslash stay as written, yet the escaped comma
        // still does not split.
        QTest::newRow("not sanitized") << true << false << true << QStringList { "\"a\"\"b\"", "c\\,d" };
        // Without trimming, the trailing space of the last field stays, while the quoted first
        // field is unaffected.
        QTest::newRow("not trimmed") << true << true << false << QStringList { "a\"b", "c,d " };
        // With everything off, all spaces, quotes and backslashes stay, and the comma after the
        // backslash splits.
        QTest::newRow("none") << false << false << false << QStringList { " \"a\"\"b\" ", "c\\", "d " };
    }
    void options()
    {
        QFETCH(bool, escapes);
        QFETCH(bool, sanitize);
        QFETCH(bool, trim);
        QFETCH(QStringList, fields);
        CSVReader::Options options;
        options.backslashEscapes = escapes;
        options.sanitize = sanitize;
        options.trim = trim;
        const CSVReader::Result result = CSVReader::read(" \"a\"\"b\" ,c\\,d ", options);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, Lines { fields });
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::newRow("quote not closed") << QByteArray("a,b\nc,\"d\ne\n") << 2;
        QTest::newRow("text after closing quote") << QByteArray("a\n\"b\"c,d\n") << 2;
        // The error is reported at the line holding the bad text after the quoted break, not the
        // line where the record began.
        QTest::newRow("after a quoted line break") << QByteArray("\"a\nb\" x\n") << 2;
        QTest::newRow("not UTF-8") << QByteArray("a\nb\nc\xFF\n") << 3;
    }
    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const CSVReader::Result result = CSVReader::read(bytes, {});
        QVERIFY(!result.ok());
        QCOMPARE(result.errorLine, line);
        // A failed read returns no lines at all, not even the lines before the error.
        QVERIFY(result.lines.isEmpty());
    }

    // As a spreadsheet program saves a sheet: a byte order mark, CRLF line ends,
    // quoted fields holding line breaks, no line end after the last line.
    void spreadsheetFile()
    {
        const CSVReader::Result result
            = CSVReader::readFile(QStringLiteral(STASHLY_TEST_DATA "/exchange/spreadsheet.csv"), {});
        QVERIFY2(result.ok(), qPrintable(result.error));
        // The price keeps its comma because it was quoted, and the CRLF inside the quoted note
        // comes back as LF.
        QCOMPARE(result.lines,
                 (Lines { { "Item", "Purchase Price", "Notes" },
                          { "Kettle", "$1,234.56", "first\nsecond" },
                          { QString("Caf") + QChar(0xE9) + " table", "12.50", "say \"hi\"" } }));
    }

    void unreadableFile()
    {
        // A path that cannot be opened must give a failed result with no lines.
        const CSVReader::Result result = CSVReader::readFile(QStringLiteral("/nonexistent/file.csv"), {});
        QVERIFY(!result.ok());
        QVERIFY(result.lines.isEmpty());
    }

    // A pipe is refused at once instead of being read until a writer that never comes closes it.
    void pipeIsRefused()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("items.csv");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        // The read runs on its own thread, so if it blocks on the pipe the test can still time out
        // instead of hanging.
        auto reading = std::async(std::launch::async, [&pipe] { return CSVReader::readFile(pipe, {}); });
        // Before failing, the pipe is opened for writing once. Closing it gives the blocked reader
        // end of file; without that, destroying the future from std::async would wait on the
        // blocked thread forever.
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            QFile writer(pipe); // lets the waiting reader see the end
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.close();
            QFAIL("reading a pipe waited for its writer");
        }
        const CSVReader::Result result = reading.get();
        QVERIFY(!result.ok());
        // The error must name the reason, not only report failure.
        QVERIFY2(result.error.contains("not a regular file"), qPrintable(result.error));
    }
};

// Runs the tests with a non-GUI application object. The moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCSVReader)
#include "tst_csvreader.moc"
