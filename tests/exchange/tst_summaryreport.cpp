/*
 * Checks that PrintFromTemplate::reportHtml fills a report template with record values and totals,
 * escapes and cuts those values, and returns nothing for a template that lacks its blocks. It also
 * checks that writePdf lays the result out as a landscape PDF. Each test builds records in a
 * TestLibrary and renders them against m_template or the shipped template. It then reads the
 * output back, and rowsOf pulls out the rows that land in the body so comparisons can be exact. A
 * fixed locale and a fixed clock keep currency, dates and the today placeholder the same on every
 * machine.
 */
#include "navigation/NavigationTestSupport.h"

#include "exchange/PrintFromTemplate.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using NavigationTestSupport::TestLibrary;

// The summary report: the template filled with the records, escaped, and laid
// out as a PDF.
class TestSummaryReport : public QObject
{
    Q_OBJECT

    const QLocale m_us { QLocale::English, QLocale::UnitedStates };
    // Fixed so the today placeholder renders the same on every run; filledTemplate formats it with
    // m_us to get the text it expects.
    const QDateTime m_now { QDate(2024, 3, 15), QTime(9, 30) };

    // Every placeholder between bars, so the output can be read exactly.
    const QString m_template = QStringLiteral(
        "<p>%%dateToday%%</p><!-- headerDivTemplate ### BEGIN<h>%%purchTotal%%</h>headerDivTemplate ### END -->"
        "<!-- dataDivTemplate ### BEGIN[%%color%%|%%category%%|%%qty%%|%%item%%|%%manufacturer%%|%%model%%|"
        "%%purchDate%%|%%purchPrice%%|%%serialNumber%%|%%vendorName%%|%%replCost%%]\ndataDivTemplate ### END -->"
        "<t><!--###--></t>{%%purchTotal%%/%%replacementTotal%%} 100%% sure");

    // The rows the body holds, between the insertion marker's place and its end.
    QStringList rowsOf(const QString &html)
    {
        // In m_template the first <t> comes only after both block comments, so what follows it is
        // the body where rows are inserted at the marker.
        const qsizetype from = html.indexOf(QLatin1String("<t>"));
        // Takes the text between <t> and the next </t>, where 3 is the length of "<t>". In
        // noRecords this body is just "<h>$0.00</h>".
        const QString body = html.mid(from + 3, html.indexOf(QLatin1String("</t>"), from) - from - 3);
        // Each data row ends in a newline, so splitting leaves an empty last piece, which is
        // dropped. The header has no newline, so it joins the first row's string, as
        // filledTemplate expects.
        QStringList rows = body.split(QLatin1Char('\n'));
        rows.removeLast();
        return rows;
    }

    // The first record has every field, markup and ampersands to escape, and a placeholder as a
    // value that must stay literal. The other two have only a price or only a replacement cost, so
    // the totals come to 12.5 + 1000 = 1,012.50 and 20 + 5.25 = 25.25.
    QList<ManagedObject *> threeRecords(TestLibrary &lib)
    {
        return {
            lib.record({ { "category", "Kitchen" },
                         { "recordQty", 2 },
                         { "item", "<b>Pots</b> & Pans" },
                         { "manufacturer", "%%dateToday%%" },
                         { "model", "M1" },
                         { "purchaseDate", QDateTime(QDate(2020, 5, 4), QTime(12, 0)) },
                         { "purchasePrice", 12.5 },
                         { "serialNumber", "S<1>" },
                         { "vendorName", "A & B" },
                         { "replacementCost", 20.0 } }),
            lib.record({ { "item", "Lamp" }, { "purchasePrice", 1000.0 }, { "purchaseDate", QVariant() } }),
            lib.record({ { "item", "Chair" }, { "replacementCost", 5.25 }, { "purchaseDate", QVariant() } }),
        };
    }

private slots:
    void filledTemplate()
    {
        TestLibrary lib;
        const QList<ManagedObject *> records = threeRecords(lib);
        const std::optional<QString> html = PrintFromTemplate::reportHtml(m_template, records, m_us, m_now);
        QVERIFY(html);
        const QString today = m_us.toString(m_now, QLocale::ShortFormat);
        const QString date = m_us.toString(QDate(2020, 5, 4), QLocale::ShortFormat);
        // Row colors alternate ffffff, 9fd1df, ffffff. Missing values show as a single space, and
        // amounts use US currency. The manufacturer value %%dateToday%% stays as typed, so values
        // are not scanned again for placeholders.
        QCOMPARE(rowsOf(*html),
                 QStringList({
                     "<h>$1,012.50</h>[ffffff|Kitchen|2|&lt;b&gt;Pots&lt;/b&gt; &amp; Pans|%%dateToday%%|M1|" + date
                         + "|$12.50|S&lt;1&gt;|A &amp; B|$20.00]",
                     "[9fd1df| | |Lamp| | | |$1,000.00| | | ]",
                     "[ffffff| | |Chair| | | | | | |$5.25]",
                 }));
        // The whole-document placeholders, once the rows are in; text that is no placeholder stays.
        QVERIFY(html->startsWith("<p>" + today + "</p>"));
        // The 100%% after the totals is no placeholder and passes through unchanged.
        QVERIFY(html->endsWith(QStringLiteral("{$1,012.50/$25.25} 100%% sure")));
        // The blocks stay in the output as comments.
        QVERIFY(html->contains(QStringLiteral("<!-- dataDivTemplate ### BEGIN[%%color%%|")));
    }

