/*
 * Runs backup and restore without any interface and turns their failures into alert text. A backup
 * checks the destination first and refuses one inside the package. It then has BackupArchive
 * compress the package into a temporary archive beside it. That archive is renamed onto the
 * destination on the same volume and copied there otherwise, and the temporary file is removed
 * however backup returns. A restore has RestoreArchive expand the archive into the folder holding
 * the current package, and deleteReplacedLibrary later trashes the package a restore left behind,
 * named by a setting that is cleared once the case is settled.
 */
#include "exchange/BackupJobs.h"

#include "base/Log.h"
#include "base/Settings.h"
#include "base/Workspace.h"
#include "core/Library.h"
#include "exchange/BackupArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupJobs {

namespace {

// Builds a failed result: records and archiveSize stay 0, and ok() is false for every value but
// None.
BackupResult failure(BackupFailure failure, const QString &detail = {}, int code = 0)
{
    BackupResult r;
    r.failure = failure;
    r.detail = detail;
    r.code = code;
    return r;
}

// Gives the device number of the volume holding `path`, or dev_t(-1) when stat fails. When both
// sides fail the two values match, and the rename then tried simply fails into the copy.
dev_t deviceOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// Copies with progress into a file that replaces the destination only once complete.
bool copyFile(const QString &from, const QString &to, const ArchiveProgress &progress, QString *why, int *code)
{
    QFile in(from);
    QSaveFile out(to);
    // Without the fallback, a folder where QSaveFile cannot make its own temporary file makes the
    // open fail, instead of writing into the destination directly and leaving a half-written file
    // there.
    out.setDirectWriteFallback(false);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        *code = int(in.error());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *why = out.errorString();
        *code = int(out.error());
        return false;
    }
    // The size read up front is the total in every progress report; the loop runs until read
    // returns 0 at end of file, not until this size is reached.
    const qint64 size = in.size();
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // A short write counts as a failure. `code` carries the QFileDevice error number of
        // whichever side failed.
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            *why = n < 0 ? in.errorString() : out.errorString();
            *code = int(n < 0 ? in.error() : out.error());
            return false;
        }
        if (n == 0)
            break;
        done += n;
        progress.tell(done, size);
    }
    // Only commit puts the file at `to`. On any earlier return the QSaveFile is dropped
    // uncommitted, and the destination keeps its old content.
    if (!out.commit()) {
        *why = out.errorString();
        *code = int(out.error());
        return false;
    }
    return true;
}

// A file already at the temporary archive's place (an earlier backup saved
// beside the library, say) is the user's: it is neither replaced nor removed
// afterwards, and the archive takes the next free name instead.
// The name is taken at once (an empty file, created only where nothing is),
// so a second backup running at the same time takes another.
QString unusedSibling(const QString &path)
{
    // `path` must end in ".zip". For "/a/Home.zip" the candidates are "/a/Home.zip", "/a/Home
    // 2.zip", "/a/Home 3.zip" and so on.
    const QString stem = path.left(path.size() - QStringLiteral(".zip").size());
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? path : QStringLiteral("%1 %2.zip").arg(stem).arg(n);
        // O_CREAT with O_EXCL makes the test and the claim one step, so the name returned is one
        // that was free at that moment. Any existing entry, a link included, gives EEXIST, and the
        // loop tries the next number.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return candidate; // writing it will fail and say why
    }
}

} // namespace

QString temporaryArchivePath(const QString &packagePath)
{
    // The path is made absolute and cleaned. A package suffix loses all but its first character,
    // which stays before "zip"; a path without the suffix gets ".zip" appended, so "/a/Home"
    // becomes "/a/Home.zip".
    QString path = QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());
    if (path.endsWith(Library::PackageSuffix))
        path.chop(Library::PackageSuffix.size() - 1);
    else
        path += QLatin1Char('.');
    return path + QStringLiteral("zip");
}

BackupResult checkDestination(const QString &destination, const ArchiveProgress &progress)
{
    const QFileInfo target(destination);
    // The old file stays until the new one is complete: a backup that fails
    // must not have cost the previous one.
    if ((target.exists() || target.isSymLink()) && (target.isDir() || !QFileInfo(target.absolutePath()).isWritable())) {
        // A destination that is a folder, or whose folder cannot be written, cannot take the new
        // file in place of the old one. The job therefore stops before any compressing.
        Log::always(QStringLiteral("Stashly: couldn't remove old file at backup target location"));
        return failure(BackupFailure::RemoveOld, target.fileName());
    }
    // Zero means no space at all. A negative result (free space unknown) passes here and is only
    // caught before a copy, where it is also compared with the archive's size.
    if (progress.free(target.absolutePath()) == 0) {
        Log::always(QStringLiteral("Stashly: backup destination is probably an CD-ROM or DVD-ROM. Bailing..."));
        return failure(BackupFailure::NoFreeSpace);
    }
    return {};
}

