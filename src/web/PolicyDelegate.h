#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The download policy of the browser: which addresses become downloads and
// where they go. Archives and disk images go to the folder in the setting
// DownloadPath, PDF and Word documents into the library's StashInbox; every
// other address is shown. A download it starts is announced with
// TBXMediaDownloadStarted, which the download panel turns into a transfer.
class PolicyDelegate : public QObject
{
    Q_OBJECT

public:
    enum class Destination { None, Downloads, Inbox };
    // What the page engine is told: show the address, leave it alone (a
    // download took it over), or download it itself.
    enum class Decision { Use, Ignore, Download };

    // A response the page engine asks about. Header names in lower case.
    struct Response
    {
        QUrl url;
        QMap<QString, QString> headers;
        bool canShowMIMEType = false;
        bool isFolder = false;
    };

    // `packagePath`: the library whose StashInbox takes documents.
    explicit PolicyDelegate(const QString &packagePath, QObject *parent = nullptr);

    // Extensions, compared without regard to case.
    static const QStringList &archiveExtensions();
    static const QStringList &documentExtensions();
    static Destination destinationForName(const QString &fileName);

    // The folder the setting DownloadPath names (the desktop's download folder
    // while it names none), and the library's inbox.
    static QString downloadFolder();
    QString inboxFolder() const;

    // Starts a download of `url` when the name (or, when empty, the last part of
    // the address) has an extension of one of the lists; false otherwise.
    bool downloadRequestedURL(const QUrl &url, const QString &filename);

    // A page navigates to `url`, in its own window or a new one.
    Decision decidePolicyForNavigation(const QUrl &url);
    // The engine has the response's headers and asks whether to show it.
    Decision decidePolicyForMIMEType(const Response &response);

    // The name a Content-Disposition header gives, quoted or not; empty if none.
    static QString dispositionFileName(const QString &disposition);

private:
    QString m_package;
};
