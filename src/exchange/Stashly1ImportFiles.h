#pragma once

#include "exchange/OldStoreReader.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The part of the first-generation import that touches only files, so that it
// can run off the main thread: reading the old store, copying the record
// folders ("Repository" into the package's "Files") and the inbox files, and
// making the thumbnails of the records to come. The old folder is only read;
// links inside it are not followed. Everything written is listed, so that a
// failed import can take it away again.
class Stashly1ImportFiles
{
public:
    // The long side of a thumbnail, and its JPEG quality (compression factor 0.2).
    static constexpr int thumbnailSize = 512;
    static constexpr int thumbnailQuality = 20;

    struct Result
    {
        OldStoreReader::Result store;
        // Every folder and file written into the package, in order.
        QStringList written;
        // Record folders (and inbox files) copied, and those already there.
        int foldersCopied = 0;
        int foldersPresent = 0;
        int inboxFilesCopied = 0;
        // recordID texts whose thumbnail was written.
        QSet<QString> thumbnails;
        QStringList problems;
        // Set when the import must stop; nothing written stays then.
        QString failure;
        bool cancelled = false;
    };

    // value, maximum (0: no known end), label ("Copying...", "Importing...")
    using Progress = std::function<void(qint64, qint64, const QString &)>;

    // Reads and copies. `knownRecordIDs` are the recordID texts the library has
    // (their records are not imported, so they get no thumbnail). On failure or
    // cancel, whatever was written has been removed again.
    static Result run(const QString &folder, const QString &package, const QSet<QString> &knownRecordIDs,
                      const Progress &progress, const std::atomic<bool> *cancel);

    // Removes what an import wrote (errors ignored).
    static void removeWritten(const QStringList &written);
};
