/*
 * Keeps a cached listing of the package's inbox folder and a selection drawn from that listing. A
 * QTimer calls updateFolderContents() at each poll; it re-lists the folder, and only when the
 * listing differs does it replace the cache, emit contentsChanged() and prune the selection.
 * Selected names become paths only when AttachmentNames accepts them as a plain name. deleteFile()
 * moves the selection to the trash, clears it and re-reads at once. entryPath() checks names from
 * outside against a fresh listing, not the cache.
 */
#include "navigation/StashInboxMonitor.h"

#include "base/Log.h"
#include "navigation/AttachmentNames.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QString kDSStore = QStringLiteral(".DS_Store");

// Letter case aside, with runs of digits compared by their value: "scan2"
// before "scan10", whatever the collation the system offers.
int naturalCompare(const QString &a, const QString &b)
{
    // Walks both names in step. Example: "scan2" against "scan10" matches "scan" letter by letter,
    // then compares the digit runs "2" and "10" as numbers, so "scan2" comes first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            // Leading zeros are dropped but one digit is always kept, so "000" compares as "0".
            // After that, a shorter run is the smaller number, and runs of equal length compare
            // digit by digit. "007" and "7" tie here.
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0)
                return order;
            i = ei;
            j = ej;
            continue;
        }
        // Any character outside a digit run is compared on its own, ignoring letter case.
        if (const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
            order != 0)
            return order;
        ++i;
        ++j;
    }
    // The loop stops when either name runs out, so the name with fewer characters left sorts
    // first: "scan" comes before "scan2".
    return int(a.size() - i) - int(b.size() - j) < 0 ? -1 : (a.size() - i == b.size() - j ? 0 : 1);
}

} // namespace

StashInboxMonitor::StashInboxMonitor(const QString &packagePath, QObject *parent)
    : QObject(parent)
    , m_inbox(inboxPathOfPackage(packagePath))
{
    // The timer is only set up here and does not run until start().
    m_timer.setInterval(PollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StashInboxMonitor::updateFolderContents);
}

StashInboxMonitor::~StashInboxMonitor() = default;

QString StashInboxMonitor::inboxPathOfPackage(const QString &packagePath)
{
    return QDir(packagePath).filePath(FolderName);
}

QStringList StashInboxMonitor::listFolder(const QString &folder)
{
    // Names only, never followed: a link to a folder is listed as itself.
    QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Only the exact lowercase name is dropped.
    names.removeAll(kDSStore);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = naturalCompare(a, b);
        // Names that tie naturally, such as "AB" and "ab" or "007" and "7", fall back to ordinal
        // order. That gives every read the same order, so the listing comparison in
        // updateFolderContents() reports no change when nothing changed.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

void StashInboxMonitor::start()
{
    // Reads the folder at once, so the listing is filled before the first tick.
    updateFolderContents();
    m_timer.start();
}

void StashInboxMonitor::stop()
{
    m_timer.stop();
}

void StashInboxMonitor::updateFolderContents()
{
    const QStringList names = listFolder(m_inbox);
    if (names == m_contents)
        return;
    m_contents = names;
    // The selection is pruned only after this signal, so a handler of contentsChanged() can still
    // see selected names that have gone.
    emit contentsChanged();
    QStringList still;
    for (const QString &name : m_selected)
        if (m_contents.contains(name))
            still.append(name);
    if (still != m_selected) {
        m_selected = still;
        emit selectionChanged();
    }
}

void StashInboxMonitor::setSelectedNames(const QStringList &names)
{
    // Walks the listing, not the argument, so unknown names and duplicates drop out and the
    // listing order is kept. Example: listing [a, b, c] and names [c, x, a, a] select [a, c].
    QStringList chosen;
    for (const QString &name : m_contents)
        if (names.contains(name))
            chosen.append(name);
    if (chosen == m_selected)
        return;
    m_selected = chosen;
    emit selectionChanged();
}

QStringList StashInboxMonitor::selectedPaths() const
{
    QStringList paths;
    for (const QString &name : m_selected)
        if (const QString path = pathOf(name); !path.isEmpty())
            paths.append(path);
    return paths;
}

QString StashInboxMonitor::pathOf(const QString &name) const
{
    if (!AttachmentNames::problemWithName(name).isEmpty())
        return {};
    return QDir(m_inbox).filePath(name);
}

QString StashInboxMonitor::problemWithEntryName(const QString &name)
{
    if (const QString problem = AttachmentNames::problemWithName(name); !problem.isEmpty())
        return QStringLiteral("\"%1\" cannot name a file in the inbox: %2").arg(name, problem);
    if (name == kDSStore)
        return QStringLiteral("\".DS_Store\" is never taken from the inbox");
    return {};
}

QString StashInboxMonitor::entryPath(const QString &name, QString *why) const
{
    // `why` is written unconditionally on every refusal, so it must point to a string.
    if (const QString problem = problemWithEntryName(name); !problem.isEmpty()) {
        *why = problem;
        return {};
    }
    // Lists the folder afresh instead of using the cache, so this works before start() and sees
    // entries added since the last poll.
    const QStringList listed = listFolder(m_inbox);
    if (listed.contains(name))
        return QDir(m_inbox).filePath(name);
    QStringList nearly;
    // Example: with "scan.pdf" listed, the name "Scan.PDF" is refused, and the message suggests
    // "scan.pdf".
    for (const QString &entry : listed)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            nearly.append(entry);
    if (!nearly.isEmpty())
        *why = QStringLiteral("There is no \"%1\" in the inbox; letter case counts: did you mean \"%2\"?")
                   .arg(name, nearly.join(QStringLiteral("\" or \"")));
    else
        *why = QStringLiteral("There is no \"%1\" in the inbox %2").arg(name, m_inbox);
    return {};
}

QStringList StashInboxMonitor::deleteFile()
{
    QStringList failed;
    for (const QString &name : m_selected) {
        const QString path = pathOf(name);
        // A name without a valid path counts as a failure too, and is logged with an empty path.
        if (path.isEmpty() || !QFile::moveToTrash(path)) {
            Log::always(QStringLiteral("StashInboxMonitor-deleteFile: %1 could not be moved to the trash").arg(path));
            failed.append(name);
        }
    }
    // The selection is cleared even when some entries failed to move.
    if (!m_selected.isEmpty()) {
        m_selected.clear();
        emit selectionChanged();
    }
    // Re-reads at once, so the listing drops the trashed entries without waiting for the next
    // poll.
    updateFolderContents();
    return failed;
}
