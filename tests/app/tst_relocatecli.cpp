/*
 * Tests stashly-cli relocate, which copies or moves the library named by Settings::DatabasePath
 * into a folder, or switches to another library or to the platform default. init gives each test a
 * new temporary folder, points XDG_DATA_HOME, XDG_CONFIG_HOME and the settings file inside it,
 * builds Old.stashlyd through the command line with one receipt file, and records that package as
 * the library in use. The tests run relocate through runCliCaptured and then check the settings,
 * the sidebar favourites, the files on disk and the library lock. The last test races a thread
 * running --move against an flock taken by hand on the library's lock file.
 */
#include "CliTestSupport.h"
#include "base/PlatformPaths.h"
#include "base/Settings.h"
#include "base/SidebarFavorites.h"
#include "core/DatabaseTools.h"
#include "core/LibraryLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

class TestRelocateCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_package;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A library made as the command line makes one, defaults included.
    QString makeLibrary(const QString &name)
    {
        const QString package = path(name);
        // location add makes the package with its defaults as a side effect; on failure an empty
        // string is returned, which init rejects.
        if (runCliOn(package, { QStringLiteral("location"), QStringLiteral("add"), QStringLiteral("Shed") }) != 0)
            return {};
        // A file in Files lets the tests check that relocation carries along more than the
        // database.
        QFile file(package + QStringLiteral("/Files/receipt.pdf"));
        file.open(QIODevice::WriteOnly);
        file.write("receipt");
        return package;
    }

    int relocate(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        // No library path is passed, unlike runCliOn, so relocate acts on the library named in the
        // settings that init wrote.
        return runCliCaptured(QStringList { QStringLiteral("relocate") } + args, out, err);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        Settings::setFilePath(path(QStringLiteral("settings.ini")));
        m_package = makeLibrary(QStringLiteral("Old.stashlyd"));
        QVERIFY(!m_package.isEmpty());
        Settings::setValue(Settings::DatabasePath, m_package);
    }

    // --copy (also the default) leaves the old library whole and unlocked;
    // --move removes it once the copy is in use. The inbox favourite follows.
    void copyOrMoveAndUseTheCopy_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("oldStays");
        QTest::newRow("default") << QStringList() << true;
        QTest::newRow("--copy") << QStringList { "--copy" } << true;
        QTest::newRow("--move") << QStringList { "--move" } << false;
    }

    void copyOrMoveAndUseTheCopy()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, oldStays);
        // A favourite inside the old package must be rewritten to point into the new one.
        SidebarFavorites::add(m_package + QStringLiteral("/StashInbox"));
        QString before, out, err;
        // info is taken before relocating so that the counts can be compared with those of the
        // copy.
        QCOMPARE(runCliCaptured({ QStringLiteral("info") }, &before), 0);
        QCOMPARE(relocate(QStringList { path(QStringLiteral("disk")) } + options, &out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The target is a folder; the library is placed inside it as "Stashly Library.stashlyd",
        // and the settings store the canonical path.
        const QString copy
            = QFileInfo(path(QStringLiteral("disk"))).canonicalFilePath() + QStringLiteral("/Stashly Library.stashlyd");
        QCOMPARE(Settings::text(Settings::DatabasePath), copy);
        QCOMPARE(SidebarFavorites::paths(), QStringList { copy + QStringLiteral("/StashInbox") });
        QVERIFY(QFile::exists(copy + QStringLiteral("/Files/receipt.pdf")));
        // The copy must not be left marked with an .inuse file.
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("/.inuse")));
        QCOMPARE(runCliCaptured({ QStringLiteral("info") }, &out), 0);
        // From the third line on, the info output must match the old library's; the first two
        // lines are left out of the comparison.
        QCOMPARE(out.section(QLatin1Char('\n'), 2), before.section(QLatin1Char('\n'), 2)); // the same counts
        QCOMPARE(QFileInfo::exists(m_package), oldStays);
        if (oldStays) {
            // A kept old library is left without its lock, so it can still be opened.
            QVERIFY(!DatabaseTools::isDatabaseLockedAtPath(m_package));
            QVERIFY(QFile::exists(m_package + QStringLiteral("/Files/receipt.pdf")));
        }
    }

    void switchToAnotherOrTheDefault()
    {
        const QString other = makeLibrary(QStringLiteral("Other.stashlyd"));
        // Naming an existing library switches to it without copying anything, and the settings
        // hold its canonical path.
        QCOMPARE(relocate({ other }), 0);
        QCOMPARE(Settings::text(Settings::DatabasePath), QFileInfo(other).canonicalFilePath());
        QCOMPARE(relocate({ QStringLiteral("--default") }), 0);
        // --default only records the platform default path; the package there does not exist yet.
        QCOMPARE(Settings::text(Settings::DatabasePath), PlatformPaths::defaultLibraryPath());
        QVERIFY(!QFileInfo::exists(PlatformPaths::defaultLibraryPath())); // made when next opened
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Wrong combinations of arguments are usage errors, status 2; refusals about the target
        // folder have status 1.
        QTest::newRow("no target") << QStringList() << 2 << "Usage";
        QTest::newRow("both options") << QStringList { "disk", "--copy", "--move" } << 2 << "Usage";
        QTest::newRow("default with a folder") << QStringList { "--default", "disk" } << 2 << "Usage";
        QTest::newRow("unknown option") << QStringList { "disk", "--fast" } << 2 << "Usage";
        QTest::newRow("inside the library") << QStringList { "Old.stashlyd/Files" } << 1 << "inside the library";
        // link is a symbolic link to Old.stashlyd/Files made in refusals, so a target that reaches
        // into the library through a link is refused like a direct one.
        QTest::newRow("link into the library") << QStringList { "link" } << 1 << "inside the library";
        // holder already contains "Stashly Library.stashlyd", the name a copy would be given
        // there.
        QTest::newRow("holds a library") << QStringList { "holder", "--copy" } << 1 << "already holds";
        QTest::newRow("a library copied into")
            << QStringList { "Other.stashlyd", "--copy" } << 1 << "is a library package";
        QTest::newRow("not a library to switch to") << QStringList { "Empty.stashlyd" } << 1 << "valid Stashly";
        QTest::newRow("the library in use") << QStringList { "Old.stashlyd" } << 1 << "the one in use";
    }

    // Refused with the reason; nothing is written, the settings keep the library.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(QFile::link(m_package + QStringLiteral("/Files"), path(QStringLiteral("link"))));
        QDir().mkpath(path(QStringLiteral("holder/Stashly Library.stashlyd")));
        QDir().mkpath(path(QStringLiteral("Other.stashlyd")));
        QDir().mkpath(path(QStringLiteral("Empty.stashlyd")));
        // Relative names are made absolute inside the temporary folder, while options are left as
        // they are.
        for (QString &arg : args)
            if (!arg.startsWith(QLatin1String("--")))
                arg = path(arg);
        // The top-level listing is taken after the fixtures are made, so any new entry, such as a
        // disk folder, would show up as a difference.
        const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QString err;
        QCOMPARE(relocate(args, nullptr, &err), status);
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(Settings::text(Settings::DatabasePath), m_package);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir(path(QStringLiteral("Other.stashlyd"))).isEmpty());
    }

    // While another program writes the library, it is neither copied nor left.
    void refusedWhileAnotherWriterHoldsTheLibrary()
    {
        // The test takes the writer lock as another program would; every form of relocate is then
        // refused with status 1, including switching away to another library or to the default.
        LibraryLock::Result held = LibraryLock::acquire(m_package);
        QCOMPARE(held.status, LibraryLock::Status::Acquired);
        const QString other = makeLibrary(QStringLiteral("Other.stashlyd"));
        for (const QStringList &args :
             { QStringList { path(QStringLiteral("disk")) }, QStringList { other }, QStringList { "--default" } }) {
            QString err;
            QCOMPARE(relocate(args, nullptr, &err), 1);
            QVERIFY2(err.contains(QStringLiteral("is being changed by")), qPrintable(err));
        }
        // No copy target is created while the lock is held.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("disk"))));
        QCOMPARE(Settings::text(Settings::DatabasePath), m_package);
    }

    // A program that waits to change the old library while --move runs gets
    // its lock only once the old library is gone, so nothing it saves there
    // can be removed after it was reported saved.
    void moveRemovesTheOldLibraryBeforeLettingAWaiterIn()
    {
        {
            QFile big(m_package + QStringLiteral("/Files/big.bin"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            // A 64 MiB file makes the move take long enough for the polling loop below to find the
            // lock taken.
            QVERIFY(big.write(QByteArray(64 << 20, 'x')) == 64 << 20);
        }
        const QString disk = path(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        const QByteArray lockFile = QFile::encodeName(QDir(m_package).filePath(LibraryLock::FileName));
        int status = -1;
        std::thread mover([&] { status = runCliCaptured({ "--wait", "30", "relocate", disk, "--move" }); });
        bool waited = false;
        bool oldStillThere = false;
        // Each pass opens the lock file and tries a non-blocking exclusive flock. If it succeeds,
        // nobody holds the lock: it is given back, and the loop ends if the old package is already
        // gone or otherwise sleeps 100 µs and tries again. If it fails, the mover holds the lock.
        // A failed open means the lock file has gone along with the package.
        for (int tries = 0; tries < 200000 && !waited; ++tries) {
            const int fd = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                break;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Not taken yet (or given back already).
                ::flock(fd, LOCK_UN);
                ::close(fd);
                if (!QFileInfo::exists(m_package))
                    break;
                QThread::usleep(100);
                continue;
            }
            ::flock(fd, LOCK_EX); // as a writer waits
            waited = true;
            oldStillThere = QFileInfo::exists(m_package);
            ::close(fd);
        }
        mover.join();
        QCOMPARE(status, 0);
        // If no pass ever found the lock held, the ordering was never tested, so the test fails
        // rather than passing quietly.
        QVERIFY2(waited, "the move ended before it could be waited for");
        QVERIFY(!oldStillThere);
        QVERIFY(QFileInfo::exists(disk + QStringLiteral("/Stashly Library.stashlyd/Files/big.bin")));
    }
};

QTEST_GUILESS_MAIN(TestRelocateCli)
#include "tst_relocatecli.moc"
