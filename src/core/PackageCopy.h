#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Copies a library package to a place where nothing is yet, for moving the
// library: a consistent snapshot of the store (taken by SQLite, so a store the
// program holds open with a write-ahead log copies whole), then every entry of
// `Files`, `Thumbnails` and `StashInbox`, and an empty `Temp`. The lock files
// stay behind. It blocks: the window runs it on a worker thread, the command
// line in place. A copy that fails or is cancelled removes everything it made,
// so the new place ends up with a whole package or with nothing.
class PackageCopy
{
public:
    // What the copy does to the file system; tests put in one that fails on cue.
    struct FileOperations
    {
        // Makes one folder (its parent exists).
        std::function<bool(const QString &path, QString *error)> makeFolder;
        // Writes a consistent copy of the store file `store` to `copy`.
        std::function<bool(const QString &store, const QString &copy, QString *error)> copyStore;
        // Copies one entry (file, folder with its content, or symbolic link as a link).
        std::function<bool(const QString &from, const QString &to, QString *error)> copyEntry;
        // Bytes free on the volume of `path` or its nearest existing parent; -1 when unknown.
        std::function<qint64(const QString &path)> freeBytes;

        static FileOperations standard();
    };

    // Where a copy stopped.
    enum class Step {
        None,
        FreeSpace,
        CreatePackage,
        CopyStore,
        CreateFiles,
        CopyFiles,
        CreateThumbnails,
        CopyThumbnails,
        CreateInbox,
        CopyInbox,
        Sync, // the copy could not be written to disk
        Cancelled,
    };

    struct Result
    {
        bool ok = false;
        Step failedStep = Step::None;
        QString logLine; // the line for the log
        QString reason; // what went wrong, for the alert
    };

    // Called with the steps done and the steps in all: one for the store and
    // one per entry of the three folders.
    using Progress = std::function<void(int done, int total)>;

    PackageCopy(QString from, QString to, FileOperations operations = FileOperations::standard());

    Result run(const Progress &progress = {}, const std::atomic<bool> *cancel = nullptr);

    // The standard operations, for reuse.
    static bool snapshotStore(const QString &store, const QString &copy, QString *error);
    static bool copyTree(const QString &from, const QString &to, QString *error);
    // Removes a file or folder with everything in it, read-only parts too;
    // symbolic links are removed, never followed.
    static bool removeTree(const QString &path);

private:
    QString m_from;
    QString m_to;
    FileOperations m_ops;
};
