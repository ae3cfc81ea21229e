/*
 * Keeps one list-model row per running download and drives each transfer to its end. A download
 * announced by the media event gets its row first and is then started through a hidden page; the
 * engine hands that request back through handleEngineDownload, which finds the row by its fully
 * encoded address and adopts it. Any request no row claims goes to the policy, then becomes a row
 * of its own through engineDownloadsItself, or is cancelled. adopt wires the request's signals,
 * and finished, failed and cancelDownload each remove the row. m_offered is set only while the
 * policy decides, so a row made during that call can adopt the pending request.
 */
#include "web/DownloadPanelController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "web/PolicyDelegate.h"
#include "web/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// An indeterminate bar creeps forward on each block and never quite fills.
constexpr qint64 kIndeterminateSize = 10000;
// Once an indeterminate bar reaches 9750 of its 10000 units it drops back to 8500, so it keeps
// moving without ever looking done.
constexpr qint64 kIndeterminateCeiling = 9750;
constexpr qint64 kIndeterminateFallback = 8500;
// A finished or failed message stays up for five seconds before the timer hides it.
constexpr int kMessageMs = 5000;

// Entries are matched against this text, so an announced address finds its request only when it is
// already in this fully encoded form.
QString urlText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

DownloadPanelController::DownloadPanelController(QWebEngineProfile *profile, PolicyDelegate *policy, QObject *parent)
    : QAbstractListModel(parent)
    , m_profile(profile)
    , m_policy(policy)
{
    // One shot per message; showMessage restarts it, so a new message gets the full interval
    // again.
    m_hideMessage.setSingleShot(true);
    m_hideMessage.setInterval(kMessageMs);
    connect(&m_hideMessage, &QTimer::timeout, this, [this] {
        m_messageVisible = false;
        emit panelChanged();
    });
    // Every download this profile offers comes back here, including the ones the hidden transfer
    // page starts.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadPanelController::handleEngineDownload);
    EventBus::instance().observe(this, Events::TBXMediaDownloadStarted,
                                 [this](const Event &e) { handleMediaDownloadStarted(e.userInfo); });
}

DownloadPanelController::~DownloadPanelController()
{
    // Cuts the event subscription and every live request's connections to this controller before
    // the entries go away.
    EventBus::instance().remove(this);
    for (DownloadObject &entry : m_entries)
        if (entry.download)
            entry.download->disconnect(this);
}

