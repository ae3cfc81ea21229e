/*
 * Decides, for each navigation or response the page engine asks about, whether the engine shows
 * the address, leaves it alone or downloads it itself. It does this by sorting a file name's
 * extension into the archive or document list. destinationForName picks the kind of folder, and
 * downloadRequestedURL joins that folder with a sanitised name and posts TBXMediaDownloadStarted;
 * both decide methods route through it. decidePolicyForMIMEType reads the Content-Disposition and
 * Content-Type headers first, then falls back to whether the address is local or the engine can
 * display the type. The only state is the library path, from which the inbox folder is built.
 */
#include "web/PolicyDelegate.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/PlatformPaths.h"
#include "base/Settings.h"
#include "web/SafeFileName.h"

#include <QDir>
#include <QFileInfo>

PolicyDelegate::PolicyDelegate(const QString &packagePath, QObject *parent)
    : QObject(parent)
    , m_package(packagePath)
{
}

const QStringList &PolicyDelegate::archiveExtensions()
{
    // The list is built once, on the first call, and every caller and instance shares it; C++
    // makes the initialisation of a function-local static thread-safe.
    static const QStringList list
        = { QStringLiteral("zip"),  QStringLiteral("dmg"),     QStringLiteral("sit"),  QStringLiteral("gz"),
            QStringLiteral("rar"),  QStringLiteral("torrent"), QStringLiteral("gzip"), QStringLiteral("7z"),
            QStringLiteral("sitx"), QStringLiteral("pkg"),     QStringLiteral("taz"),  QStringLiteral("tz") };
    return list;
}