    // A value of a megabyte is cut to a length a page holds, so that laying out the pages ends.
    void longValueIsCut()
    {
        TestLibrary lib;
        const QString item = QString(1000000, QLatin1Char('N'));
        const QList<ManagedObject *> records { lib.record({ { "item", item }, { "model", "<M>" } }) };
        const std::optional<QString> html = PrintFromTemplate::reportHtml(m_template, records, m_us, m_now);
        QVERIFY(html);
        const QStringList rows = rowsOf(*html);
        QCOMPARE(rows.size(), 1);
        // A million characters ends up as its first 500 followed by an ellipsis (U+2026), and the
        // model is still escaped after the cut.
        QVERIFY2(rows.first().contains("|" + item.left(500) + QChar(0x2026) + "| |&lt;M&gt;|"),
                 qPrintable(rows.first().left(80)));
        // The whole row stays under 1000 characters, so the cut value is the only long one.
        QVERIFY(rows.first().size() < 1000);
    }

    void noRecords()
    {
        // With no records the body gets only the header with a zero total, and both totals at the
        // end read $0.00.
        const std::optional<QString> html = PrintFromTemplate::reportHtml(m_template, {}, m_us, m_now);
        QVERIFY(html);
        QVERIFY(html->contains(QStringLiteral("<t><h>$0.00</h></t>")));
        QVERIFY(html->contains(QStringLiteral("{$0.00/$0.00}")));
    }

    // Templates reportHtml must refuse: an empty text, a header block with no row block, and a
    // header block that never reaches its END marker.
    void templateWithoutBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no row block") << "<!-- headerDivTemplate ### BEGIN x headerDivTemplate ### END --><!--###-->";
        QTest::newRow("header not closed") << "<!-- headerDivTemplate ### BEGIN x <!-- dataDivTemplate ### BEGIN y "
                                              "dataDivTemplate ### END -->";
    }
    void templateWithoutBlocks()
    {
        QFETCH(QString, text);
        // Refusal is an empty optional, not an empty string.
        QVERIFY(!PrintFromTemplate::reportHtml(text, {}, m_us, m_now));
    }

    // The shipped template as HTML and as a PDF that a PDF checker accepts.
    void shippedTemplate()
    {
        TestLibrary lib;
        const QString text = PrintFromTemplate::templateText();
        QVERIFY(text.contains(PrintFromTemplate::insertionMarker));
        QTemporaryDir dir;
        // Runs once with no records and once with three, so the header and the PDF are checked for
        // the empty case too.
        for (const QList<ManagedObject *> &records : { QList<ManagedObject *>(), threeRecords(lib) }) {
            const std::optional<QString> html = PrintFromTemplate::reportHtml(text, records, m_us, m_now);
            QVERIFY(html);
            // One row per record, and the header once, besides the blocks' own copies.
            QCOMPARE(html->count(QStringLiteral("<tr bgcolor=\"#")), records.size() + 1);
            QCOMPARE(html->count(QStringLiteral("<th>Item</th>")), 2);
            QCOMPARE(html->contains(QStringLiteral("&lt;b&gt;Pots&lt;/b&gt; &amp; Pans")), !records.isEmpty());
            QVERIFY(!html->contains(QStringLiteral("<b>Pots")));

            // The record count goes into the name, so the two runs write report0.pdf and
            // report3.pdf side by side.
            const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(records.size()));
            QString error;
            QVERIFY2(PrintFromTemplate::writePdf(pdf, *html, m_us, &error), qPrintable(error));
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.startsWith("%PDF-"));
            // Landscape Letter: wider than high.
            QVERIFY(bytes.contains("/MediaBox [0 0 792.000000 612.000000]"));
            // The qpdf check runs only where the tool is installed; without it the loop moves on
            // to the next record set.
            const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
            if (qpdf.isEmpty())
                continue;
            QProcess check;
            check.start(qpdf, { QStringLiteral("--check"), pdf });
            // Waits up to 30 seconds; on a nonzero exit qpdf's standard output becomes the failure
            // message.
            QVERIFY(check.waitForFinished(30000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }
        // A file that cannot be written: false and the reason.
        QString error;
        // The folder "missing" is never created, so the write must fail and the error must name
        // the path.
        QVERIFY(
            !PrintFromTemplate::writePdf(dir.filePath("missing/report.pdf"), QStringLiteral("<p>x</p>"), m_us, &error));
        QVERIFY(error.contains(dir.filePath("missing/report.pdf")));
    }

    void landscapePages()
    {
        // A US locale gives Letter and a German one gives A4. pageLayout turns the Letter size
        // into landscape pages with 75-point margins on every side.
        const QPageLayout layout = PrintFromTemplate::pageLayout(PrintFromTemplate::defaultPageSize(m_us));
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(layout.pageSize().id(), QPageSize::Letter);
        QCOMPARE(layout.margins(QPageLayout::Point), QMarginsF(75, 75, 75, 75));
        QCOMPARE(PrintFromTemplate::defaultPageSize(QLocale(QLocale::German, QLocale::Germany)).id(), QPageSize::A4);
    }
};

QTEST_MAIN(TestSummaryReport)
#include "tst_summaryreport.moc"
