#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The StashInbox folder of the library package: the files waiting to be filed.
// Keeps the list of what lies directly in the folder, re-read by polling four
// times a second (no change notifications needed), and which of it is
// selected; moves selected entries to the system's trash. The inbox list of
// the main window renders this state; dragging from that list files the
// entries into records, which takes them out of the folder.
class StashInboxMonitor : public QObject
{
    Q_OBJECT

public:
    static inline const QString FolderName = QStringLiteral("StashInbox");
    static constexpr int PollIntervalMs = 250;

    // The inbox of the package at `packagePath`, fixed for the monitor's life.
    explicit StashInboxMonitor(const QString &packagePath, QObject *parent = nullptr);
    ~StashInboxMonitor() override;

    static QString inboxPathOfPackage(const QString &packagePath);
    QString inboxPath() const { return m_inbox; }

    // The listing rules: the names directly in `folder` (subfolders too, hidden
    // names too) except ".DS_Store", in a stable order (by name, numbers
    // compared as numbers). A missing or unreadable folder lists nothing.
    static QStringList listFolder(const QString &folder);

    // The 0.25 second poll; start() also reads the folder at once.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // updateFolderContents: re-reads the folder; contentsChanged() only when
    // the list differs. Selected names that are gone leave the selection.
    void updateFolderContents();
    // inboxContents: the current list.
    QStringList inboxContents() const { return m_contents; }

    QStringList selectedNames() const { return m_selected; }
    // Keeps the listed names among `names`, in list order.
    void setSelectedNames(const QStringList &names);
    // The inbox path plus each selected name (drag out, open, preview).
    QStringList selectedPaths() const;
    // The inbox path plus `name`; empty when `name` is not one plain name.
    QString pathOf(const QString &name) const;

    // The path of the entry `name` taken from outside (the command line):
    // empty, after saying why in `why`, when the name is not one plain name of
    // the inbox's listing. A name that matches a listed one only when letter
    // case is ignored is refused too (naming the listed one), whatever the
    // file system does with case.
    QString entryPath(const QString &name, QString *why) const;
    // Why `name` can never be an inbox entry (empty when it can): not one
    // plain name, or ".DS_Store".
    static QString problemWithEntryName(const QString &name);

    // deleteFile: moves the selected entries to the system's trash and clears
    // the selection; the names that could not be moved (logged, nothing shown).
    QStringList deleteFile();

signals:
    void contentsChanged();
    void selectionChanged();

private:
    QString m_inbox;
    QStringList m_contents;
    QStringList m_selected;
    QTimer m_timer;
};
