/*
 * Converts between drag data and the program's own forms. Records travel as object URIs joined by
 * newlines under recordMimeType, and pictures as file URLs plus a marker format. fromMimeData
 * hands the data to DraggingDictionaryCreator with a null source. The QMimeData objects returned
 * here have no parent, so whoever receives one owns it.
 */
#include "navigation/DragPayload.h"

#include "base/Events.h"
#include "navigation/DraggingDictionaryCreator.h"
#include "store/ManagedObject.h"

#include <QMimeData>
#include <QUrl>

QMimeData *DragPayload::mimeDataForRecords(const QList<ManagedObject *> &records)
{
    QStringList uris;
    for (const ManagedObject *record : records)
        uris.append(record->objectID().uriRepresentation());
    auto *data = new QMimeData;
    data->setData(recordMimeType, uris.join(QLatin1Char('\n')).toUtf8());
    return data;
}

bool DragPayload::hasRecords(const QMimeData *data)
{
    return data && data->hasFormat(recordMimeType);
}

QStringList DragPayload::recordURIs(const QMimeData *data)
{
    if (!hasRecords(data))
        return {};
    // Empty parts are skipped, so an empty payload or a trailing newline adds no blank URI.
    return QString::fromUtf8(data->data(recordMimeType)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QMimeData *DragPayload::mimeDataForPictures(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    data->setData(photoBrowserMimeType, QByteArray("1"));
    return data;
}

QVariantMap DragPayload::fromMimeData(const QMimeData *data)
{
    return DraggingDictionaryCreator::createDraggingDictionary(data, nullptr);
}

bool DragPayload::hasFiles(const QVariantMap &payload)
{
    return !payload.value(EventKeys::filePathArray).toStringList().isEmpty();
}
