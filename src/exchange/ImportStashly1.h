#pragma once

#include "exchange/Stashly1ImportFiles.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ManagedObjectContext;
class QThread;

// Brings the library of the program's first generation into this one: the
// files are copied and the old store read on a worker thread (with progress
// and cancel), then, on the main thread, the old store is converted into this
// library's store, reference objects that now exist twice are dropped, the
// vendor, item and manufacturer lists are filled, and the records get their
// thumbnails and their attachments' names and types. It is saved once, at the
// end; when that fails, everything the import added, objects and files, is
// taken away again. The old folder is only ever read.
class ImportStashly1 : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool succeeded = false;
        bool cancelled = false;
        // Why it stopped, for the "Import Failed" alert.
        QString failure;
        QMap<QString, int> converted;
        int foldersCopied = 0;
        int foldersPresent = 0;
        int inboxFilesCopied = 0;
        int duplicatesRemoved = 0;
        int listEntriesAdded = 0; // vendors, items and manufacturers
        int thumbnailsMade = 0;
        // What could not be read or converted (the import goes on without it).
        QStringList problems;
    };

    ImportStashly1(ManagedObjectContext *context, const QString &package, QObject *parent = nullptr);
    ~ImportStashly1() override;

    // The whole import on this thread (the command line, tests).
    Outcome importFolder(const QString &folder);

    // Starts the import: the file work on a worker thread, then the
    // conversion on this (the main) thread; progressChanged while it runs and
    // finished at the end. False when an import is running already.
    bool startImportOfStashlyDBFile(const QString &folder);
    bool isRunning() const { return m_worker != nullptr; }
    // Stops the file work at the next file; everything written is removed.
    void cancel() { m_cancel = true; }

signals:
    // `maximum` 0: no known end (the conversion).
    void progressChanged(qint64 value, qint64 maximum, const QString &label);
    void finished(const ImportStashly1::Outcome &outcome);

private:
    Outcome completeImportOfStashlyDBFile(const QString &folder, Stashly1ImportFiles::Result files);

    ManagedObjectContext *m_context;
    QString m_package;
    QThread *m_worker = nullptr;
    std::atomic<bool> m_cancel = false;
};