const QStringList &PolicyDelegate::documentExtensions()
{
    static const QStringList list = { QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx") };
    return list;
}

PolicyDelegate::Destination PolicyDelegate::destinationForName(const QString &fileName)
{
    // suffix() is the text after the last dot, so "backup.tar.gz" yields "gz" and goes to
    // Downloads. A name with no dot, or one that ends in a dot, has an empty suffix and gets None.
    const QString extension = QFileInfo(fileName).suffix();
    if (extension.isEmpty())
        return Destination::None;
    if (archiveExtensions().contains(extension, Qt::CaseInsensitive))
        return Destination::Downloads;
    if (documentExtensions().contains(extension, Qt::CaseInsensitive))
        return Destination::Inbox;
    return Destination::None;
}

QString PolicyDelegate::downloadFolder()
{
    // An empty setting means no folder was chosen, so the platform's downloads directory is used
    // instead.
    const QString folder = Settings::text(Settings::DownloadPath);
    return folder.isEmpty() ? PlatformPaths::downloadsDirectory() : folder;
}

QString PolicyDelegate::inboxFolder() const
{
    // This only joins the path and creates no folder; downloadRequestedURL checks that the package
    // path is set before using it.
    return QDir(m_package).filePath(QStringLiteral("StashInbox"));
}

bool PolicyDelegate::downloadRequestedURL(const QUrl &url, const QString &filename)
{
    QString name = filename;
    if (name.isEmpty())
        name = url.fileName();
    // A name still wrapped in quotes, such as "\"report.pdf\"", splits into "", "report.pdf" and
    // "", three pieces, so the middle one is kept. A lone opening quote gives only two pieces and
    // leaves the name as it was.
    if (name.startsWith(u'"')) {
        const QStringList pieces = name.split(u'"');
        if (pieces.size() > 2)
            name = pieces.at(1);
    }
    QString folder;
    switch (destinationForName(name)) {
    case Destination::Downloads:
        folder = downloadFolder();
        break;
    case Destination::Inbox:
        // Without a library there is no inbox, so documents are shown rather than downloaded.
        if (m_package.isEmpty())
            return false;
        folder = inboxFolder();
        break;
    case Destination::None:
        return false;
    }
    // A server names the file; it must not pick the folder.
    const QString destination = QDir(folder).filePath(SafeFileName::forDownload(name));
    // The event carries the destination path and the fully encoded address. This method writes
    // nothing itself, so true only means the event was posted.
    EventBus::instance().post(Events::TBXMediaDownloadStarted, this,
                              { { EventKeys::filePath, destination },
                                { EventKeys::reqURL, url.toString(QUrl::FullyEncoded) },
                                { EventKeys::handleDownload, QStringLiteral("NO") } });
    return true;
}

PolicyDelegate::Decision PolicyDelegate::decidePolicyForNavigation(const QUrl &url)
{
    // A navigation is judged by the last part of the address's path alone. When that starts a
    // download, the engine is told to ignore the address, so the tab keeps what it shows.
    return downloadRequestedURL(url, url.fileName()) ? Decision::Ignore : Decision::Use;
}

QString PolicyDelegate::dispositionFileName(const QString &disposition)
{
    // Everything before the first semicolon, the disposition type, is skipped. Example:
    // `attachment; filename="a;b.pdf"` leaves ` filename="a;b.pdf"`, with quotes at 10 and 18,
    // which yields `a;b.pdf`. An opening quote with no closing one gives an empty name.
    const qsizetype semicolon = disposition.indexOf(u';');
    if (semicolon < 0)
        return {};
    const QString rest = disposition.mid(semicolon + 1);
    const qsizetype open = rest.indexOf(u'"');
    if (open >= 0) {
        const qsizetype close = rest.indexOf(u'"', open + 1);
        return close < 0 ? QString() : rest.mid(open + 1, close - open - 1);
    }
    // Unquoted: filename=manual.pdf
    const qsizetype equals = rest.indexOf(u'=');
    if (equals < 0)
        return {};
    // Without quotes the value runs to the next semicolon: `attachment; filename=manual.pdf;
    // size=10` gives `manual.pdf`.
    return rest.mid(equals + 1).section(u';', 0, 0).trimmed();
}

PolicyDelegate::Decision PolicyDelegate::decidePolicyForMIMEType(const Response &response)
{
    // A missing header yields an empty string, which the later branches treat as no attachment and
    // no name.
    const QString disposition = response.headers.value(QStringLiteral("content-disposition"));
    if (!response.headers.isEmpty()) {
        // Matched in lower case; the name keeps the case the server gave it.
        const QString lower = disposition.toLower();
        const QString name = dispositionFileName(disposition);
        // Not an attachment, or a .user.js script even when marked as one: only an octet-stream
        // body is taken over, and the engine is told to ignore it whether or not a download was
        // posted. Any other type falls through to the display checks below.
        if (lower.isEmpty() || !lower.contains(QLatin1String("attachment"))
            || response.url.path().endsWith(QLatin1String(".user.js"))) {
            if (response.headers.value(QStringLiteral("content-type"))
                    .toLower()
                    .contains(QLatin1String("application/octet-stream"))) {
                downloadRequestedURL(response.url, name);
                return Decision::Ignore;
            }
        } else {
            // An attachment whose extension the delegate does not claim is handed back for the
            // engine to download itself.
            return downloadRequestedURL(response.url, name) ? Decision::Ignore : Decision::Download;
        }
    }
    // This is also reached when the response has no headers at all. Local files are shown if the
    // engine can display them; folders and types it cannot display are ignored rather than
    // downloaded.
    if (response.url.isLocalFile())
        return response.isFolder || !response.canShowMIMEType ? Decision::Ignore : Decision::Use;
    if (response.canShowMIMEType)
        return Decision::Use;
    // Naming for a type the engine cannot show. When "attachment" comes first, the name is the
    // text after the first "=" of the second part, quotes kept; downloadRequestedURL strips them
    // later. Otherwise it is the text between the second part's first pair of quotes: `inline;
    // filename="x.zip"` gives `x.zip`.
    const QStringList parts = disposition.split(u';');
    QString name;
    if (parts.size() > 1) {
        if (parts.first().trimmed().toLower() == QLatin1String("attachment"))
            name = parts.at(1).section(u'=', 1).trimmed();
        else
            name = parts.at(1).section(u'"', 1, 1);
    }
    // The engine is told to ignore the response even when no extension matched, so such a type is
    // neither shown nor downloaded by the engine.
    downloadRequestedURL(response.url, name);
    return Decision::Ignore;
}
