#pragma once

#include "exchange/ArchiveProgress.h"
#include "exchange/RestoreArchive.h"

#include <QString>

#include <functional>

// The two jobs of File > Back Up Library... and Restore from Backup..., and of
// the command line's backup and restore, without any interface: each checks
// what it can up front, logs each failure and says which alert it calls for.
namespace BackupJobs {

enum class BackupFailure {
    None,
    RemoveOld, // the file at the destination cannot be replaced
    NoFreeSpace, // the destination's volume has none (read-only media)
    Archive, // the archive could not be made
    ArchiveSize,
    DestinationInfo,
    NotEnoughSpace,
    Copy,
    Cancelled,
};

struct BackupResult
{
    BackupFailure failure = BackupFailure::None;
    QString detail;
    int code = 0; // of a failed copy
    qint64 records = 0;
    qint64 archiveSize = 0;
    bool ok() const { return failure == BackupFailure::None; }
};

enum class BackupPhase { Compressing, Copying };

// The temporary archive beside the package: its path with "stashlyd" turned into "zip".
QString temporaryArchivePath(const QString &packagePath);

// Checks that can be made before compressing: the file at the destination can
// be replaced, and its volume has free space at all.
BackupResult checkDestination(const QString &destination, const ArchiveProgress &progress);

// Compresses the package into the temporary archive, then moves or copies it
// to the destination, which it replaces only once complete. The temporary
// archive is gone afterwards, however the job ended.
BackupResult backup(const QString &packagePath, const QString &destination, const ArchiveProgress &progress,
                    const std::function<void(BackupPhase)> &phase = {});

// The alert's informative text for a failed backup (title "Backup Failed").
QString backupAlertText(const BackupResult &result);

// Expands the archive beside the package `currentPackage` (or where it would
// be) and checks it; the library in use is not touched.
RestoreArchive::Result restore(const QString &archivePath, const QString &currentPackage,
                               const ArchiveProgress &progress);

// The alert for a failed restore: its title and informative text. An empty
// title: nothing to show (cancelled).
std::pair<QString, QString> restoreAlert(const RestoreArchive::Result &result);

// Once a restore has replaced it, the old package goes to the trash at the
// next start (never the package in use, never a folder that is no library).
void deleteReplacedLibrary(const QString &packageInUse);

} // namespace BackupJobs
