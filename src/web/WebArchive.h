#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// A kept page: its main resource and the resources it was drawn with, written
// as a binary property list (WebMainResource, WebSubresources) that the web
// archive viewer reads.
struct WebResource
{
    QByteArray data;
    QString mimeType;
    QString textEncodingName; // empty for binary resources
    QUrl url;
};

class WebArchive
{
public:
    WebResource mainResource;
    QList<WebResource> subresources;

    QVariantMap toPropertyList() const;
    static WebArchive fromPropertyList(const QVariantMap &plist);

    // Writes the archive to `path` in one step (a failed write leaves any
    // earlier file untouched); false with the reason.
    bool write(const QString &path, QString *error) const;
    // Writes it into `folder` under the title made safe plus ".webarchive",
    // never over an existing file. The written path, or empty on failure.
    QString writeInto(const QString &folder, const QString &title, QString *error) const;
};
