#pragma once

#include "exchange/ArchiveProgress.h"

#include <QString>

// Writes a library package as one ZIP file: the package folder and everything
// in it under the folder's name, plus the table of contents (BackupManifest) at
// the root. The store goes in as a snapshot taken through SQLite, consistent
// even while another program saves; the lock files and the store's side files
// stay out, and so do links and anything that is not a plain file or folder.
// Files that are already compressed (photos, most PDFs) are stored as they are.
// Nothing in the package is written.
class BackupArchive
{
public:
    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        QString error;
        qint64 records = 0;
        qint64 files = 0;
        qint64 bytes = 0; // of the files read
    };

    static Result write(const QString &packagePath, const QString &archivePath, const ArchiveProgress &progress = {});

    // A consistent copy of the store `storePath` at `copyPath` (a new file),
    // and the number of records in it.
    static bool snapshotStore(const QString &storePath, const QString &copyPath, qint64 *records, QString *error);
    // Whether the store file is one of ours that opens read-only and passes
    // SQLite's own check, and how many records it holds. Reads nothing but the
    // file (no objects, no events), so any thread may ask.
    static bool checkStore(const QString &storePath, qint64 *records, QString *error);
    // The number of records in a store already checked.
    static bool countRecords(const QString &storePath, qint64 *records, QString *error);
};
