/*
 * Runs the stashly-cli photos commands against a Shotwell database and a Photos library, both made
 * by PhotoFixtures inside a temporary folder. initTestCase points Settings at a settings file in
 * that folder and writes the Shotwell fixture under XDG_DATA_HOME; that fixture is what `photos
 * sources` reports and what the commands read when no --source is given. Every test goes through
 * run, which hands m_library to runCliOn. The read tests then check that the library package and
 * the settings file are still absent afterwards.
 */
#include "CliTestSupport.h"
#include "exchange/PhotoFixtures.h"

#include "base/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli photos: sources, albums, pictures and add.
class TestPhotoCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;
    QString m_pictures;
    QString m_shotwell;

    // All commands name the same library path, which readCommandsOpenNoLibrary expects never to be
    // created by a read.
    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

private slots:
    void initTestCase()
    {
        Settings::setFilePath(m_dir.filePath("settings.ini"));
        m_library = m_dir.filePath("Test.stashlyd");
        m_pictures = m_dir.filePath("pictures");
        // shotwell returns the path of the picture database it wrote; the sources listing below
        // must print exactly that path.
        m_shotwell
            = PhotoFixtures::shotwell(qEnvironmentVariable("XDG_DATA_HOME") + "/shotwell/data/photo.db", m_pictures);
    }

    void readCommandsOpenNoLibrary()
    {
        // Read commands neither make the library nor write a setting.
        const QString photos = PhotoFixtures::photosLibrary(m_dir.filePath("P.photoslibrary"));
        QString out, err;
        QCOMPARE(run({ "photos", "sources" }, &out, &err), 0);
        QCOMPARE(out, "shotwell\t" + m_shotwell + "\n");
        QCOMPARE(run({ "photos", "albums" }, &out, &err), 0);
        // Only the first line of the Shotwell album listing is pinned: number, kind, picture count
        // and name, separated by tabs.
        QCOMPARE(out.split('\n').first(), QString("#1\tevent\t1\tSummer holiday"));
        QCOMPARE(run({ "photos", "albums", "--source", photos }, &out, &err), 0);
        // The Photos fixture holds two albums both named Holiday, so the listing tells them apart
        // only by their numbers #2 and #3.
        QCOMPARE(out,
                 QString("#1\tall\t2\tAll Photos\n#2\talbum\t1\tHoliday\n#3\talbum\t1\tHoliday\n"
                         "#4\talbum\t1\tTom's trip\n"));
        // Listing the Photos albums succeeds, yet stderr must name this relative path.
        QVERIFY(err.contains("../../../../etc/passwd"));
        QCOMPARE(run({ "photos", "pictures", "Family" }, &out, &err), 0);
        QCOMPARE(out, m_pictures + "/2023/07/14/IMG_0001.png\n" + m_pictures + "/2024/01/01/Scan 0003.png\n");
        QVERIFY(!QFileInfo::exists(m_library));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("settings.ini")));
    }

    void albumsAreNamedOrNumbered_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // A name shared by two albums is refused with status 1, and the message lists both numbers
        // so one can be chosen.
        QTest::newRow("two of that name")
            << "Holiday" << 1 << "2 albums are named \"Holiday\"; name one by its number: #2, #3";
        QTest::newRow("by number") << "#3" << 0 << "/Masters/2013/06/08/b.png";
        QTest::newRow("unknown") << "Nope" << 1 << "There is no album \"Nope\"";
        // #9 lies past the four numbered albums, so it gets the same not-found message as an
        // unknown name.
        QTest::newRow("number out of range") << "#9" << 1 << "There is no album \"#9\"";
    }

    void albumsAreNamedOrNumbered()
    {
        QFETCH(QString, album);
        QFETCH(int, status);
        QFETCH(QString, text);
        const QString photos = m_dir.filePath("N.photoslibrary");
        // The data rows share one test function, so the fixture is made on the first row and
        // reused by the rest.
        if (!QFileInfo::exists(photos))
            PhotoFixtures::photosLibrary(photos);
        QString out, err;
        QCOMPARE(run({ "photos", "pictures", album, "--source", photos }, &out, &err), status);
        // Successful rows look for the text on stdout and failing rows on stderr; both streams are
        // printed if the check fails.
        QVERIFY2((status == 0 ? out : err).contains(text), qPrintable(out + err));
    }

    void damagedSourceGivesAMessage()
    {
        QFile bad(m_dir.filePath("bad/photo.db"));
        QDir().mkpath(m_dir.filePath("bad"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The file starts with the 16-byte SQLite header followed by filler, so it looks like a
        // database but cannot be read as one; the error must name this file.
        bad.write(QByteArray("SQLite format 3\0", 16) + QByteArray(100, 'x'));
        bad.close();
        QString out, err;
        QCOMPARE(run({ "photos", "albums", "--source", m_dir.filePath("bad") }, &out, &err), 1);
        QVERIFY(out.isEmpty());
        QVERIFY2(err.contains(m_dir.filePath("bad/photo.db")), qPrintable(err));
        // A --source without a value and an unknown subcommand are usage errors, status 2, unlike
        // the status 1 for an unreadable source.
        QCOMPARE(run({ "photos", "albums", "--source" }, &out, &err), 2);
        QCOMPARE(run({ "photos", "rename" }, &out, &err), 2);
    }

    void addMakesARecordPerPicture()
    {
        QString out, err;
        // An unknown category is a usage error with status 2, and the message quotes the name that
        // was given.
        QCOMPARE(run({ "photos", "add", "Family", "--category", "Nope" }, &out, &err), 2);
        QVERIFY(err.contains("There is no category \"Nope\""));
        QCOMPARE(run({ "photos", "add", "Family", "--category", "Home Electronics" }, &out, &err), 0);
        // stdout holds one new record id per line; Family has the two pictures listed by `photos
        // pictures Family`, so two records are expected.
        const QStringList ids = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(ids.size(), 2);
        QCOMPARE(run({ "show", ids.at(1) }, &out, &err), 0);
        const QJsonObject record = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(record.value("category").toString(), QString("Home Electronics"));
        // The record's photo field keeps the picture's original path, and the picture is still in
        // place afterwards.
        QCOMPARE(record.value("photo").toString(), m_pictures + "/2024/01/01/Scan 0003.png");
        QVERIFY(QFileInfo::exists(m_pictures + "/2024/01/01/Scan 0003.png"));
    }
};

QTEST_MAIN(TestPhotoCli)
#include "tst_photocli.moc"
