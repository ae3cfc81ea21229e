/*
 * Builds the package paths for a record's files and thumbnail, and writes, copies and fetches the
 * bytes that go there. Each writer first calls replaceLink, so a symbolic link at the target is
 * removed rather than followed. It then writes through QSaveFile or, in writeFileUnsynced, through
 * a temporary file renamed over the target. fetch goes through a process-wide Fetcher slot that
 * setFetcher fills. While that slot is empty, fetch falls back to defaultFetch, which reads local
 * files directly and runs HTTP(S) requests in a nested event loop.
 */
#include "records/RecordPackageFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>

// A static library's resources must be registered by name before use.
static void initRecordResources()
{
    // Q_INIT_RESOURCE takes the resource file's base name, records; placeholderImageData calls
    // this before opening the :/records/ path.
    Q_INIT_RESOURCE(records);
}

namespace {

RecordPackageFiles::Fetcher &installedFetcher()
{
    static RecordPackageFiles::Fetcher fetcher;
    return fetcher;
}

// A saved file follows a symbolic link to its target; a link in the package
// is replaced instead, so that no write of ours lands outside the package.
bool replaceLink(const QString &path, QString *error)
{
    // True when there is no link or the link was removed; a plain file or a missing path passes
    // unchanged.
    if (!QFileInfo(path).isSymLink() || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("the link %1 cannot be replaced").arg(path);
    return false;
}

} // namespace

QString RecordPackageFiles::filesFolder(const QString &package, const QString &recordIDText)
{
    return QDir(package).filePath(QStringLiteral("Files/") + recordIDText);
}

QString RecordPackageFiles::thumbnailPath(const QString &package, const QString &recordIDText)
{
    return QDir(package).filePath(QStringLiteral("Thumbnails/") + recordIDText);
}

QByteArray RecordPackageFiles::placeholderImageData()
{
    // The resource is read once, on the first call, and the bytes are kept; a resource that cannot
    // be opened leaves the cached bytes empty for the life of the process.
    static const QByteArray data = [] {
        initRecordResources();
        QFile file(QStringLiteral(":/records/camera.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

bool RecordPackageFiles::writeFile(const QString &path, const QByteArray &data, QString *error)
{
    if (!replaceLink(path, error))
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and moves it into place only in commit, so a failed
    // open, a short write or a failed commit leaves any earlier file at path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool RecordPackageFiles::writeFileUnsynced(const QString &path, const QByteArray &data, QString *error)
{
    if (!replaceLink(path, error))
        return false;
    // Written beside the target and renamed over it, so that a reader never
    // sees half a file; a leftover of an interrupted write is replaced.
    const QString temp = path + QStringLiteral(".part");
    // NewOnly fails on an existing file, so a .part file left by an earlier interrupted write is
    // removed first.
    QFile::remove(temp);
    QFile file(temp);
    const bool written
        = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(data) == data.size() && file.flush();
    QString reason = written ? QString() : file.errorString();
    file.close();
    // Only a complete, flushed write is renamed; a failed rename reports errno's text, and either
    // failure path removes the .part file.
    if (written && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        reason = QStringLiteral("%1: %2").arg(path, qt_error_string(errno));
    else if (written)
        return true;
    if (error)
        *error = reason;
    QFile::remove(temp);
    return false;
}

bool RecordPackageFiles::copyFile(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(from, source.errorString());
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    QByteArray chunk;
    // Reads one mebibyte (1 << 20 bytes) at a time; an empty read ends the loop at end of file or
    // on a read error, and a short write breaks out early.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            break;
    }
    // A loop that stopped before the end of the source, for any reason, discards the partial
    // target instead of committing it.
    if (source.error() != QFileDevice::NoError || !source.atEnd()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(from, source.errorString());
        target.cancelWriting();
        return false;
    }
    if (!target.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(to, target.errorString());
        return false;
    }
    return true;
}

bool RecordPackageFiles::writeJpeg(const QImage &image, const QString &path, int quality, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("no picture");
        return false;
    }
    if (!replaceLink(path, error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        if (error)
            *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QDateTime RecordPackageFiles::creationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // birthTime is invalid where the file system keeps no creation time, and then the
    // last-modified time is used; either is returned in UTC, and a missing file gives an invalid
    // QDateTime.
    const QDateTime born = info.birthTime();
    return (born.isValid() ? born : info.lastModified()).toUTC();
}

QByteArray RecordPackageFiles::fetch(const QUrl &url)
{
    // An installed fetcher wins; the std::function converts to false only while it is empty.
    if (const Fetcher &f = installedFetcher())
        return f(url);
    return defaultFetch(url);
}

void RecordPackageFiles::setFetcher(Fetcher fetcher)
{
    installedFetcher() = std::move(fetcher);
}

QByteArray RecordPackageFiles::defaultFetch(const QUrl &url, int timeoutMs)
{
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // On timeout the reply is aborted, which finishes it with an error, so the loop below quits
    // and the result is empty.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // The loop runs only if the reply has not already finished, since a finished signal sent
    // before exec would leave the loop waiting; user input is held back while it runs.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return data;
}
