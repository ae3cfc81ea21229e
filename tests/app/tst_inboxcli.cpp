/*
 * Checks the inbox commands of the command-line tool: listing the package's StashInbox folder, and
 * filing an entry into an existing record or into a new record of a category. init wipes the
 * package and then adds one record and a Garden category. Helpers write inbox entries, read back
 * the files stored under a record's Files folder and show a record as JSON. Digests of the whole
 * package, or of its file folders alone, show that listing and every refusal leave things as they
 * were.
 */
#include "CliTestSupport.h"
#include "base/Settings.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli inbox list and inbox file.
class TestInboxCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;
    QString m_record;

    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }
    QString inbox(const QString &name = {}) const
    {
        return QDir(m_library).filePath(QStringLiteral("StashInbox/") + name);
    }
    static QString write(const QString &path, const QByteArray &data = "data")
    {
        // Makes any parent folder first, so entries inside subfolders such as box can be written
        // directly.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QStringList storedIn(const QString &record) const
    {
        // Sorted, so comparisons do not depend on the order in which the folder is listed.
        QStringList names = QDir(QDir(m_library).filePath("Files/" + record)).entryList(QDir::Files);
        names.sort();
        return names;
    }
    QJsonObject show(const QString &record)
    {
        QString out;
        if (run({ "show", record }, &out) != 0)
            return {};
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }
    // Of the whole package, or of its folders of files only (a command that
    // may change the library writes its lock files and store even when it refuses).
    QByteArray packageDigest(bool filesOnly = false) const
    {
        if (filesOnly)
            return folderDigest(QDir(m_library).filePath("Files"))
                + folderDigest(QDir(m_library).filePath("StashInbox"))
                + folderDigest(QDir(m_library).filePath("Thumbnails"));
        return folderDigest(m_library);
    }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        QDir(m_library).removeRecursively();
        QString out;
        QCOMPARE(run({ "add", "item=Radio" }, &out), 0);
        m_record = out.trimmed();
        QCOMPARE(run({ "category", "add", "Garden" }, &out), 0);
    }

    void listShowsEntriesAndWritesNothing()
    {
        write(inbox("scan10.pdf"), "12345");
        write(inbox("scan2.pdf"), "123");
        write(inbox(".DS_Store"));
        write(inbox("box/inner.txt"));
        QString out, err;
        const QByteArray before = packageDigest();
        QCOMPARE(run({ "inbox", "list" }, &out, &err), 0);
        // scan2 comes before scan10, so numbers within names sort by value. .DS_Store is left out,
        // the folder box shows - for its size, and the sizes are the bytes written, 3 and 5.
        QCOMPARE(out, QStringLiteral("box\tfolder\t-\nscan2.pdf\tfile\t3\nscan10.pdf\tfile\t5\n"));
        QCOMPARE(packageDigest(), before);
    }

    void fileIntoARecord()
    {
        const QString entry = write(inbox("receipt.pdf"), "paid");
        write(inbox("other.pdf"));
        QString out, err;
        QCOMPARE(run({ "inbox", "file", "receipt.pdf", "--record", m_record }, &out, &err), 0);
        QCOMPARE(out, QStringLiteral("receipt.pdf\n"));
        // Filing moves the entry: it leaves the inbox and becomes the only file in the record's
        // folder.
        QVERIFY(!QFileInfo::exists(entry));
        QCOMPARE(storedIn(m_record), QStringList { "receipt.pdf" });
        // A second one of the same name is numbered.
        write(inbox("receipt.pdf"), "paid again");
        QCOMPARE(run({ "inbox", "file", "receipt.pdf", "--record", m_record }, &out, &err), 0);
        // The record already holds receipt.pdf, so the second copy is stored as receipt-(1).pdf.
        QCOMPARE(out, QStringLiteral("receipt-(1).pdf\n"));
        QCOMPARE(run({ "inbox", "list" }, &out), 0);
        // other.pdf, the only entry never filed, remains with its default 4 bytes.
        QCOMPARE(out, QStringLiteral("other.pdf\tfile\t4\n"));
    }

    void fileIntoACategoryMakesARecord()
    {
        const QString entry = write(inbox("hose.txt"), "garden hose");
        QString out, err;
        // With --category a new record is made, and the output is its id.
        QCOMPARE(run({ "inbox", "file", "hose.txt", "--category", "Garden" }, &out, &err), 0);
        const QString made = out.trimmed();
        // The id must differ from init's record, so the file cannot have landed there.
        QVERIFY2(!made.isEmpty() && made != m_record, qPrintable(out + err));
        QCOMPARE(show(made).value("category").toString(), QStringLiteral("Garden"));
        QCOMPARE(storedIn(made), QStringList { "hose.txt" });
        QVERIFY(!QFileInfo::exists(entry));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("no action") << QStringList { "inbox" } << 2 << "Usage";
        QTest::newRow("no target") << QStringList { "inbox", "file", "keep.pdf" } << 2 << "Usage";
        QTest::newRow("bad option") << QStringList { "inbox", "file", "keep.pdf", "--to", "RECORD" } << 2 << "Usage";
        // Names that reach out of the inbox are refused with 2 before anything moves, whether the
        // target is a record or a category.
        QTest::newRow("out of the inbox")
            << QStringList { "inbox", "file", "../x", "--record", "RECORD" } << 2 << "holds a path separator";
        QTest::newRow("the store") << QStringList { "inbox", "file", "../sqldata", "--category", "Garden" } << 2
                                   << "holds a path separator";
        QTest::newRow("dot-dot") << QStringList { "inbox", "file", "..", "--record", "RECORD" } << 2
                                 << "names a folder";
        QTest::newRow("empty") << QStringList { "inbox", "file", "", "--record", "RECORD" } << 2 << "empty";
        QTest::newRow("case differs") << QStringList { "inbox", "file", "KEEP.PDF", "--record", "RECORD" } << 2
                                      << "did you mean \"keep.pdf\"";
        QTest::newRow("not there") << QStringList { "inbox", "file", "gone.pdf", "--record", "RECORD" } << 2
                                   << "There is no \"gone.pdf\" in the inbox";
        // This is the only row that expects 1: the name is fine and the record lookup fails. The
        // unknown category in the next row still gives 2.
        QTest::newRow("no record") << QStringList { "inbox", "file", "keep.pdf", "--record", "12.5" } << 1
                                   << "There is no record 12.5";
        QTest::newRow("no category") << QStringList { "inbox", "file", "keep.pdf", "--category", "Boats" } << 2
                                     << "There is no category \"Boats\"";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        write(inbox("keep.pdf"));
        // A file beside the package, which no refused call may touch.
        write(m_dir.filePath("x"), "not yours");
        args.replaceInStrings(QStringLiteral("RECORD"), m_record);
        // Taken after keep.pdf is written, so only the command's own changes would show.
        const QByteArray before = packageDigest(true);
        QString out, err;
        QCOMPARE(run(args, &out, &err), status);
        QVERIFY2(err.contains(says), qPrintable(err));
        QCOMPARE(packageDigest(true), before);
        QVERIFY(QFileInfo::exists(m_dir.filePath("x")));
    }
};

QTEST_GUILESS_MAIN(TestInboxCli)
#include "tst_inboxcli.moc"
