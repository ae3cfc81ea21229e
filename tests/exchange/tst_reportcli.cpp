/*
 * Tests the CLI report command against one library that initTestCase fills with three records
 * through the same CLI. One item holds markup and an ampersand, so the HTML rows can be checked
 * for escaping. Each HTML run compares a SHA-256 digest of the library's sqldata file before and
 * after, which shows the report writes nothing to the store. The refused cases check exit
 * statuses: 2 with usage text for malformed arguments, and 1 with a message for an unknown
 * category or an output folder that does not exist.
 */
#include "app/CliTestSupport.h"

#include "base/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli report: the summary report of a row and search, as HTML or PDF,
// without touching the library.
class TestReportCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase; every run of the CLI targets it.
    QString m_library;

    int run(QStringList args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

    QByteArray storeDigest()
    {
        // If the store file cannot be opened, readAll returns nothing and the digest is that of
        // empty contents.
        QFile f(m_library + QStringLiteral("/sqldata"));
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void initTestCase()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        // The first item mixes tags and an ampersand, so its cell must come out escaped, as
        // html_data expects.
        const QList<QStringList> records = {
            { "--category", "Kitchen", "item=<b>Pots</b> & Pans", "purchasePrice=10" },
            { "--category", "Tools", "item=Drill", "purchasePrice=20" },
            { "--category", "Kitchen", "item=Toaster", "purchasePrice=5" },
        };
        for (const QStringList &r : records) {
            QString err;
            QVERIFY2(run(QStringList { "add" } + r, nullptr, &err) == 0, qPrintable(err));
        }
    }

    void html_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("all") << QStringList {}
                             << QStringList { "&lt;b&gt;Pots&lt;/b&gt; &amp; Pans", "Drill", "Toaster" };
        QTest::newRow("category") << QStringList { "--category", "Kitchen" }
                                  << QStringList { "&lt;b&gt;Pots&lt;/b&gt; &amp; Pans", "Toaster" };
        QTest::newRow("search") << QStringList { "--search", "drill" } << QStringList { "Drill" };
        QTest::newRow("nothing found") << QStringList { "--search", "zzz" } << QStringList {};
    }
    void html()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, items);
        const QByteArray before = storeDigest();
        const QString path = m_dir.filePath(QStringLiteral("report.html"));
        QString out, err;
        QVERIFY2(run(QStringList { "report", path } + args, &out, &err) == 0, qPrintable(err));
        QCOMPARE(out, path + '\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Each matching record gives one tinted row, plus one for the row block: all three records
        // give 4, and a search that finds nothing gives 1.
        QCOMPARE(html.count(QStringLiteral("<tr bgcolor=")), items.size() + 1); // and the row block's own
        for (const QString &item : items)
            QVERIFY2(html.contains("<td>" + item + "</td>"), qPrintable(item));
        // The raw markup must not appear anywhere, not even outside the cells that were checked.
        QVERIFY(!html.contains(QStringLiteral("<b>Pots")));
        QCOMPARE(storeDigest(), before);
    }

    void pdf()
    {
        const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
        QString out, err;
        QVERIFY2(run({ "report", path, "--category", "Kitchen" }, &out, &err) == 0, qPrintable(err));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the PDF header is checked here; the full structural check needs the external qpdf
        // tool and is skipped when it is absent.
        QVERIFY(file.read(5) == "%PDF-");
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed");
        QProcess check;
        check.start(qpdf, { QStringLiteral("--check"), path });
        // The check may take up to 30 seconds before it counts as hung.
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList {} << 2 << "Usage:";
        QTest::newRow("other kind of file") << QStringList { "out.txt" } << 2 << "Usage:";
        QTest::newRow("both rows") << QStringList { "out.html", "--category", "Kitchen", "--smart-folder", "X" } << 2
                                   << "Usage:";
        QTest::newRow("unknown option") << QStringList { "out.html", "--location", "Home" } << 2 << "Usage:";
        QTest::newRow("unknown category")
            << QStringList { "out.html", "--category", "Garden" } << 1 << "No category named \"Garden\"";
        QTest::newRow("folder missing") << QStringList { "missing/out.pdf" } << 1 << "could not be written";
    }
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The output name is put under the test folder, so missing/out.pdf names a folder that
        // does not exist there.
        if (!args.isEmpty())
            args[0] = m_dir.filePath(args[0]);
        QString err;
        QCOMPARE(run(QStringList { "report" } + args, nullptr, &err), status);
        QVERIFY2(err.contains(message), qPrintable(err));
    }
};

QTEST_MAIN(TestReportCli)
#include "tst_reportcli.moc"
