/*
 * Exercises backup and restore end to end: a small library is built through the command line,
 * archived by the backup writer and by the external zip tool, and restored, and its files are
 * compared by hash. Hostile, damaged or misplaced input must be refused with nothing left in the
 * target. The helpers hash folder trees, write files, make repeatable random bytes, run external
 * programs and build hand-made ZIP archives with libzip. All cases share one temporary directory
 * and the library made in initTestCase, and later cases restore the "ours.zip" written by
 * backupReadByUnzipAndRestored, so they rely on QTest running the slots in declaration order.
 */
#include "app/CliTestSupport.h"

#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Library.h"
#include "core/LibraryLock.h"
#include "exchange/BackupAndRestore.h"
#include "exchange/BackupArchive.h"
#include "exchange/BackupJobs.h"
#include "exchange/BackupManifest.h"
#include "exchange/RestoreArchive.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/SQLiteStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <zip.h>

using Failure = RestoreArchive::Failure;
// Registers Failure with the meta-type system so it can be a QTest data column, be fetched with
// QFETCH and be compared with QCOMPARE.
Q_DECLARE_METATYPE(RestoreArchive::Failure)

namespace {

// Every file below `folder` (relative path → SHA-256), links and lock files included.
QMap<QString, QByteArray> fingerprint(const QString &folder)
{
    // The key is the path relative to `folder`, so two trees in different places compare equal.
    // The value is a hex SHA-256 digest, or the word "folder" for anything that is not a regular
    // file or that cannot be opened.
    QMap<QString, QByteArray> sums;
    // Hidden and System bring in dot files such as the lock files and broken links, and
    // Subdirectories makes the walk recursive.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray sum = "folder";
        // isFile() follows links, so a link to a file is hashed by its target's contents, while a
        // folder keeps the "folder" marker.
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            sum = hash.result().toHex();
        }
        sums.insert(QDir(folder).relativeFilePath(path), sum);
    }
    return sums;
}

QStringList entries(const QString &folder)
{
    // Only the top level is listed, with no recursion, which is enough to prove a folder empty or
    // holding exactly one package.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are made first, so nested paths such as Files/1.5/photo.jpg can be written
    // into a fresh package. The result is true only if the open succeeds and every byte is
    // written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray noise(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The fixed seed makes the output the same for a given size on every call and every run, and
    // bytes this random barely shrink when compressed.
    QRandomGenerator gen(7);
    for (char &c : data)
        c = char(gen.bounded(256));
    return data;
}

int run(const QString &program, const QStringList &args, const QString &folder, QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    // Returns -1 when the program does not finish within 60 seconds or cannot be started, since
    // waitForFinished is then false.
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    // A crash also yields -1, so a 0 here means the tool exited normally and reported success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// One archive entry for a hand-made archive.
struct Entry
{
    // Path inside the archive. A folder's name ends in "/", as skeleton builds it.
    QString name;
    QByteArray data;
    mode_t type = S_IFREG; // S_IFDIR for a folder (data ignored), S_IFLNK for a link to `data`
};

bool makeZip(const QString &path, const QList<Entry> &list)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at `path`, so data rows that reuse one archive name
    // each start from an empty archive.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Entry &e : list) {
        zip_int64_t index;
        if (e.type == S_IFDIR) {
            index = zip_dir_add(zip, e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip copies the data at close; keep it alive until then.
            auto *copy = new QByteArray(e.data);
            zip_source_t *source = zip_source_buffer(zip, copy->constData(), zip_uint64_t(copy->size()), 0);
            // ZIP_FL_ENC_UTF_8 marks the entry name as UTF-8.
            index = zip_file_add(zip, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0)
            return false;
        // The Unix mode goes in the upper 16 bits of the external attributes: the type bits OR
        // 0644. For example, a file gets 0100644 shifted left 16. This is how readers tell a link
        // or folder from a plain file.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (e.type | 0644u) << 16);
    }
    // libzip writes the archive only at close, so a failure to write shows up here.
    return zip_close(zip) == 0;
}

// Builds progress whose free-space callback ignores the path and reports `bytes`, so space checks
// can be driven without a full disk.
ArchiveProgress withFreeSpace(qint64 bytes)
{
    ArchiveProgress progress;
    progress.freeSpace = [bytes](const QString &) { return bytes; };
    return progress;
}

} // namespace

