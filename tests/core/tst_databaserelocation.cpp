/*
 * Tests that moving a library package copies it into a chosen folder and switches the program to
 * the copy, and that it refuses bad targets, rejects invalid packages and cleans up after a
 * failure or a cancel. init gives each test a fresh temporary folder, points the XDG data and
 * config homes and the settings file into it, installs a scripted alert presenter and builds
 * "Old.stashlyd" with two Location records and four entries. The Host from host() answers the
 * folder dialog with m_chosen, reports m_package as the current package and records each switch in
 * m_switches instead of reopening anything, so tests check that list and the recorded alerts. The
 * failure tests swap in PackageCopy::FileOperations that fail on a chosen call. snapshot compares
 * whole folder trees before and after.
 */
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/SidebarFavorites.h"
#include "base/TBXRunAlertPanel.h"
#include "core/DatabaseRelocation.h"
#include "core/DatabaseTools.h"
#include "core/Library.h"
#include "core/LibraryLock.h"
#include "core/Stashly2_AppDelegate.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Step = PackageCopy::Step;

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are made first so nested paths such as Files/1000.5/receipt.pdf can be
    // written in one call. A failed open records a test failure and returns from this helper only.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every path below `root` with its content (folders as "/"), to compare trees.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // Hidden and System are included so dot-named entries and links show up. QFile follows a link
    // when reading, and a dangling link fails to open and maps to empty content.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Folders map to "/" so an empty folder and an empty file compare as different.
        tree.insert(QDir(root).relativeFilePath(path),
                    it.fileInfo().isDir() ? QByteArray("/") : (file.open(QIODevice::ReadOnly) ? file.readAll() : ""));
    }
    return tree;
}

// Opens the package read-only and counts Location objects. It returns -1 when the package cannot
// be opened, which never matches an expected count. For example, init's library gives 2, and after
// "Garage" is saved it gives 3.
int locationCount(const QString &package)
{
    QString error;
    auto library = Library::open({ package, Library::Access::Read, 0, {} }, &error);
    if (!library)
        return -1;
    return library->context().countForFetchRequest({ QStringLiteral("Location"), {}, {}, 0 });
}

} // namespace

