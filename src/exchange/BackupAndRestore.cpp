/*
 * Runs backups and restores on a worker thread started by start(), only one at a time, as guarded
 * by m_busy. Each job gets an ArchiveProgress: its report goes to report(), and for a backup its
 * cancel hook reads the atomic m_cancelled. The job posts its result back to this object's thread
 * with a queued invokeMethod. There handleASyncCopyComplete joins the worker and resets the sheet,
 * and then any alert and finished follow. m_cancelled and m_reported are the only members the
 * worker touches directly; the sheet and m_busy change only on this object's thread.
 */
#include "exchange/BackupAndRestore.h"

#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "exchange/BackupJobs.h"

BackupAndRestore::BackupAndRestore(std::function<QString()> currentPackage, SwitchLibrary switchLibrary,
                                   QObject *parent)
    : QObject(parent)
    , m_currentPackage(std::move(currentPackage))
    , m_switchLibrary(std::move(switchLibrary))
{
    // Runs once, with the package in use at creation, before any job can start.
    BackupJobs::deleteReplacedLibrary(m_currentPackage());
}

BackupAndRestore::~BackupAndRestore()
{
    // Setting the flag makes a running backup fail at its next read, so the join below does not
    // wait for a whole archive. A std::thread destroyed while still joinable would call
    // std::terminate.
    m_cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
}

void BackupAndRestore::alert(const QString &title, const QString &text)
{
    // Posted to the main queue, so it can be called from any thread and returns without waiting
    // for the panel.
    MainQueue::async([title, text] { TBXRunAlertPanel::runWarning(title, text, QStringLiteral("OK")); });
}

void BackupAndRestore::setSheet(const QString &label, bool cancelEnabled)
{
    m_busy = true; // the sheet shows while a job runs
    m_sheet.shown = true;
    m_sheet.label = label;
    m_sheet.value = 0;
    m_sheet.cancelEnabled = cancelEnabled;
    // -1 never equals a computed value, so the first report after a new sheet always gets through.
    m_reported = -1;
    emit sheetChanged();
}

void BackupAndRestore::report(qint64 done, qint64 total)
{
    // From the job's thread: only a change of a tenth of a percent is worth an event.
    const int value = total > 0 ? int(std::min<qint64>(done, total) * m_sheet.maximum / total) : m_sheet.maximum;
    // exchange returns the previous value, so repeated reports of the same step post nothing.
    if (m_reported.exchange(value) == value)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, value] {
            // Cancel may have hidden the sheet after this update was posted; the update must not
            // show it again.
            if (!m_sheet.shown)
                return;
            m_sheet.value = value;
            emit sheetChanged();
        },
        Qt::QueuedConnection);
}

void BackupAndRestore::start(std::function<void()> job)
{
    // Assigning to a joinable std::thread would terminate the program, so any earlier worker is
    // joined first.
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_cancelled = false;
    m_worker = std::thread(std::move(job));
}

bool BackupAndRestore::backup(const QString &destination)
{
    if (m_busy)
        return false;
    ArchiveProgress progress;
    progress.freeSpace = m_freeSpace;
    progress.cancelled = [this] { return m_cancelled.load(); };
    progress.report = [this](qint64 done, qint64 total) { report(done, total); };
    // The destination is checked before the sheet appears. A failure here is alerted and reported
    // through finished(false) at once, with no thread started.
    const BackupJobs::BackupResult checked = BackupJobs::checkDestination(destination, progress);
    if (!checked.ok()) {
        alert(QStringLiteral("Backup Failed"), BackupJobs::backupAlertText(checked));
        emit finished(false);
        return false;
    }
    m_destination = destination;
    setSheet(QStringLiteral("Compressing..."), true);
    const QString package = m_currentPackage();
    start([this, package, destination, progress] {
        const BackupJobs::BackupResult result
            = BackupJobs::backup(package, destination, progress, [this](BackupJobs::BackupPhase phase) {
                  // Only the Copying phase changes the sheet. It is posted because this callback
                  // runs on the worker, and it turns Cancel off for the rest of the job.
                  if (phase != BackupJobs::BackupPhase::Copying)
                      return;
                  QMetaObject::invokeMethod(
                      this, [this] { setSheet(QStringLiteral("Copying..."), false); }, Qt::QueuedConnection);
              });
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // The worker has only this post left to do, so the join inside
                // handleASyncCopyComplete ends quickly. A cancelled backup ends without an alert.
                handleASyncCopyComplete(result.ok() ? QStringLiteral("TBXBackupASyncCopyComplete")
                                                    : QStringLiteral("backupFailed"));
                if (!result.ok() && result.failure != BackupJobs::BackupFailure::Cancelled)
                    alert(QStringLiteral("Backup Failed"), BackupJobs::backupAlertText(result));
                emit finished(result.ok());
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool BackupAndRestore::restore(const QString &archive)
{
    if (m_busy)
        return false;
    ArchiveProgress progress;
    progress.freeSpace = m_freeSpace;
    progress.report = [this](qint64 done, qint64 total) { report(done, total); };
    // A restore cannot be cancelled: the sheet has no Cancel and the progress has no cancel hook.
    setSheet(QStringLiteral("Restoring..."), false);
    const QString current = m_currentPackage();
    start([this, archive, current, progress] {
        const RestoreArchive::Result result = BackupJobs::restore(archive, current, progress);
        QMetaObject::invokeMethod(
            this,
            [this, result, current] {
                if (!result.ok()) {
                    handleASyncCopyComplete(QStringLiteral("restoreFailed"));
                    // A result with an empty title ends without an alert.
                    const auto [title, text] = BackupJobs::restoreAlert(result);
                    if (!title.isEmpty())
                        alert(title, text);
                    emit finished(false);
                    return;
                }
                // The replaced package's path is recorded before the switch. finished is emitted
                // before switchLibrary moves the program to the restored package.
                Settings::setValue(Settings::oldDBPathNeedingDeletion, current);
                handleASyncCopyComplete(QStringLiteral("restoreSucceess"));
                emit finished(true);
                if (m_switchLibrary)
                    m_switchLibrary(current, result.packagePath);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BackupAndRestore::cancelBackupRestore()
{
    // Ignored while Cancel is off, which is the case in the copying phase and throughout a
    // restore.
    if (!m_sheet.cancelEnabled)
        return;
    m_cancelled = true;
    m_destination.clear();
    // The sheet closes at once, but m_busy stays true until the job posts its end, so no new job
    // can start yet.
    m_sheet.shown = false;
    emit sheetChanged();
}

void BackupAndRestore::handleASyncCopyComplete(const QString &)
{
    m_busy = false;
    if (m_worker.joinable())
        m_worker.join();
    // The job itself has removed the temporary archive, however it ended.
    m_sheet = Sheet {};
    emit sheetChanged();
}