int DownloadPanelController::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DownloadPanelController::data(const QModelIndex &index, int role) const
{
    // Indexes from another model, or out of range, are turned away before m_entries.at is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DownloadObject &entry = m_entries.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case FilenameRole:
        return entry.filename;
    case SizeRole:
        return entry.dlSize;
    case ProgressRole:
        return entry.currProgress;
    case IndeterminateRole:
        return entry.indeterminateProgress;
    case SavePathRole:
        return entry.savePath;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadPanelController::roleNames() const
{
    // The names a declarative view binds to; each matches a case in data(), and the display role
    // is not among them.
    return { { FilenameRole, "filename" },
             { SizeRole, "dlSize" },
             { ProgressRole, "currProgress" },
             { IndeterminateRole, "indeterminateProgress" },
             { SavePathRole, "savePath" } };
}

// Linear search, first match wins; the pointer is good only until rows are added or removed, since
// the vector may move its entries.
const DownloadObject *DownloadPanelController::findDownloadWithURL(const QString &url) const
{
    for (const DownloadObject &entry : m_entries)
        if (entry.dlPath == url)
            return &entry;
    return nullptr;
}

// Null for any row outside 0..rowCount()-1; the same lifetime limit as findDownloadWithURL
// applies.
const DownloadObject *DownloadPanelController::entryAt(int row) const
{
    return row >= 0 && row < rowCount() ? &m_entries.at(size_t(row)) : nullptr;
}

void DownloadPanelController::handleMediaDownloadStarted(const QVariantMap &info)
{
    const QString filePath = info.value(EventKeys::filePath).toString();
    const QString folder = QFileInfo(filePath).absolutePath();
    DownloadObject entry;
    entry.dlPath = info.value(EventKeys::reqURL).toString();
    // Only the exact text YES sets handleDownload; a missing key or any other value leaves it
    // false.
    entry.handleDownload = info.value(EventKeys::handleDownload).toString() == QLatin1String("YES");
    QDir().mkpath(folder);
    // The folder is made first so the unused-name check looks in a real directory; the shown
    // filename is read back from the chosen path, which can differ from the requested name when
    // that one is taken.
    entry.savePath = SafeFileName::unusedPathIn(folder, QFileInfo(filePath).fileName());
    entry.filename = QFileInfo(entry.savePath).fileName();
    entry.tableindex = rowCount();
    Log::entry(QStringLiteral("DownloadPanelController-handleMediaDownloadStarted: %1").arg(entry.dlPath));
    beginInsertRows({}, rowCount(), rowCount());
    m_entries.push_back(entry);
    endInsertRows();
    // When the policy, while deciding on an engine request, announced this same address, that
    // request is adopted instead of starting a second transfer; handleEngineDownload then finds
    // the row through rowOf and stops.
    if (m_offered && urlText(m_offered->url()) == entry.dlPath) {
        adopt(m_entries.back(), m_offered);
        return;
    }
    // The hidden page is made once and reused; its download goes through the profile, so it
    // returns as a downloadRequested that handleEngineDownload matches to this row.
    if (!m_transferPage)
        m_transferPage = new QWebEnginePage(m_profile, this);
    m_transferPage->download(QUrl(entry.dlPath), entry.filename);
}

void DownloadPanelController::handleEngineDownload(QWebEngineDownloadRequest *request)
{
    // Kept pages are saved by whoever asked for them.
    if (!request || request->isSavePageDownload() || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString url = urlText(request->url());
    // Rows whose download has already finished are passed over, so a later download of the same
    // address goes to the policy and gets a row of its own.
    for (DownloadObject &entry : m_entries) {
        if (entry.dlPath != url)
            continue;
        // Ours, or the engine trying again after the connection broke: the
        // row and its file stay the same.
        if (!entry.download || !entry.download->isFinished()) {
            // The old request's connections are cut first so only the new one updates the row.
            if (entry.download)
                entry.download->disconnect(this);
            adopt(entry, request);
            return;
        }
    }
    // The engine found a response it will not show (an attachment, or a type it
    // cannot draw): the policy decides by the name the server gave.
    PolicyDelegate::Response response;
    // The policy gets a response built from the request: its MIME type, and its suggested name
    // wrapped in an attachment disposition header.
    response.url = request->url();
    response.headers.insert(QStringLiteral("content-type"), request->mimeType());
    response.headers.insert(QStringLiteral("content-disposition"),
                            QStringLiteral("attachment; filename=\"%1\"").arg(request->suggestedFileName()));
    // Set only for the length of the policy call, so handleMediaDownloadStarted, if reached from
    // inside it, can adopt this request.
    m_offered = request;
    const PolicyDelegate::Decision decision
        = m_policy ? m_policy->decidePolicyForMIMEType(response) : PolicyDelegate::Decision::Download;
    m_offered = nullptr;
    // A row holding the request now means a media download adopted it during the policy call;
    // going on would add a second row.
    if (rowOf(request) >= 0)
        return;
    if (decision == PolicyDelegate::Decision::Download)
        engineDownloadsItself(request);
    else
        request->cancel();
}

void DownloadPanelController::engineDownloadsItself(QWebEngineDownloadRequest *request)
{
    const QString suggested = SafeFileName::forDownload(request->suggestedFileName());
    QString path;
    // Names bound for the inbox go to an unused path there without asking; other names need the
    // chooser, and with neither the path stays empty.
    if (m_policy && PolicyDelegate::destinationForName(suggested) == PolicyDelegate::Destination::Inbox) {
        QDir().mkpath(m_policy->inboxFolder());
        path = SafeFileName::unusedPathIn(m_policy->inboxFolder(), suggested);
    } else if (m_choosePath) {
        path = m_choosePath(suggested);
    }
    // An empty path, from no chooser or a chooser that declined, cancels the request and adds no
    // row.
    if (path.isEmpty()) {
        request->cancel();
        return;
    }
    DownloadObject entry;
    entry.dlPath = urlText(request->url());
    entry.savePath = path;
    entry.filename = QFileInfo(path).fileName();
    entry.tableindex = rowCount();
    beginInsertRows({}, rowCount(), rowCount());
    m_entries.push_back(entry);
    endInsertRows();
    adopt(m_entries.back(), request);
}

// The lambdas look the row up again by request on every signal, because removals shift rows and
// push_back can move entries, so the entry reference is not kept.
void DownloadPanelController::adopt(DownloadObject &entry, QWebEngineDownloadRequest *request)
{
    entry.download = request;
    const QFileInfo target(entry.savePath);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            [this, request] { updateProgress(request); });
    // A total that becomes known later switches the row from the creeping bar to real byte counts.
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [this, request] {
        const int row = rowOf(request);
        if (row >= 0 && request->totalBytes() > 0) {
            DownloadObject &e = m_entries.at(size_t(row));
            e.indeterminateProgress = false;
            e.dlSize = request->totalBytes();
            e.currProgress = request->receivedBytes();
            emit dataChanged(index(row), index(row));
        }
    });
    // Only completion and interruption end the row; every other state leaves it as it is.
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            [this, request](QWebEngineDownloadRequest::DownloadState state) {
                if (state == QWebEngineDownloadRequest::DownloadCompleted)
                    finished(request);
                else if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                    failed(request, request->interruptReasonString());
            });
    // Accepting comes after the directory, the file name and the connections are set.
    request->accept();
    // The transfer has begun: the panel comes to the front with its expected size.
    entry.dlSize = request->totalBytes();
    // With no total yet (0 or less) the row uses the 10000-unit scale from 0; after 9750
    // received-bytes signals it sits at 8500 and climbs again.
    if (entry.dlSize <= 0) {
        entry.indeterminateProgress = true;
        entry.dlSize = kIndeterminateSize;
        entry.currProgress = 0;
    }
    m_panelVisible = true;
    emit panelChanged();
}