class TestDatabaseRelocation : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records alerts instead of showing them. It is a member that outlives each test, so init
    // clears it.
    ScriptedAlertPresenter m_alerts;
    // Package the host reports as current. Tests reassign it to act as if the program were on
    // another package.
    QString m_package;
    // Each (from, to) pair passed to changeDataStoreLocation, in call order. An empty list means
    // the program stayed on its package.
    QList<QPair<QString, QString>> m_switches;
    // Folder that the host's chooser returns, set by each test before it starts the controller.
    QString m_chosen;

    // Resolves a name inside the per-test temporary folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A library with two record folders, a thumbnail and an inbox file.
    QString makeLibrary(const QString &name)
    {
        const QString package = path(name);
        QString error;
        // Opening with Change access is what creates the package. On failure the empty return
        // makes init's check fail.
        auto library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
        if (!library)
            return {};
        for (const char *place : { "Shed", "Attic" })
            library->context()
                .insertNewObject(QStringLiteral("Location"))
                ->setValue(QStringLiteral("locationName"), QString::fromUtf8(place));
        // Saved so that a later read-only open counts the two records.
        library->context().save(&error);
        // These four are the copy's entries: the two record folders, the thumbnail, then the inbox
        // file. The failure rows count copyEntry calls in that order.
        writeFile(package + QStringLiteral("/Files/1000.5/receipt.pdf"), "receipt");
        writeFile(package + QStringLiteral("/Files/2000.5/manual.txt"), "manual");
        writeFile(package + QStringLiteral("/Thumbnails/1000.5"), "jpeg");
        writeFile(package + QStringLiteral("/StashInbox/new.pdf"), "pdf");
        return package;
    }

    DatabaseRelocation::Host host()
    {
        // saveChanges always succeeds here. The test for a failed save replaces it.
        DatabaseRelocation::Host h;
        h.chooseFolder = [this](const QString &) { return m_chosen; };
        h.currentPackage = [this] { return m_package; };
        h.saveChanges = [](QString *) { return true; };
        h.changeDataStoreLocation = [this](const QString &from, const QString &to) { m_switches.append({ from, to }); };
        return h;
    }

    // Runs copyAndMove to the end of the copy.
    bool copyAndMove(DatabaseRelocation &relocation)
    {
        // The spy exists before the call so an early emission is not missed.
        QSignalSpy finished(&relocation, &DatabaseRelocation::copyFinished);
        relocation.copyAndMove();
        // A copy refused before it starts, or stopped by a failed save, never sets isCopying. The
        // controller's alert is then already recorded.
        if (!relocation.isCopying())
            return false;
        if (!finished.wait(10000))
            return false;
        // The first argument of copyFinished is the success flag. A ten-second timeout also counts
        // as failure.
        return finished.constFirst().constFirst().toBool();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The default package lives under XDG_DATA_HOME, so the reset tests expect
        // data/Stashly2/Stashly Library.stashlyd inside the temporary folder.
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        Settings::setFilePath(path(QStringLiteral("settings.ini")));
        m_alerts.clear();
        TBXRunAlertPanel::setPresenter(&m_alerts);
        m_switches.clear();
        // Every test starts with the current package on two records and four entries.
        m_package = makeLibrary(QStringLiteral("Old.stashlyd"));
        QVERIFY(!m_package.isEmpty());
    }

    // Detaches the presenter that init installed, so later alerts are not routed into this test's
    // recorder.
    void cleanup() { TBXRunAlertPanel::setPresenter(nullptr); }

    // The copy holds the saved state (the write-ahead log of the open store
    // included), every entry, an empty Temp and no lock files; the program
    // switches to it and the old package stays as it was.
    void copyAndMoveCopiesEverythingAndSwitches()
    {
        QString error;
        // The library stays open with Change access during the copy, so the third record saved
        // here must reach the copy from the open store.
        auto open = Library::open({ m_package, Library::Access::Change, 0, {} }, &error);
        QVERIFY2(open, qPrintable(error));
        open->context()
            .insertNewObject(QStringLiteral("Location"))
            ->setValue(QStringLiteral("locationName"), QStringLiteral("Garage"));
        QVERIFY(open->context().save(&error));
        // A link stays a link; a read-only file keeps its mode and date (owner,
        // group and others: the "user" flags say what we may do, as root anything).
        QVERIFY(QFile::link(QStringLiteral("manual.txt"), m_package + QStringLiteral("/Files/2000.5/link")));
        const QString manual = m_package + QStringLiteral("/Files/2000.5/manual.txt");
        const QDateTime bought(QDate(2019, 5, 4), QTime(10, 0), Qt::UTC);
        {
            // The date is set while the file can still be opened for writing, before it is made
            // read-only.
            QFile file(manual);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(bought, QFileDevice::FileModificationTime));
        }
        QVERIFY(QFile::setPermissions(manual, QFile::ReadOwner | QFile::ReadGroup));
        // Taken before the copy so the old package can be shown unchanged afterwards.
        auto before = snapshot(m_package);

        // This folder does not exist yet. The copy goes inside it under the fixed name "Stashly
        // Library.stashlyd", not under the old package's name.
        m_chosen = path(QStringLiteral("elsewhere/new"));
        DatabaseRelocation relocation(host());
        QVERIFY(copyAndMove(relocation));
        const QString copy = m_chosen + QStringLiteral("/Stashly Library.stashlyd");
        // Exactly one switch, from the old package to the copy.
        QCOMPARE(m_switches, (QList<QPair<QString, QString>> { { m_package, copy } }));
        QVERIFY(m_alerts.alerts().isEmpty());
        QCOMPARE(relocation.progressMaximum(), 5); // the store and four entries
        QCOMPARE(relocation.progressValue(), 5);
        // The held library is closed before the copy is opened and the old package is snapshotted
        // again.
        open.reset();

        // Three records: the two from init plus "Garage".
        QCOMPARE(locationCount(copy), 3);
        auto copied = snapshot(copy);
        // The store is checked through the record count, not by bytes. Any other store or lock
        // entry left in the copy would make the key list differ.
        copied.remove(Library::StoreFileName);
        QCOMPARE(copied.keys(),
                 (QStringList { "Files", "Files/1000.5", "Files/1000.5/receipt.pdf", "Files/2000.5",
                                "Files/2000.5/link", "Files/2000.5/manual.txt", "StashInbox", "StashInbox/new.pdf",
                                "Temp", "Thumbnails", "Thumbnails/1000.5" }));
        QCOMPARE(copied.value("Files/1000.5/receipt.pdf"), QByteArray("receipt"));
        // symLinkTarget gives an absolute path, so this shows the relative link now points inside
        // the copy.
        QCOMPARE(QFileInfo(copy + QStringLiteral("/Files/2000.5/link")).symLinkTarget(),
                 copy + QStringLiteral("/Files/2000.5/manual.txt"));
        const QFileInfo copiedManual(copy + QStringLiteral("/Files/2000.5/manual.txt"));
        // 0x7077 keeps the owner (0x7000), group (0x0070) and other (0x0007) bits and drops the
        // user bits. ReadOwner | ReadGroup is 0x4040.
        QCOMPARE(copiedManual.permissions() & 0x7077, QFile::ReadOwner | QFile::ReadGroup);
        QCOMPARE(copiedManual.lastModified().toUTC(), bought);
        auto after = snapshot(m_package);
        // Store files and ".inuse" entries are left out of both snapshots, so only the files the
        // copy must leave alone are compared byte for byte.
        for (auto *tree : { &after, &before })
            for (const QString &name : tree->keys())
                if (name.startsWith(Library::StoreFileName) || name.startsWith(QLatin1String(".inuse")))
                    tree->remove(name);
        QCOMPARE(after, before);
        // The old package still opens and holds all three records.
        QCOMPARE(locationCount(m_package), 3);
    }

    void copyFailureStopsAtItsStep_data()
    {
        // operation names the FileOperations member to break, failOnCall is which call of it
        // fails, step is the expected failedStep and logPrefix is the start of the expected log
        // line.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failOnCall");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("logPrefix");
        // makeFolder calls: 1 the package, 2 Files, 3 Thumbnails, 4 Temp, 5 StashInbox.
        QTest::newRow("package folder") << "makeFolder" << 1 << int(Step::CreatePackage)
                                        << "Stashly 2: create directory error on DB move";
        // copyStore fails on its first call.
        QTest::newRow("store") << "copyStore" << 1 << int(Step::CopyStore) << "Stashly 2: copy store failure";
        QTest::newRow("Files folder") << "makeFolder" << 2 << int(Step::CreateFiles)
                                      << "Stashly 2: create destination files folder failed";
        // copyEntry calls 1 and 2 are the two record folders, so call 2 fails on the second one.
        QTest::newRow("second record folder")
            << "copyEntry" << 2 << int(Step::CopyFiles) << "Stashly 2: copy files failure";
        QTest::newRow("Thumbnails folder") << "makeFolder" << 3 << int(Step::CreateThumbnails)
                                           << "Stashly 2: create destination thumbnails folder failed";
        // Call 3 is the thumbnail, after both record folders.
        QTest::newRow("thumbnail") << "copyEntry" << 3 << int(Step::CopyThumbnails) << "Stashly 2: copy files failure";
        // makeFolder call 4 is Temp, which has no row. Call 5 is StashInbox.
        QTest::newRow("inbox folder") << "makeFolder" << 5 << int(Step::CreateInbox)
                                      << "Stashly 2: create destination StashInbox folder failed";
        // Call 4 is the inbox file, the last entry.
        QTest::newRow("inbox file") << "copyEntry" << 4 << int(Step::CopyInbox) << "Stashly 2: copy files failure";
        // failOnCall is not used here. freeBytes is replaced to report too little space.
        QTest::newRow("no room") << "freeBytes" << 1 << int(Step::FreeSpace) << "Stashly 2: not enough space";
    }

    // A copy that fails part-way removes what it made, reports the failure,
    // and leaves the program on the old library, which stays usable.
    void copyFailureStopsAtItsStep()
    {
        QFETCH(QString, operation);
        QFETCH(int, failOnCall);
        QFETCH(int, step);
        QFETCH(QString, logPrefix);
        const auto before = snapshot(m_package);
        PackageCopy::FileOperations ops = PackageCopy::FileOperations::standard();
        // One counter is shared by whichever wrapper is installed. The second run resets it, so
        // the same call fails again.
        int calls = 0;
        // Wraps a three-argument operation (copyStore or copyEntry) and keeps the standard one by
        // value, so every call except the chosen one does the real work.
        const auto failing = [&](auto standard) {
            return [&calls, failOnCall, standard](const QString &a, const QString &b, QString *error) {
                // Only the exact numbered call fails. Calls after it pass through again.
                if (++calls == failOnCall) {
                    *error = QStringLiteral("No space left on device");
                    return false;
                }
                return standard(a, b, error);
            };
        };
        if (operation == QLatin1String("makeFolder")) {
            // makeFolder takes two arguments, so the generic wrapper does not fit it.
            ops.makeFolder = [&calls, failOnCall, standard = ops.makeFolder](const QString &p, QString *error) {
                if (++calls == failOnCall) {
                    *error = QStringLiteral("No space left on device");
                    return false;
                }
                return standard(p, error);
            };
        } else if (operation == QLatin1String("copyStore")) {
            ops.copyStore = failing(ops.copyStore);
        } else if (operation == QLatin1String("copyEntry")) {
            ops.copyEntry = failing(ops.copyEntry);
        } else {
            // Ten bytes is less than any package here needs.
            ops.freeBytes = [](const QString &) { return qint64(10); };
        }

        // Through the controller, with the favourite of the inbox on.
        SidebarFavorites::add(m_package + QStringLiteral("/StashInbox"));
        m_chosen = path(QStringLiteral("target"));
        // Made beforehand, so no parent folders have to be created for the package.
        QDir().mkpath(m_chosen);
        DatabaseRelocation relocation(host());
        // The operations must be set before copyAndMove starts the copy.
        relocation.setFileOperations(ops);
        // False either way, whether the copy was refused before starting (no room) or finished
        // with failure.
        QVERIFY(!copyAndMove(relocation));

        QVERIFY(m_switches.isEmpty());
        QVERIFY(!QFileInfo::exists(m_chosen + QStringLiteral("/Stashly Library.stashlyd")));
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Copy Failed"));
        QVERIFY(m_alerts.alerts().first().message.startsWith(QStringLiteral("The following error has occurred: ")));
        // On failure the inbox favourite still names the old package's inbox.
        QCOMPARE(SidebarFavorites::paths(), QStringList { m_package + QStringLiteral("/StashInbox") });
        QCOMPARE(snapshot(m_package), before);
        // The old package still has its two records from init.
        QCOMPARE(locationCount(m_package), 2);

        // The same through the plain copy: the step and the log line.
        calls = 0;
        // run() works synchronously with the same operations and returns the failed step and log
        // line directly.
        const PackageCopy::Result result
            = PackageCopy(m_package, m_chosen + QStringLiteral("/Stashly Library.stashlyd"), ops).run();
        QCOMPARE(int(result.failedStep), step);
        QVERIFY2(result.logLine.startsWith(logPrefix), qPrintable(result.logLine));
        QVERIFY(!QFileInfo::exists(m_chosen + QStringLiteral("/Stashly Library.stashlyd")));
        QString error;
        // The old package can still be opened for change, so the failed copy left no lock holding
        // it.
        QVERIFY(Library::open({ m_package, Library::Access::Change, 0, {} }, &error));
    }

    // Cancelling removes the copy without an alert, with the folders the
    // copy made to hold it.
    void cancelledCopyLeavesNothing()
    {
        // Two folder levels are missing, and both are made by the copy, so both must go on cancel.
        m_chosen = path(QStringLiteral("target/deeper"));
        DatabaseRelocation relocation(host());
        PackageCopy::FileOperations ops = PackageCopy::FileOperations::standard();
        // The cancel is requested from inside the copy while each entry still succeeds, so the
        // stop comes from the cancel and not from an error.
        ops.copyEntry = [&relocation, standard = ops.copyEntry](const QString &a, const QString &b, QString *e) {
            relocation.cancelCopy();
            return standard(a, b, e);
        };
        relocation.setFileOperations(ops);
        QVERIFY(!copyAndMove(relocation));
        QVERIFY(m_alerts.alerts().isEmpty());
        QVERIFY(m_switches.isEmpty());
        // Checking the top folder proves the parents the copy made were removed too.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("target"))));
    }

    void copyTargetRefusals_data()
    {
        // target is relative to the temporary folder, and reason is a substring expected in the
        // refusal text and in the alert.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("inside the library") << "Old.stashlyd/Files"
                                            << "inside the library in use";
        // A link whose real location is the library's Files folder is refused like the folder
        // itself.
        QTest::newRow("link into the library") << "link-to-files"
                                               << "inside the library in use";
        QTest::newRow("holds a library") << "holder"
                                         << "already holds";
        // The entry named like a package in link-holder is a link to a folder, and it still blocks
        // the target.
        QTest::newRow("holds a link named like one") << "link-holder"
                                                     << "already holds";
        // The test renames the library into the temporary folder under the copy's name, so the
        // copy would land on the library itself.
        QTest::newRow("the library's own folder") << "."
                                                  << "already in";
        QTest::newRow("a library itself") << "Other.stashlyd"
                                          << "is a library package";
        // A path that does not exist yet is still refused for its extension.
        QTest::newRow("a new folder named as a library") << "new/Missing.stashlyd"
                                                         << "is a library package";
        QTest::newRow("a file") << "plain.txt"
                                << "is a file";
        QTest::newRow("a dangling link") << "dangling"
                                         << "symbolic link to nothing";
    }

    // A copy target is refused before anything is written, and through the
    // controller with the "Copy Failed" alert.
    void copyTargetRefusals()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        // Every fixture is built for every row, so each row's target sits among the others.
        QVERIFY(QFile::link(m_package + QStringLiteral("/Files"), path(QStringLiteral("link-to-files"))));
        QDir().mkpath(path(QStringLiteral("holder/Stashly Library.stashlyd")));
        QDir().mkpath(path(QStringLiteral("link-holder")));
        QVERIFY(
            QFile::link(path(QStringLiteral("holder")), path(QStringLiteral("link-holder/Stashly Library.stashlyd"))));
        QDir().mkpath(path(QStringLiteral("Other.stashlyd")));
        writeFile(path(QStringLiteral("plain.txt")), "text");
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling"))));
        // The library named through the temporary folder's own path; the same
        // folder under a name ending in the copy's name for the "." row.
        QString current = m_package;
        // For this row the package the host reports must be the renamed one.
        if (target == QLatin1String(".")) {
            current = path(QStringLiteral("Stashly Library.stashlyd"));
            QVERIFY(QDir().rename(m_package, current));
        }
        // The whole temporary folder is snapshotted, fixtures included, to show a refusal writes
        // nothing.
        const auto before = snapshot(m_dir->path());
        QString why;
        // The static check runs first, without the controller, and fills why with the reason.
        QVERIFY(!DatabaseRelocation::copyTarget(current, path(target), &why));
        QVERIFY2(why.contains(reason), qPrintable(why));

        m_package = current;
        m_chosen = path(target);
        DatabaseRelocation relocation(host());
        // Called directly, because a refused target never starts a copy and the alert is already
        // recorded when the call returns.
        relocation.copyAndMove();
        QVERIFY(!relocation.isCopying());
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Copy Failed"));
        QVERIFY(m_alerts.alerts().first().message.contains(reason));
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    void chooseAnotherValidation_data()
    {
        QTest::addColumn<QString>("chosen");
        // invalid is the one text shared by every "not a library" refusal.
        QTest::addColumn<QString>("accepted"); // the package switched to; empty: refused
        QTest::addColumn<QString>("reason");
        const QString invalid = DatabaseRelocation::invalidPackageText();
        QTest::newRow("a library") << "Other.stashlyd"
                                   << "Other.stashlyd"
                                   << "";
        QTest::newRow("a link to a library") << "link.stashlyd"
                                             << "Other.stashlyd"
                                             << "";
        QTest::newRow("not a library") << "Empty.stashlyd"
                                       << "" << invalid;
        QTest::newRow("no Thumbnails") << "NoThumbs.stashlyd"
                                       << "" << invalid;
        QTest::newRow("wrong extension") << "Other"
                                         << "" << invalid;
        QTest::newRow("a file") << "plain.stashlyd"
                                << "" << invalid;
        QTest::newRow("a dangling link") << "dangling.stashlyd"
                                         << "" << invalid;
        QTest::newRow("the same folder") << "Old.stashlyd"
                                         << ""
                                         << "is the one in use";
        QTest::newRow("inside the library") << "Old.stashlyd/Files/Nested.stashlyd"
                                            << ""
                                            << "inside the library";
        QTest::newRow("a store that is not ours") << "Bad.stashlyd"
                                                  << ""
                                                  << "is not a Stashly library store";
        // A valid package refused because another writer holds its lock, which the test takes for
        // this row only.
        QTest::newRow("being changed") << "Other.stashlyd"
                                       << ""
                                       << "is being changed by";
    }

    void chooseAnotherValidation()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, accepted);
        QFETCH(QString, reason);
        const QString other = makeLibrary(QStringLiteral("Other.stashlyd"));
        // For the "wrong extension" row, Other stays renamed: a valid library under a name without
        // .stashlyd. Every other row gets it back.
        QVERIFY(QDir().rename(other, path(QStringLiteral("Other"))));
        if (chosen != QLatin1String("Other"))
            QVERIFY(QDir().rename(path(QStringLiteral("Other")), other));
        // For the link row the switch goes to Other.stashlyd, as the canonical path checked below
        // shows.
        QVERIFY(QFile::link(other, path(QStringLiteral("link.stashlyd"))));
        QDir().mkpath(path(QStringLiteral("Empty.stashlyd")));
        // NoThumbs has Files, StashInbox and sqldata but no Thumbnails.
        for (const char *folder : { "Files", "StashInbox" })
            QDir().mkpath(path(QStringLiteral("NoThumbs.stashlyd/")) + QLatin1String(folder));
        writeFile(path(QStringLiteral("NoThumbs.stashlyd/sqldata")), "x");
        writeFile(path(QStringLiteral("plain.stashlyd")), "x");
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling.stashlyd"))));
        QString error;
        // A real library nested inside the current package's Files, so this row fails for where it
        // is and not for its contents.
        QVERIFY(Library::open({ m_package + QStringLiteral("/Files/Nested.stashlyd"), Library::Access::Change, 0, {} },
                              &error));
        for (const char *folder : { "Files", "StashInbox", "Thumbnails" })
            QDir().mkpath(path(QStringLiteral("Bad.stashlyd/")) + QLatin1String(folder));
        // Bad has every folder but holds 4096 bytes of 'x' under sqldata.
        writeFile(path(QStringLiteral("Bad.stashlyd/sqldata")), QByteArray(4096, 'x'));
        // An inbox favourite of another package. Accepted rows expect it replaced by the new
        // package's inbox, and refused rows expect it untouched.
        SidebarFavorites::add(QStringLiteral("/elsewhere/StashInbox"));
        // Declared at test scope so the lock stays held while chooseAnother runs.
        LibraryLock::Result writer;
        if (QTest::currentDataTag() == QByteArray("being changed"))
            writer = LibraryLock::acquire(other);

        m_chosen = path(chosen);
        DatabaseRelocation relocation(host());
        relocation.chooseAnother();
        if (accepted.isEmpty()) {
            QVERIFY(m_switches.isEmpty());
            QCOMPARE(m_alerts.alerts().size(), 1);
            QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Operation Failed"));
            QVERIFY2(m_alerts.alerts().first().message.contains(reason), qPrintable(m_alerts.alerts().first().message));
            QCOMPARE(SidebarFavorites::paths(), QStringList { "/elsewhere/StashInbox" });
        } else {
            QVERIFY(m_alerts.alerts().isEmpty());
            // The expected target is canonical, so a link is resolved before the switch.
            const QString target = QFileInfo(path(accepted)).canonicalFilePath();
            QCOMPARE(m_switches, (QList<QPair<QString, QString>> { { m_package, target } }));
            // The favourite of another package's inbox now points at the new one.
            QCOMPARE(SidebarFavorites::paths(), QStringList { target + QStringLiteral("/StashInbox") });
        }
    }

    // Only the first inbox favourite moves, to the end of the list; the
    // others stay; without one, none is added.
    void switchesCarryTheInboxFavourite()
    {
        const QString inbox = m_package + QStringLiteral("/StashInbox");
        const QString first = QStringLiteral("/home/someone/Documents");
        // Start list: Documents, the current inbox, Music, another StashInbox. After reset:
        // Documents, Music, /old/place/StashInbox, then the default inbox.
        SidebarFavorites::add(first);
        SidebarFavorites::add(inbox);
        SidebarFavorites::add(QStringLiteral("/home/someone/Music"));
        SidebarFavorites::add(QStringLiteral("/old/place/StashInbox"));
        DatabaseRelocation relocation(host());
        relocation.resetToDefault();
        // Built from XDG_DATA_HOME, set in init.
        const QString defaultInbox = QDir(QDir(path(QStringLiteral("data"))).filePath(QStringLiteral("Stashly2")))
                                         .filePath(QStringLiteral("Stashly Library.stashlyd/StashInbox"));
        QCOMPARE(SidebarFavorites::paths(),
                 (QStringList { first, QStringLiteral("/home/someone/Music"), QStringLiteral("/old/place/StashInbox"),
                                defaultInbox }));

        // Removing the bookmarks file empties the favourites, so the second reset runs without an
        // inbox favourite.
        QFile::remove(SidebarFavorites::bookmarksPath());
        SidebarFavorites::add(first);
        relocation.resetToDefault();
        QCOMPARE(SidebarFavorites::paths(), QStringList { first });
    }

    // Reset switches to the default package, also when it is already in use
    // and when it does not exist yet.
    void resetToDefaultAlwaysSwitches()
    {
        // Under the XDG data home set in init.
        const QString defaultPath = path(QStringLiteral("data/Stashly2/Stashly Library.stashlyd"));
        DatabaseRelocation relocation(host());
        relocation.resetToDefault();
        // Acts as if the program were already on the default package. Reset still switches, from
        // the default to itself.
        m_package = defaultPath;
        relocation.resetToDefault();
        QCOMPARE(m_switches,
                 (QList<QPair<QString, QString>> { { path(QStringLiteral("Old.stashlyd")), defaultPath },
                                                   { defaultPath, defaultPath } }));
        // Neither reset creates the default package. The host only records the switch.
        QVERIFY(!QFileInfo::exists(defaultPath));
        QVERIFY(m_alerts.alerts().isEmpty());
    }

    // In the program: unsaved changes are saved into the copy first, then the
    // old package loses its lock file, the settings name the copy and the
    // program quits to come back on it.
    void inTheProgramTheCopyHoldsUnsavedChangesAndTheProgramRestarts()
    {
        // The delegate opens the package that settings name.
        Settings::setValue(Settings::DatabasePath, m_package);
        int quits = 0;
        Stashly2_AppDelegate delegate;
        // Only the quit callback is given, and it counts calls.
        delegate.setHost({ {}, {}, {}, [&quits] { ++quits; }, {} });
        QVERIFY(delegate.openLibrary(Library::Access::Change));
        // This lock file must be removed by the move.
        QVERIFY(DatabaseTools::lockDatabaseAtPath(m_package));
        // Left unsaved. It shows up in the copy only if the application host saves changes before
        // copying.
        delegate.managedObjectContext()
            ->insertNewObject(QStringLiteral("Location"))
            ->setValue(QStringLiteral("locationName"), QStringLiteral("Loft"));

        // The program's real callbacks are used, with only the folder chooser swapped so no dialog
        // opens.
        DatabaseRelocation::Host host = DatabaseRelocation::applicationHost();
        m_chosen = path(QStringLiteral("disk"));
        host.chooseFolder = [this](const QString &) { return m_chosen; };
        DatabaseRelocation relocation(host);
        QVERIFY(copyAndMove(relocation));
        const QString copy = m_chosen + QStringLiteral("/Stashly Library.stashlyd");
        QCOMPARE(Settings::text(Settings::DatabasePath), copy);
        QCOMPARE(quits, 1);
        QVERIFY(!DatabaseTools::isDatabaseLockedAtPath(m_package));
        // Two records from init plus the unsaved "Loft".
        QCOMPARE(locationCount(copy), 3);
    }

    // Changes not yet saved would land in the old library at quit: a copy
    // that cannot save them first does not start.
    void unsavedChangesThatCannotBeSavedStopTheCopy()
    {
        m_chosen = path(QStringLiteral("target"));
        DatabaseRelocation::Host h = host();
        // A save that fails must stop the move before any copying.
        h.saveChanges = [](QString *error) {
            *error = QStringLiteral("disk full");
            return false;
        };
        DatabaseRelocation relocation(h);
        // Called directly, since the copy never starts.
        relocation.copyAndMove();
        QVERIFY(!relocation.isCopying());
        QCOMPARE(m_alerts.alerts().size(), 1);
        // The alert is the fixed prefix followed by the save error, unchanged.
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("The following error has occurred: disk full"));
        // Not even the chosen folder is created.
        QVERIFY(!QFileInfo::exists(m_chosen));
    }
};

// Runs the tests without a GUI. The moc include follows because the Q_OBJECT class lives in this
// .cpp.
QTEST_GUILESS_MAIN(TestDatabaseRelocation)
#include "tst_databaserelocation.moc"
