#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// File > Back Up Library... and File > Restore from Backup...: runs one job at
// a time on a thread of its own, keeps the progress sheet's state for the
// window to draw, and tells failures in alerts on the interface thread. At
// creation it moves the package a restore replaced to the trash.
class BackupAndRestore : public QObject
{
    Q_OBJECT

public:
    // What the progress sheet shows.
    struct Sheet
    {
        bool shown = false;
        QString label; // "Compressing...", "Copying...", "Restoring..."
        int value = 0; // of maximum
        int maximum = 1000;
        bool cancelEnabled = false;
    };

    using SwitchLibrary = std::function<void(const QString &oldPath, const QString &newPath)>;

    // `currentPackage` names the library in use; `switchLibrary` moves the
    // program to a restored one (changeDataStoreLocationFrom).
    BackupAndRestore(std::function<QString()> currentPackage, SwitchLibrary switchLibrary, QObject *parent = nullptr);
    ~BackupAndRestore() override;

    // Tests: the free space of a volume.
    void setFreeSpaceCheck(std::function<qint64(const QString &)> check) { m_freeSpace = std::move(check); }

    // After the save panel: backs the library up to `destination`.
    bool backup(const QString &destination);
    // After the open panel: restores from `archive` and switches to it.
    bool restore(const QString &archive);
    // The Cancel button: stops compressing, closes the sheet.
    void cancelBackupRestore();

    const Sheet &sheet() const { return m_sheet; }
    bool isBusy() const { return m_busy; }

signals:
    void sheetChanged();
    // A job has ended (after its alert was queued).
    void finished(bool succeeded);

private:
    void start(std::function<void()> job);
    void setSheet(const QString &label, bool cancelEnabled);
    void report(qint64 done, qint64 total);
    // Ends any operation: closes the sheet and removes the temporary archive.
    void handleASyncCopyComplete(const QString &how);
    void alert(const QString &title, const QString &text);

    std::function<QString()> m_currentPackage;
    SwitchLibrary m_switchLibrary;
    std::function<qint64(const QString &)> m_freeSpace;
    Sheet m_sheet;
    bool m_busy = false;
    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_reported { -1 };
    QString m_destination;
    std::thread m_worker;
};
