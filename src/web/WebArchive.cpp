/*
 * Converts a WebArchive to and from the nested map of keys that a binary property list holds, and
 * writes it to disk. Each resource becomes a map of data, MIME type, address and, when set, text
 * encoding. The main resource also carries an empty frame name, and the subresource list is
 * written only when it is non-empty. write serialises through PropertyList and QSaveFile, and
 * writeInto first picks a free name in a folder.
 */
#include "web/WebArchive.h"

#include "base/PropertyList.h"
#include "web/SafeFileName.h"

#include <QDir>
#include <QSaveFile>

namespace {

const QString kMain = QStringLiteral("WebMainResource");
const QString kSubresources = QStringLiteral("WebSubresources");
const QString kData = QStringLiteral("WebResourceData");
const QString kMIMEType = QStringLiteral("WebResourceMIMEType");
const QString kEncoding = QStringLiteral("WebResourceTextEncodingName");
const QString kURL = QStringLiteral("WebResourceURL");
const QString kFrameName = QStringLiteral("WebResourceFrameName");

QVariantMap resourceToMap(const WebResource &resource, bool main)
{
    QVariantMap map { { kData, resource.data },
                      { kMIMEType, resource.mimeType },
                      { kURL, resource.url.toString(QUrl::FullyEncoded) } };
    if (!resource.textEncodingName.isEmpty())
        map.insert(kEncoding, resource.textEncodingName);
    if (main)
        map.insert(kFrameName, QString());
    return map;
}

WebResource resourceFromMap(const QVariantMap &map)
{
    // Missing keys read back as empty values, so a map without an encoding gives an empty
    // textEncodingName, mirroring how resourceToMap leaves that key out.
    return { map.value(kData).toByteArray(), map.value(kMIMEType).toString(), map.value(kEncoding).toString(),
             QUrl(map.value(kURL).toString()) };
}

} // namespace

QVariantMap WebArchive::toPropertyList() const
{
    QVariantMap root { { kMain, resourceToMap(mainResource, true) } };
    if (!subresources.isEmpty()) {
        QVariantList list;
        for (const WebResource &resource : subresources)
            list.append(resourceToMap(resource, false));
        root.insert(kSubresources, list);
    }
    return root;
}

WebArchive WebArchive::fromPropertyList(const QVariantMap &plist)
{
    WebArchive archive;
    archive.mainResource = resourceFromMap(plist.value(kMain).toMap());
    // A missing or non-list subresources entry converts to an empty list, so the loop adds
    // nothing.
    for (const QVariant &item : plist.value(kSubresources).toList())
        archive.subresources.append(resourceFromMap(item.toMap()));
    return archive;
}

bool WebArchive::write(const QString &path, QString *error) const
{
    const QByteArray bytes = PropertyList::toBinary(toPropertyList());
    QSaveFile file(path);
    // The checks short-circuit in order, so an empty serialisation is reported before any file is
    // opened. Without commit(), QSaveFile discards its temporary file.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = bytes.isEmpty() ? QStringLiteral("The page could not be archived.") : file.errorString();
        return false;
    }
    return true;
}

QString WebArchive::writeInto(const QString &folder, const QString &title, QString *error) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be made.").arg(folder);
        return {};
    }
    // The free name is chosen before writing, so two archives with the same title become
    // "Title.webarchive" and "Title 2.webarchive".
    const QString path
        = SafeFileName::unusedPathIn(folder, SafeFileName::forPageTitle(title) + QStringLiteral(".webarchive"));
    return write(path, error) ? path : QString();
}