BackupResult backup(const QString &packagePath, const QString &destination, const ArchiveProgress &progress,
                    const std::function<void(BackupPhase)> &phase)
{
    // backup repeats the up-front checks itself, so it stops before compressing whatever a caller
    // checked earlier.
    BackupResult checked = checkDestination(destination, progress);
    if (!checked.ok())
        return checked;
    const QString target = QFileInfo(destination).absoluteFilePath();
    // An archive inside the package would change the library it saves and
    // go into every later backup of it.
    const QString package = QFileInfo(packagePath).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a package not on disk skips
    // this test. Appending '/' keeps "/a/Home2" from counting as inside "/a/Home".
    const QString within = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (!package.isEmpty() && (within == package || within.startsWith(package + QLatin1Char('/')))) {
        Log::always(QStringLiteral("Stashly: backup destination %1 is inside the library").arg(target));
        return failure(BackupFailure::Archive, QStringLiteral("The backup cannot be saved inside the library itself."));
    }
    // Beside the package; where that cannot be written (a library on
    // read-only media), straight to the destination, which libzip too
    // replaces only once the archive is complete.
    QString temporary = temporaryArchivePath(packagePath);
    // When the destination is the temporary path itself, the archive is written there directly.
    // Otherwise unusedSibling would claim "… 2.zip" only for the archive to be moved back onto the
    // same name.
    const bool direct = temporary == target || !QFileInfo(QFileInfo(temporary).absolutePath()).isWritable();
    if (direct)
        temporary = target;
    else
        temporary = unusedSibling(temporary);
    // Removes the claimed temporary file on every return below, on failure and on success. After a
    // rename the file is already gone and the removal just fails. In the direct case the path is
    // empty, so the finished destination is never removed.
    struct Cleanup
    {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup { direct ? QString() : temporary };

    if (phase)
        phase(BackupPhase::Compressing);
    // Of the archive's counts only records is passed on; the size is read from the file made.
    const BackupArchive::Result archive = BackupArchive::write(packagePath, temporary, progress);
    if (!archive.ok) {
        if (archive.cancelled)
            return failure(BackupFailure::Cancelled);
        Log::always(QStringLiteral("Stashly: backup failed: %1").arg(archive.error));
        return failure(BackupFailure::Archive, archive.error);
    }
    const QFileInfo made(temporary);
    if (!made.exists()) {
        Log::always(QStringLiteral("Stashly: error getting zip file size. Bailing... %1").arg(temporary));
        return failure(BackupFailure::ArchiveSize, QStringLiteral("%1 is missing.").arg(temporary));
    }
    BackupResult result;
    result.records = archive.records;
    // The size on disk is what gets reported, and it is also what the copy must fit into at the
    // destination.
    result.archiveSize = made.size();
    // Written in place, so there is nothing left to move.
    if (direct)
        return result;

    if (phase)
        phase(BackupPhase::Copying);
    // On the same volume the archive is moved into place at once.
    const QString folder = QFileInfo(target).absolutePath();
    // rename replaces an existing destination in one step. Across volumes it fails, and the job
    // falls through to the byte copy.
    if (deviceOf(temporary) == deviceOf(folder)
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0) {
        // A rename has no byte progress, so the progress is set to full at once.
        progress.tell(result.archiveSize, result.archiveSize);
        return result;
    }
    // The whole archive's size must be free in the destination folder; the space held by an old
    // file there is not counted. A negative value means the free space could not be read.
    const qint64 free = progress.free(folder);
    if (free < 0) {
        Log::always(QStringLiteral("Stashly: error getting attributes of destination: %1").arg(folder));
        return failure(BackupFailure::DestinationInfo, QStringLiteral("The free space of %1 is unknown.").arg(folder));
    }
    if (free < result.archiveSize) {
        Log::always(QStringLiteral("Stashly: destination free space too small"));
        Log::always(QStringLiteral("Stashly: free space: %1").arg(free));
        Log::always(QStringLiteral("Stashly: free space: %1").arg(result.archiveSize));
        return failure(BackupFailure::NotEnoughSpace);
    }
    QString why;
    int code = 0;
    // copyFile writes through QSaveFile, so the old file at target stays until the copy commits.
    if (!copyFile(temporary, target, progress, &why, &code)) {
        Log::always(QStringLiteral("Synchronous copy failed: %1").arg(why));
        return failure(BackupFailure::Copy, why, code);
    }
    return result;
}

QString backupAlertText(const BackupResult &result)
{
    // Gives only the informative text. None and Cancelled give an empty string, and a cancelled
    // job shows no alert.
    switch (result.failure) {
    case BackupFailure::RemoveOld:
        return QStringLiteral("Could not remove the file '%1' at the destination location. Backup has been canceled.")
            .arg(result.detail);
    case BackupFailure::NoFreeSpace:
        return QStringLiteral("Destination has no free space. Backup has been canceled.");
    case BackupFailure::Archive:
    case BackupFailure::ArchiveSize:
    case BackupFailure::DestinationInfo:
        return QStringLiteral("Backup has been canceled. %1").arg(result.detail);
    case BackupFailure::NotEnoughSpace:
        return QStringLiteral(
            "Destination doesn't have enough free space to save the backup file. Backup has been canceled.");
    case BackupFailure::Copy:
        return QStringLiteral("Backup failed. Error Code: %1 - %2").arg(result.code).arg(result.detail);
    case BackupFailure::None:
    case BackupFailure::Cancelled:
        break;
    }
    return {};
}

RestoreArchive::Result restore(const QString &archivePath, const QString &currentPackage,
                               const ArchiveProgress &progress)
{
    // The folder holding the package is derived from its cleaned absolute path, so the package
    // need not exist. mkpath makes the folder when missing; its result is judged by the check that
    // follows.
    const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(currentPackage).absoluteFilePath())).absolutePath();
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable()) {
        Log::always(
            QStringLiteral("Stashly: Unable to get folder contents for restore. Bailing. Error: %1").arg(folder));
        RestoreArchive::Result r;
        r.failure = RestoreArchive::Failure::Unreadable;
        r.error = QStringLiteral("The folder %1 cannot be read.").arg(folder);
        return r;
    }
    RestoreArchive::Result r = RestoreArchive::expand(archivePath, folder, progress);
    // Cancelled goes back to the caller without a log line. Every other failure is logged with
    // RestoreArchive's reason.
    if (!r.ok() && r.failure != RestoreArchive::Failure::Cancelled)
        Log::always(QStringLiteral("Stashly: restore of %1 refused: %2").arg(archivePath, r.error));
    return r;
}