// Backups are ZIP files that the ordinary tools read and that restore only into
// a sound library; anything hostile or damaged is refused with nothing left behind.
class TestBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of Home.stashlyd in the temporary directory, filled by initTestCase.
    QString m_library;
    // 300 KiB of repeatable noise, used as the photo and later searched for inside an archive.
    QByteArray m_photo = noise(300 * 1024);

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A fresh, empty folder for one case to restore into.
    QString target(const QString &name)
    {
        // Every case target lives under targets/, so a case can compare that folder's listing to
        // catch anything created beside its target.
        const QString folder = path(QStringLiteral("targets/") + name);
        // Removing first lets repeated data rows of one case start from an empty folder.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    // The package's own entries for a hand-made archive under `top`.
    QList<Entry> skeleton(const QString &top, const QStringList &folders = Library::folderNames())
    {
        QFile store(QDir(m_library).filePath(QStringLiteral("sqldata")));
        store.open(QIODevice::ReadOnly);
        // The top folder comes first and the library's real store comes at index 1; the "not a
        // store" row replaces entry 1 by position.
        QList<Entry> list { { top + "/", {}, S_IFDIR }, { top + "/sqldata", store.readAll() } };
        // Callers pass a shorter list to drop a required folder.
        for (const QString &f : folders)
            list.append({ top + "/" + f + "/", {}, S_IFDIR });
        return list;
    }

private slots:
    void initTestCase()
    {
        // Settings are redirected to a file in the temporary directory before any command runs,
        // because later cases read and set the default library path there.
        Settings::setFilePath(path(QStringLiteral("settings.ini")));
        m_library = path(QStringLiteral("Home.stashlyd"));
        // Three records are added through the command line; this is why restores of this library
        // expect three records.
        for (const char *item : { "kettle", "drill", "camera" }) {
            QString err;
            QVERIFY2(runCliOn(m_library, { "add", "--category", "Tools", QString("item=") + item }, nullptr, &err) == 0,
                     qPrintable(err));
        }
        // These files give the package content beyond the store, and their hashes are compared
        // after a restore.
        QVERIFY(writeFile(QDir(m_library).filePath("Files/1.5/photo.jpg"), m_photo));
        QVERIFY(writeFile(QDir(m_library).filePath("Files/1.5/notes.txt"), QByteArray("receipt\n").repeated(500)));
        QVERIFY(writeFile(QDir(m_library).filePath("Thumbnails/1.5"), noise(5000)));
    }

    // Ours opens with unzip, restores whole, and the library is left as it was.
    void backupReadByUnzipAndRestored()
    {
        // The hashes taken before the backup prove that backing up changes nothing in the library,
        // even with a writer's lock held.
        const QMap<QString, QByteArray> before = fingerprint(m_library);
        const QString zipPath = path(QStringLiteral("ours.zip"));
        QString out, err;
        {
            // A writer at work elsewhere neither stops the backup nor is stopped by it.
            const LibraryLock::Result writer = LibraryLock::acquire(m_library);
            // The lock is held only within this block and is released at its closing brace, after
            // the backup command has run.
            QCOMPARE(writer.status, LibraryLock::Status::Acquired);
            QCOMPARE(runCliOn(m_library, { "backup", zipPath }, &out, &err), 0);
        }
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(fingerprint(m_library), before);
        QVERIFY(!QFile::exists(path(QStringLiteral("Home.zip")))); // the temporary archive

        QByteArray listing;
        // "-tq" tests every entry's checksum quietly, and "-Z1" lists one entry name per line.
        QCOMPARE(run("unzip", { "-tq", zipPath }, m_dir.path()), 0);
        QCOMPARE(run("unzip", { "-Z1", zipPath }, m_dir.path(), &listing), 0);
        const QStringList names = QString::fromUtf8(listing).split('\n', Qt::SkipEmptyParts);
        QVERIFY(names.contains("Home.stashlyd/Files/1.5/photo.jpg"));
        // The library's in-use and lock files must not travel with the backup.
        QVERIFY(!names.contains("Home.stashlyd/.inuse") && !names.contains("Home.stashlyd/.inuse.lock"));
        // Every entry lies under the package folder, except the manifest at the top level.
        for (const QString &name : names)
            QVERIFY2(name.startsWith("Home.stashlyd/") || name == BackupManifest::FileName, qPrintable(name));

        QCOMPARE(runCliCaptured({ "verify-backup", zipPath }, &out, &err), 0);
        const QString into = target("ours");
        const RestoreArchive::Result restored = RestoreArchive::expand(zipPath, into);
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        QVERIFY(restored.hasManifest);
        // Three records, as added in initTestCase.
        QCOMPARE(restored.records, 3);
        // The restored package takes its name from the archive's top folder.
        QCOMPARE(restored.packagePath, QDir(into).filePath("Home.stashlyd"));
        const QMap<QString, QByteArray> after = fingerprint(restored.packagePath);
        // Only the three added files are compared by hash.
        for (const char *file : { "Files/1.5/photo.jpg", "Files/1.5/notes.txt", "Thumbnails/1.5" })
            QCOMPARE(after.value(file), before.value(file));
        // Nothing besides the package is left in the target.
        QCOMPARE(entries(into), QStringList { "Home.stashlyd" });

        // A second restore beside the first gets a name of its own.
        const RestoreArchive::Result again = RestoreArchive::expand(zipPath, into);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(again.packagePath, QDir(into).filePath("Home 2.stashlyd"));
    }

    void restoresArchiveMadeByZip()
    {
        const QString zipPath = path(QStringLiteral("byzip.zip"));
        // Run from the temporary directory so entry names start with "Home.stashlyd/". The archive
        // has no manifest, yet the restore must still succeed.
        QCOMPARE(run("zip", { "-qr", zipPath, "Home.stashlyd" }, m_dir.path()), 0);
        const QString into = target("byzip");
        const RestoreArchive::Result restored = RestoreArchive::expand(zipPath, into);
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        QVERIFY(!restored.hasManifest);
        QCOMPARE(restored.records, 3);
        // zip copies whatever is in the folder, so the restore itself must keep the lock file out
        // of the restored package.
        QVERIFY(!QFileInfo::exists(QDir(restored.packagePath).filePath(".inuse.lock")));
        QCOMPARE(fingerprint(restored.packagePath).value("Files/1.5/photo.jpg"),
                 fingerprint(m_library).value("Files/1.5/photo.jpg"));
    }

    void refusesArchivesThatAreNoSoundLibrary_data()
    {
        QTest::addColumn<QList<Entry>>("extra");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("top");
        QTest::addColumn<qint64>("freeSpace");
        QTest::addColumn<Failure>("failure");
        const QStringList all = Library::folderNames();
        // 1 TiB, so space never decides these rows except where intended.
        const qint64 plenty = qint64(1) << 40;
        // The absolute-path row uses this as an entry name and the link row as a link target; the
        // case then checks that nothing appears there.
        const QString evil = path("targets/evil");
        // "../" would climb out of the package into the targets folder.
        QTest::newRow("parent folder") << QList<Entry> { { "Pkg.stashlyd/../evil", "x" } } << all << "Pkg.stashlyd"
                                       << plenty << Failure::Unsafe;
        QTest::newRow("absolute path") << QList<Entry> { { evil, "x" } } << all << "Pkg.stashlyd" << plenty
                                       << Failure::Unsafe;
        QTest::newRow("symbolic link") << QList<Entry> { { "Pkg.stashlyd/Files/link", evil.toUtf8(), S_IFLNK } } << all
                                       << "Pkg.stashlyd" << plenty << Failure::Unsafe;
        // 4 MiB of zeros (4 << 20) against 2 MiB (2 << 20) reported free.
        QTest::newRow("bigger than the free space")
            << QList<Entry> { { "Pkg.stashlyd/Files/big", QByteArray(4 << 20, '\0') } } << all << "Pkg.stashlyd"
            << qint64(2 << 20) << Failure::NotEnoughSpace;
        // The folder list leaves out Thumbnails, so the package lacks a required folder.
        QTest::newRow("no Thumbnails") << QList<Entry> { { "Pkg.stashlyd/Files/a.txt", "a" } }
                                       << QStringList { "Files", "StashInbox", "Temp" } << "Pkg.stashlyd" << plenty
                                       << Failure::NotALibrary;
        // The top folder lacks the package suffix.
        QTest::newRow("not a package name") << QList<Entry> {} << all << "Pkg.backup" << plenty << Failure::NotALibrary;
        // A second top-level folder beside the package.
        QTest::newRow("two folders") << QList<Entry> { { "Other/a.txt", "a" } } << all << "Pkg.stashlyd" << plenty
                                     << Failure::NotALibrary;
        // Has no extra entries; the case body replaces the store with the SQLite header text
        // padded to 4096 zero bytes, so the package is well formed but its store is not.
        QTest::newRow("not a store") << QList<Entry> {} << all << "Pkg.stashlyd" << plenty << Failure::Damaged;
    }
    void refusesArchivesThatAreNoSoundLibrary()
    {
        QFETCH(QList<Entry>, extra);
        QFETCH(QStringList, folders);
        QFETCH(QString, top);
        QFETCH(qint64, freeSpace);
        QFETCH(Failure, failure);
        QList<Entry> list = skeleton(top, folders);
        // Chosen by data tag because the change is to an existing skeleton entry rather than an
        // added one.
        if (QByteArray(QTest::currentDataTag()) == "not a store")
            list[1].data = QByteArray("SQLite format 3").leftJustified(4096, '\0');
        const QString zipPath = path("hostile.zip");
        QVERIFY(makeZip(zipPath, list + extra));
        const QString into = target("hostile");
        // Listing of targets/ taken before the restore, so a stray file or link made beside the
        // target shows up as a difference.
        const QStringList outside = entries(path("targets"));

        // The free space reported is the row's value, not the real disc's.
        const RestoreArchive::Result result = RestoreArchive::expand(zipPath, into, withFreeSpace(freeSpace));
        QCOMPARE(result.failure, failure);
        QVERIFY(!result.error.isEmpty());
        // A refusal leaves the target empty.
        QVERIFY2(entries(into).isEmpty(), qPrintable(entries(into).join(", ")));
        QCOMPARE(entries(path("targets")), outside);
        // exists() follows links and is false for a dangling one, so isSymLink is checked as well.
        QVERIFY(!QFileInfo::exists(path("targets/evil")) && !QFileInfo(path("targets/evil")).isSymLink());
        // The window's alert for it.
        const auto [title, text] = BackupJobs::restoreAlert(result);
        // NotALibrary has its own title, and every other failure in these rows gets "Restore
        // Failed".
        QCOMPARE(title, failure == Failure::NotALibrary ? QString("Operation Failed") : QString("Restore Failed"));
        QVERIFY(!text.isEmpty());
    }

    // Whatever stands at the archive's name is answered at once and by what it is.
    void verifyNamesWhatIsNoArchive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("folder") << "folder"
                                << "is not a ZIP archive: it is a folder.";
        QTest::newRow("pipe") << "pipe"
                              << "is not a ZIP archive: it is no regular file.";
        QTest::newRow("broken link") << "link"
                                     << "is not a ZIP archive: it is a broken link.";
        // An empty file and random bytes get the same wording.
        QTest::newRow("empty file") << "empty"
                                    << "is not a readable ZIP archive";
        QTest::newRow("noise") << "noise"
                               << "is not a readable ZIP archive";
    }
    void verifyNamesWhatIsNoArchive()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString at = path("odd-" + kind + ".zip");
        if (kind == "folder")
            QVERIFY(QDir().mkpath(at));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        else if (kind == "link")
            QVERIFY(QFile::link(path("nowhere.zip"), at));
        else
            QVERIFY(writeFile(at, kind == "noise" ? noise(5000) : QByteArray()));
        // verify checks without expanding. Every kind comes back as Damaged, and its message
        // starts with the path, a space and the row's phrase.
        const RestoreArchive::Result result = RestoreArchive::verify(at);
        QCOMPARE(result.failure, Failure::Damaged);
        QVERIFY2(result.error.startsWith(at + " " + says), qPrintable(result.error));
    }

    // A byte flipped in the archive, or a file swapped with its ZIP checksum
    // made to match: the table of contents tells.
    void refusesDamagedBackup_data()
    {
        QTest::addColumn<bool>("swap");
        QTest::newRow("flipped byte") << false;
        QTest::newRow("file swapped") << true;
    }
    void refusesDamagedBackup()
    {
        QFETCH(bool, swap);
        const QString zipPath = path("damaged.zip");
        // Removed so each row starts from a fresh archive.
        QFile::remove(zipPath);
        QVERIFY(BackupArchive::write(m_library, zipPath).ok);
        if (swap) {
            // Flags of 0 open the existing archive for change.
            zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), 0, nullptr);
            QVERIFY(zip);
            // Static, so the buffer is still alive when zip_close reads it.
            static const QByteArray other = noise(1000);
            zip_source_t *source = zip_source_buffer(zip, other.constData(), zip_uint64_t(other.size()), 0);
            // ZIP_FL_OVERWRITE replaces the photo's entry, and libzip writes a CRC that matches
            // the new data, so only the manifest's own record can catch the swap.
            QVERIFY(zip_file_add(zip, "Home.stashlyd/Files/1.5/photo.jpg", source, ZIP_FL_OVERWRITE) >= 0);
            QCOMPARE(zip_close(zip), 0);
        } else {
            // The photo is stored as it is: find its bytes and change one.
            QFile file(zipPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // The 64 bytes at offset 1000 of the photo locate its stored data; the index must be
            // past 0 because headers come before it.
            const qsizetype at = bytes.indexOf(m_photo.mid(1000, 64));
            QVERIFY(at > 0);
            // XOR with 0x01 flips the lowest bit of one byte.
            bytes[at] = char(bytes[at] ^ 0x01);
            file.seek(0);
            // The same number of bytes is written back at offset 0, so the file keeps its length.
            file.write(bytes);
        }
        const QString into = target("damaged");
        const RestoreArchive::Result result = RestoreArchive::expand(zipPath, into);
        QCOMPARE(result.failure, Failure::Damaged);
        // The error names the damaged file.
        QVERIFY2(result.error.contains("photo.jpg"), qPrintable(result.error));
        QVERIFY(entries(into).isEmpty());
        QCOMPARE(RestoreArchive::verify(zipPath).failure, Failure::Damaged);
        QString out, err;
        // The command line reports the damage with exit code 1.
        QCOMPARE(runCliCaptured({ "verify-backup", zipPath }, &out, &err), 1);
    }

    // Saved records still in the write-ahead log go with the backup; one
    // taken in the middle of a save holds the state before it, whole.
    void backupWhileSaving()
    {
        const QString work = path("saving.stashlyd");
        QVERIFY(QDir().mkpath(work));
        // Copying "/." brings hidden files as well, so the shared library stays untouched while
        // this copy is changed.
        QVERIFY(run("cp", { "-a", m_library + "/.", work }, m_dir.path()) == 0);
        QString why;
        std::unique_ptr<Library> library = Library::open({ work, Library::Access::Change, 0, {} }, &why);
        QVERIFY2(library, qPrintable(why));
        ManagedObjectContext &context = library->context();
        context.insertNewObject("Record")->setValue("item", "saved");
        QVERIFY2(context.save(&why), qPrintable(why));
        // After this save the record is still in the write-ahead log, so the backup has to take
        // the log's contents to count it.
        QVERIFY(QFileInfo(work + "/sqldata-wal").size() > 0);

        const QString zipPath = path("saving.zip");
        BackupArchive::Result during;
        // The hook runs the backup inside the next save, just before it commits.
        SQLiteStore::setBeforeCommitHook([&] { during = BackupArchive::write(work, zipPath); });
        context.insertNewObject("Record")->setValue("item", "in flight");
        const bool saved = context.save(&why);
        // Cleared at once, so later saves do not start a backup.
        SQLiteStore::setBeforeCommitHook({});
        QVERIFY2(saved, qPrintable(why));
        QVERIFY2(during.ok, qPrintable(during.error));
        // 3 from initTestCase plus "saved" makes 4; "in flight" is not yet committed and is
        // absent.
        QCOMPARE(during.records, 4);

        const RestoreArchive::Result restored = RestoreArchive::expand(zipPath, target("saving"));
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        QCOMPARE(restored.records, 4);
    }

    void cancelledBackupLeavesNothing()
    {
        const QString zipPath = path("cancelled.zip");
        ArchiveProgress progress;
        // Reports a cancel at the first check, before any archive is finished.
        progress.cancelled = [] { return true; };
        const BackupJobs::BackupResult result = BackupJobs::backup(m_library, zipPath, progress);
        QCOMPARE(result.failure, BackupJobs::BackupFailure::Cancelled);
        QVERIFY(!QFileInfo::exists(zipPath));
        QVERIFY(!QFileInfo::exists(path("Home.zip")));
        // Nothing named like a temporary file or archive is left beside the library.
        QStringList left = entries(m_dir.path()).filter(".stashly-");
        left += entries(m_dir.path()).filter("Home.zip");
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }

    // A file of the temporary archive's name beside the library is the user's
    // own: a backup neither overwrites it nor removes it.
    void backupKeepsAFileWhereItsTemporaryArchiveGoes()
    {
        const QString own = path("Home.zip");
        QVERIFY(writeFile(own, QByteArray("an earlier backup kept here")));
        const QString zipPath = path("beside.zip");
        const BackupJobs::BackupResult result = BackupJobs::backup(m_library, zipPath, ArchiveProgress());
        QVERIFY(result.ok());
        QCOMPARE(run("unzip", { "-tq", zipPath }, m_dir.path()), 0);
        QFile kept(own);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an earlier backup kept here"));
        kept.close();
        // The backup did not fall back to a numbered name and leave it behind either.
        QVERIFY(!QFileInfo::exists(path("Home 2.zip")));
        QVERIFY(QFile::remove(own));
        QFile::remove(zipPath);
    }

    // Two backups of one library at once, each to its own file: they do not
    // share the temporary archive beside the library.
    void twoBackupsAtOnce()
    {
        // Both pick their temporary archive before either has written it, and
        // both have written it before either moves it on.
        std::atomic<int> arrived[2] = { 0, 0 };
        // Each phase has its own counter: Compressing uses slot 0 and any other phase slot 1. Each
        // thread counts itself, then waits until the other arrives or 20 seconds pass, so both
        // threads reach each phase before either goes on.
        const auto meet = [&arrived](BackupJobs::BackupPhase phase) {
            std::atomic<int> &count = arrived[phase == BackupJobs::BackupPhase::Compressing ? 0 : 1];
            ++count;
            QDeadlineTimer deadline(20000);
            while (count < 2 && !deadline.hasExpired())
                QThread::msleep(1);
        };
        BackupJobs::BackupResult results[2];
        const QString zips[2] = { path("first.zip"), path("second.zip") };
        // The second backup runs on its own thread and writes only results[1], which is read after
        // join.
        std::thread other([&] { results[1] = BackupJobs::backup(m_library, zips[1], ArchiveProgress(), meet); });
        results[0] = BackupJobs::backup(m_library, zips[0], ArchiveProgress(), meet);
        other.join();
        for (int n = 0; n < 2; ++n) {
            QVERIFY2(results[n].ok(), qPrintable(BackupJobs::backupAlertText(results[n])));
            QVERIFY(RestoreArchive::verify(zips[n]).ok());
            QFile::remove(zips[n]);
        }
        // Neither temporary name survives, so each backup cleaned up its own.
        QVERIFY(!QFileInfo::exists(path("Home.zip")) && !QFileInfo::exists(path("Home 2.zip")));
    }

    // A backup cancelled while it writes straight to its destination leaves
    // the earlier archive there as it was.
    void cancelledBackupKeepsTheEarlierArchive()
    {
        const QString earlier = path("Home.zip"); // the temporary archive's own name: written directly
        QVERIFY(writeFile(earlier, QByteArray("the earlier backup")));
        ArchiveProgress progress;
        progress.cancelled = [] { return true; };
        // The destination is the temporary archive's own name, so the backup writes there
        // directly.
        const BackupJobs::BackupResult result = BackupJobs::backup(m_library, earlier, progress);
        QCOMPARE(result.failure, BackupJobs::BackupFailure::Cancelled);
        QFile kept(earlier);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the earlier backup"));
        kept.close();
        QVERIFY(QFile::remove(earlier));
    }

    void backupChecksTheDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<qint64>("freeSpace");
        QTest::addColumn<QString>("alert");
        // Zero free space stands for a disc that cannot take the archive.
        QTest::newRow("read-only disc") << "disc.zip" << qint64(0)
                                        << "Destination has no free space. Backup has been canceled.";
        // A folder stands at the destination name and cannot be removed to make way.
        QTest::newRow("a folder in the way")
            << "folder.zip" << (qint64(1) << 40)
            << "Could not remove the file 'folder.zip' at the destination location. Backup has been canceled.";
        const QString inside = "Backup has been canceled. The backup cannot be saved inside the library itself.";
        QTest::newRow("inside the library") << "Home.stashlyd/Files/in.zip" << (qint64(1) << 40) << inside;
        QTest::newRow("at the library's top") << "Home.stashlyd/top.zip" << (qint64(1) << 40) << inside;
        // The link points at the library, so this destination lies inside it once the link is
        // resolved.
        QTest::newRow("inside through a link") << "link-to-home/Temp/in.zip" << (qint64(1) << 40) << inside;
    }
    void backupChecksTheDestination()
    {
        QFETCH(QString, destination);
        QFETCH(qint64, freeSpace);
        QFETCH(QString, alert);
        // Made for every row; both calls leave anything already there in place.
        QDir().mkpath(path("folder.zip"));
        QFile::link(m_library, path("link-to-home"));
        const QMap<QString, QByteArray> before = fingerprint(m_library);
        const BackupJobs::BackupResult result
            = BackupJobs::backup(m_library, path(destination), withFreeSpace(freeSpace));
        QVERIFY(!result.ok());
        QCOMPARE(BackupJobs::backupAlertText(result), alert);
        QVERIFY(!QFileInfo::exists(path("Home.zip")));
        // No file appears at the destination, and folder.zip stays a folder.
        QVERIFY(!QFileInfo(path(destination)).isFile());
        // The library is unchanged by the refused backup.
        QCOMPARE(fingerprint(m_library), before);
    }

    // Another writer has the library: it is not replaced under its feet.
    void restoreWaitsForTheWriter()
    {
        const QString home = path("busy/Current.stashlyd");
        // A separate library is made through the command line and becomes the default below.
        QCOMPARE(runCliOn(home, { "add", "--category", "Tools", "item=old" }), 0);
        Settings::setValue(Settings::DatabasePath, home);
        LibraryLock::Result held = LibraryLock::acquire(home);
        QCOMPARE(held.status, LibraryLock::Status::Acquired);
        QString out, err;
        // The restore command exits with 1 while the lock is held.
        QCOMPARE(runCliCaptured({ "restore", path("ours.zip") }, &out, &err), 1);
        QVERIFY2(err.contains("being changed"), qPrintable(err));
        // No restored package appears beside the busy library.
        QCOMPARE(entries(path("busy")), QStringList { "Current.stashlyd" });
        // The default library is unchanged.
        QCOMPARE(Settings::text(Settings::DatabasePath), home);
    }

    // The command line switches the default library; the replaced one goes to
    // the trash at the next start, never the one in use.
    void restoreSwitchesAndReplacedGoesToTrash()
    {
        const QString zipPath = path("ours.zip");
        const QString home = path("switch/Current.stashlyd");
        QCOMPARE(runCliOn(home, { "add", "--category", "Tools", "item=old" }), 0);
        Settings::setValue(Settings::DatabasePath, home);
        QString out, err;
        // The command prints the restored package's path on standard output.
        QCOMPARE(runCliCaptured({ "restore", zipPath }, &out, &err), 0);
        const QString restored = out.trimmed();
        // The restored package is placed beside the current library and named after the archive's
        // top folder.
        QCOMPARE(restored, path("switch/Home.stashlyd"));
        QCOMPARE(Settings::text(Settings::DatabasePath), restored);
        // The replaced library's path is recorded for deletion at the next start.
        QCOMPARE(Settings::text(Settings::oldDBPathNeedingDeletion), home);
        QVERIFY(QFileInfo::exists(home)); // until the next start

        // The path passed here is the library in use, which equals the recorded one, so it is kept
        // and the record is cleared anyway.
        BackupJobs::deleteReplacedLibrary(home); // in use after all: kept
        QVERIFY(QFileInfo::exists(home));
        QVERIFY(Settings::text(Settings::oldDBPathNeedingDeletion).isEmpty());

        Settings::setValue(Settings::oldDBPathNeedingDeletion, home);
        // Now the library in use is the restored one, so the recorded library is moved to the
        // trash.
        BackupJobs::deleteReplacedLibrary(restored);
        QVERIFY(!QFileInfo::exists(home));
        QVERIFY(Settings::text(Settings::oldDBPathNeedingDeletion).isEmpty());
        // The desktop trash folder under the home directory.
        const QString trash = QDir::homePath() + "/.local/share/Trash/files";
        QVERIFY2(!QDir(trash).entryList({ "Current*" }).isEmpty(), qPrintable(entries(trash).join(", ")));
    }

    // The window's controller: jobs on their own thread, the sheet's state,
    // alerts on the interface thread, and the switch after a restore.
    void controllerRunsTheJobs()
    {
        ScriptedAlertPresenter alerts;
        // The scripted presenter records alerts instead of showing them.
        TBXRunAlertPanel::setPresenter(&alerts);
        const QString current = path("window/Current.stashlyd");
        QString switchedFrom, switchedTo;
        // The first controller backs up the shared library and takes no switch callback.
        BackupAndRestore backups([this] { return m_library; }, {});
        BackupAndRestore restores([&] { return current; },
                                  [&](const QString &from, const QString &to) {
                                      switchedFrom = from;
                                      switchedTo = to;
                                  });
        QSignalSpy backedUp(&backups, &BackupAndRestore::finished);
        // backup returns once the job is started on its own thread, so the sheet's state can be
        // read at once.
        QVERIFY(backups.backup(path("window.zip")));
        QVERIFY(backups.sheet().shown && backups.sheet().cancelEnabled);
        QCOMPARE(backups.sheet().label, QString("Compressing..."));
        // Waits up to 60 seconds for finished, whose first argument is the success flag.
        QVERIFY(backedUp.wait(60000));
        QCOMPARE(backedUp.first().first().toBool(), true);
        QVERIFY(!backups.sheet().shown && !backups.isBusy());

        QSignalSpy restored(&restores, &BackupAndRestore::finished);
        QVERIFY(restores.restore(path("window.zip")));
        QCOMPARE(restores.sheet().label, QString("Restoring..."));
        // A restore cannot be cancelled from the sheet.
        QVERIFY(!restores.sheet().cancelEnabled);
        QVERIFY(restored.wait(60000));
        QCOMPARE(restored.first().first().toBool(), true);
        QCOMPARE(switchedFrom, current);
        // The restored package is placed beside the current library.
        QCOMPARE(switchedTo, path("window/Home.stashlyd"));
        QCOMPARE(Settings::text(Settings::oldDBPathNeedingDeletion), current);
        // The record is removed so later code does not trash this path.
        Settings::remove(Settings::oldDBPathNeedingDeletion);

        // The settings file is not a ZIP archive, so this restore must fail.
        QVERIFY(restores.restore(path("settings.ini")));
        QVERIFY(restored.wait(60000));
        QCOMPARE(restored.last().first().toBool(), false);
        // QTRY_COMPARE polls, because the alert is posted to the interface thread after finished.
        QTRY_COMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QString("Restore Failed"));
        QVERIFY(alerts.alerts().first().message.startsWith("Error while restoring. Restore has been canceled."));
        // The failed restore left nothing beside the earlier one.
        QCOMPARE(entries(path("window")), QStringList { "Home.stashlyd" });
        TBXRunAlertPanel::setPresenter(nullptr);
    }
};

// Runs the tests under a QCoreApplication with no GUI, whose event loop serves QSignalSpy::wait
// and queued signals.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