void DownloadPanelController::updateProgress(QWebEngineDownloadRequest *request)
{
    const int row = rowOf(request);
    if (row < 0)
        return;
    DownloadObject &entry = m_entries.at(size_t(row));
    // An unknown-size bar moves one unit per signal, not by the bytes received.
    if (entry.indeterminateProgress) {
        entry.currProgress += 1;
        if (entry.currProgress >= kIndeterminateCeiling)
            entry.currProgress = kIndeterminateFallback;
    } else {
        entry.currProgress = request->receivedBytes();
    }
    emit dataChanged(index(row), index(row));
}

void DownloadPanelController::finished(QWebEngineDownloadRequest *request)
{
    const int row = rowOf(request);
    if (row < 0)
        return;
    // Copied because removeRow erases it.
    const DownloadObject entry = m_entries.at(size_t(row));
    // The path actually written is read back from the request, not from the entry.
    const QString written = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    removeRow(row);
    if (entry.handleDownload) {
        const QString path = QDir(PolicyDelegate::downloadFolder()).filePath(entry.filename);
        EventBus::instance().post(
            Events::TBXHandleDownloadedMedia, this,
            { { QStringLiteral("fileArray"), QStringList { path } }, { QString(), QStringLiteral("webdownload") } });
    } else {
        showMessage(tr("File Download Complete"),
                    tr("%1 has been downloaded to your Downloads folder").arg(entry.filename));
    }
    // Emitted on both branches, after the row is gone.
    emit downloadFinished(written);
}

void DownloadPanelController::failed(QWebEngineDownloadRequest *request, const QString &error)
{
    const int row = rowOf(request);
    if (row < 0)
        return;
    const DownloadObject entry = m_entries.at(size_t(row));
    // The request is cancelled before its partial file at savePath is deleted.
    request->cancel();
    QFile::remove(entry.savePath);
    removeRow(row);
    Log::always(QStringLiteral("Pantrix: File Download Error: %1").arg(error));
    showMessage(tr("Download Failed"), tr("Error: %1").arg(error));
    emit downloadFailed(entry.dlPath, error);
}

void DownloadPanelController::cancelDownload(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const DownloadObject entry = m_entries.at(size_t(row));
    // The row goes first; the request is then disconnected so none of its later signals reach this
    // controller before it is cancelled.
    removeRow(row);
    if (entry.download) {
        entry.download->disconnect(this);
        entry.download->cancel();
    }
    // A cancelled transfer leaves nothing half written behind.
    QFile::remove(entry.savePath);
}

// -1 when no row holds the request.
int DownloadPanelController::rowOf(const QWebEngineDownloadRequest *request) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].download == request)
            return int(i);
    return -1;
}

// Every later row's tableindex moves down by one, e.g. removing row 1 of 3 renumbers the last from
// 2 to 1; the panel hides only when no row is left.
void DownloadPanelController::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_entries.erase(m_entries.begin() + row);
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].tableindex = int(i);
    endRemoveRows();
    if (m_entries.empty())
        m_panelVisible = false;
    emit panelChanged();
}

void DownloadPanelController::showMessage(const QString &title, const QString &text)
{
    m_messageTitle = title;
    m_messageText = text;
    m_messageVisible = true;
    m_hideMessage.start();
    emit panelChanged();
}
