#pragma once

#include <QtGlobal>

#include <functional>

// What a long archive job tells its caller and asks it, from the job's thread.
struct ArchiveProgress
{
    // Bytes done of the bytes the job has to go through.
    std::function<void(qint64 done, qint64 total)> report;
    // True once the user has cancelled.
    std::function<bool()> cancelled;
    // Bytes free on the volume holding a path; -1 when unknown.
    std::function<qint64(const QString &path)> freeSpace;

    void tell(qint64 done, qint64 total) const
    {
        if (report)
            report(done, total);
    }
    bool isCancelled() const { return cancelled && cancelled(); }
    qint64 free(const QString &path) const;
};
