#pragma once

#include "exchange/ArchiveProgress.h"

#include <QString>

// Expands a backup (ours, or a ZIP of a package made by any tool) next to the
// current library and checks it before anyone switches to it. Refused before a
// byte is written: entries that would land outside the target (absolute
// paths, "..", links and other special files), anything but one folder (and
// our table of contents), a folder that lacks one of the five entries of a
// package or is not named "*.stashlyd", and more data than the volume has room
// for. Refused after expanding, with everything expanded removed again: a
// file whose checksum (ZIP's own or the table of contents') does not match,
// and a store that does not open read-only with the records it should hold.
// A sound package is moved into the target under its own name, or with a
// number added when that name is taken.
class RestoreArchive
{
public:
    enum class Failure {
        None,
        Unreadable, // the archive or the target cannot be read
        NotEnoughSpace,
        Unsafe, // hostile entries
        NotALibrary, // not one package with the five entries
        Damaged, // checksums or the store
        WriteFailed,
        Cancelled,
    };

    struct Result
    {
        Failure failure = Failure::Unreadable;
        QString error; // what went wrong, for the user
        QString packagePath; // the restored package (expand only)
        qint64 records = 0;
        bool hasManifest = false;
        // "sqldata", "Files", "StashInbox", "Thumbnails", "Temp" present.
        bool present[5] = {};
        bool ok() const { return failure == Failure::None; }
    };

    // Expands `archivePath` into `targetFolder` and checks the result.
    static Result expand(const QString &archivePath, const QString &targetFolder, const ArchiveProgress &progress = {});
    // The same checks without keeping anything: every entry is read and its
    // checksums compared; only the store is expanded, into a temporary folder.
    static Result verify(const QString &archivePath, const ArchiveProgress &progress = {});

    // The five entries of a package, in the order of Result::present.
    static const QStringList &packageEntries();

private:
    static Result run(const QString &archivePath, const QString &targetFolder, bool keep,
                      const ArchiveProgress &progress);
};