std::pair<QString, QString> restoreAlert(const RestoreArchive::Result &result)
{
    using F = RestoreArchive::Failure;
    const QString failed = QStringLiteral("Restore Failed");
    // NotALibrary has its own title. Unsafe, Damaged and WriteFailed share one text carrying
    // RestoreArchive's error. None and Cancelled give an empty pair.
    switch (result.failure) {
    case F::Unreadable:
        return { failed,
                 QStringLiteral("Could not get file system information. Restore has been canceled. Error: %1")
                     .arg(result.error) };
    case F::NotEnoughSpace:
        return { failed,
                 QStringLiteral(
                     "There is not enough free space to complete a restore. Restore operation has been cancelled.") };
    case F::NotALibrary:
        return { QStringLiteral("Operation Failed"),
                 QStringLiteral(
                     "The file you selected does not appear to be a valid Stashly database. Please try again.") };
    case F::Unsafe:
    case F::Damaged:
    case F::WriteFailed:
        return { failed,
                 QStringLiteral("Error while restoring. Restore has been canceled. Error: %1").arg(result.error) };
    case F::None:
    case F::Cancelled:
        break;
    }
    return {};
}

void deleteReplacedLibrary(const QString &packageInUse)
{
    // The setting names the package to remove. It is cleared in every case but a failed move to
    // the trash, so that move is tried again at the next start.
    const QString old = Settings::text(Settings::oldDBPathNeedingDeletion);
    if (old.isEmpty())
        return;
    const QFileInfo info(old);
    // Nothing is left at the path; a dangling link still counts as something, since isSymLink is
    // true for it. With nothing there, only the setting is dropped.
    if (!info.exists() && !info.isSymLink()) {
        Settings::remove(Settings::oldDBPathNeedingDeletion);
        return;
    }
    // The paths are compared canonically, so another path or a link leading to the library in use
    // still counts as that library.
    const bool inUse
        = !packageInUse.isEmpty() && QFileInfo(packageInUse).canonicalFilePath() == info.canonicalFilePath();
    // Only a real folder, not a link, that either ends in the package suffix or holds the store
    // file counts as a library. Anything else is kept on disk.
    const bool library = info.isDir() && !info.isSymLink()
        && (old.endsWith(Library::PackageSuffix) || QFileInfo::exists(QDir(old).filePath(Library::StoreFileName)));
    if (inUse || !library) {
        Log::always(QStringLiteral("Stashly: %1 is kept: it is %2")
                        .arg(old, inUse ? QStringLiteral("the library in use") : QStringLiteral("no library")));
        Settings::remove(Settings::oldDBPathNeedingDeletion);
        return;
    }
    // To the trash rather than gone: the user can still take it back.
    if (Workspace::moveToTrash(old))
        Settings::remove(Settings::oldDBPathNeedingDeletion);
    else
        Log::always(QStringLiteral("Stashly: the replaced library %1 could not be moved to the trash").arg(old));
}

} // namespace BackupJobs
