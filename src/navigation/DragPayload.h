#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ManagedObject;
class QMimeData;

// What drags carry between the program's views: records as the record
// reference type (their object URIs, one per line), and files as the drag
// payload {source, filePathArray} that the drop targets post.
class DragPayload
{
public:
    // The record reference type, TBXManagedObjectIDPboardType.
    static inline const QString recordMimeType = QStringLiteral("application/x-tbxmanagedobjectidpboardtype");
    static inline const QString sourceExternal = QStringLiteral("external");
    static inline const QString sourcePhotoBrowser = QStringLiteral("iphoto");
    // Marks a drag of pictures out of the photo library browser.
    static inline const QString photoBrowserMimeType = QStringLiteral("application/x-stashly-photo-browser");

    static QMimeData *mimeDataForRecords(const QList<ManagedObject *> &records);
    static bool hasRecords(const QMimeData *data);
    static QStringList recordURIs(const QMimeData *data);
    // Pictures dragged out of the photo library browser: their files, marked
    // so that a drop here takes them as photo-library pictures.
    static QMimeData *mimeDataForPictures(const QStringList &paths);

    // The payload of a drag whose starting view is not known: `source` "iphoto"
    // from the photo library browser, "external" otherwise, and `filePathArray`
    // with the local files it carries (missing when none). Drop targets use
    // DraggingDictionaryCreator with the drag's source.
    static QVariantMap fromMimeData(const QMimeData *data);
    static bool hasFiles(const QVariantMap &payload);
};
