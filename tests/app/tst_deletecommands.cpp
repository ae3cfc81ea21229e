/*
 * Runs the command-line tool against a fresh library package in a temporary folder to check that
 * deleting records removes them and their files. Before each test, init points the settings at the
 * temporary folder and wipes the package, so records made by add last only within one test. A
 * record counts as present when the files command succeeds for its id. Files on disk are checked
 * by their path under the package.
 */
#include "CliTestSupport.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli delete: records leave the store, their folders and thumbnails the package.
class TestDeleteCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;

    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }
    QString add(const QString &item)
    {
        QString out;
        // add prints the new record's id, which every later command here uses. A failed add stops
        // the whole run, since no later check could mean anything without that id.
        if (run({ "add", "item=" + item }, &out) != 0)
            qFatal("add failed");
        return out.trimmed();
    }
    QString inPackage(const QString &relative) const { return QDir(m_library).filePath(relative); }
    bool exists(const QString &id) const
    {
        QString out;
        // Only the exit status matters here; the listing itself is ignored.
        return runCliOn(m_library, { "files", id }, &out) == 0;
    }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        // Wiping the package keeps records and files from an earlier test out of this one.
        QDir(m_library).removeRecursively();
    }

    void deletesRecordsAndTheirFiles()
    {
        const QString radio = add("Radio");
        const QString lamp = add("Lamp");
        const QString kept = add("Chair");
        const QString receipt = m_dir.filePath("receipt.txt");
        QFile f(receipt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("paid");
        f.close();
        QCOMPARE(run({ "attach", radio, receipt }), 0);
        // The same receipt goes to radio and to kept, so the checks below show that deleting radio
        // removes only radio's copy and leaves the source file outside the package.
        QCOMPARE(run({ "attach", kept, receipt }), 0);
        QVERIFY(QFileInfo::exists(inPackage("Files/" + radio + "/receipt.txt")));
        // Lamp has no attachment, yet its thumbnail exists, so add alone puts it there.
        QVERIFY(QFileInfo::exists(inPackage("Thumbnails/" + lamp)));

        QString out, err;
        QCOMPARE(run({ "delete", radio, lamp }, &out, &err), 0);
        // Deleted ids come back one per line, in the order they were given.
        QCOMPARE(out, radio + "\n" + lamp + "\n");
        for (const QString &id : { radio, lamp }) {
            QVERIFY(!exists(id));
            QVERIFY(!QFileInfo::exists(inPackage("Files/" + id)));
            QVERIFY(!QFileInfo::exists(inPackage("Thumbnails/" + id)));
        }
        QVERIFY(exists(kept));
        QVERIFY(QFileInfo::exists(inPackage("Files/" + kept + "/receipt.txt")));
        QVERIFY(QFileInfo::exists(receipt));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // A call naming no record fails with 2. A well-formed call naming an unknown record fails
        // with 1.
        QTest::newRow("no record") << QStringList { "delete" } << 2 << "Usage";
        QTest::newRow("one unknown among known")
            << QStringList { "delete", "RECORD", "12345" } << 1 << "There is no record 12345";
    }

    // Nothing goes unless every record named exists.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        const QString radio = add("Radio");
        // The rows cannot know the id made here, so each RECORD in them is replaced by it.
        args.replaceInStrings("RECORD", radio);
        QString out, err;
        QCOMPARE(run(args, &out, &err), status);
        QVERIFY2(err.contains(says), qPrintable(err));
        QVERIFY(exists(radio));
        // The Files folder made along with radio must survive too, so the refusal deleted nothing
        // before it found 12345 unknown.
        QVERIFY(QFileInfo::exists(inPackage("Files/" + radio)));
    }
};

QTEST_GUILESS_MAIN(TestDeleteCommands)
#include "tst_deletecommands.moc"
