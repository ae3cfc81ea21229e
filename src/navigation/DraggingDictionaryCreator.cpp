/*
 * Builds the payload map for a drop from its drag. The drag's origin is found by walking up from
 * the object that started it to the nearest origin mark or web view, and the origin sets the
 * source name. Local file addresses are used as they are; web drags, and external drags with no
 * local files, pass their addresses through a file extractor, which is localFiles when none is
 * given. A view must be marked with markDragSource before its drags are read, because the mark is
 * a dynamic property looked up at drop time.
 */
#include "navigation/DraggingDictionaryCreator.h"

#include "base/Events.h"
#include "navigation/DragPayload.h"

#include <QMimeData>
#include <QObject>
#include <QUrl>

namespace {

// Dynamic property that holds the Origin as an int; markDragSource writes it and originOf reads it
// back.
const char *const kOriginProperty = "stashlyDragOrigin";

// Keeps only valid URLs, fully encoded, so that localFiles and the extractor get address text that
// QUrl can parse again.
QStringList addressesOf(const QMimeData *data)
{
    QStringList addresses;
    for (const QUrl &url : data->urls())
        if (url.isValid())
            addresses.append(url.toString(QUrl::FullyEncoded));
    return addresses;
}

} // namespace

void DraggingDictionaryCreator::markDragSource(QObject *view, Origin origin)
{
    if (view)
        view->setProperty(kOriginProperty, int(origin));
}

DraggingDictionaryCreator::Origin DraggingDictionaryCreator::originOf(const QObject *dragSource)
{
    // Walks the parent chain, so a child of a marked view shares its mark: an item widget inside a
    // view marked Inbox yields Inbox. The first mark or web view found wins.
    for (const QObject *object = dragSource; object; object = object->parent()) {
        const QVariant marked = object->property(kOriginProperty);
        if (marked.isValid())
            return Origin(marked.toInt());
        if (object->inherits("QWebEngineView"))
            return Origin::WebView;
    }
    // Reached when there is no starting object, as with a drag from another process, or when
    // nothing up the chain is marked.
    return Origin::External;
}

QString DraggingDictionaryCreator::sourceName(Origin origin)
{
    switch (origin) {
    case Origin::Inbox:
        return SourceInbox;
    case Origin::PhotoBrowser:
        return SourceIPhoto;
    case Origin::WebView:
        return SourceWeb;
    case Origin::External:
        break;
    }
    return SourceExternal;
}

QStringList DraggingDictionaryCreator::localFiles(const QStringList &addresses)
{
    QStringList files;
    for (const QString &address : addresses)
        if (const QUrl url(address); url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    return files;
}

QVariantMap DraggingDictionaryCreator::createDraggingDictionary(const QMimeData *data, const QObject *dragSource,
                                                                const FileExtractor &extractor)
{
    Origin origin = originOf(dragSource);
    // The photo browser marks its drags (taking them for photo-library
    // pictures only keeps the files where they are).
    if (origin == Origin::External && data && data->hasFormat(DragPayload::photoBrowserMimeType))
        origin = Origin::PhotoBrowser;
    // The source key is in every payload, even when the drag carries no data.
    QVariantMap payload { { EventKeys::source, sourceName(origin) } };
    if (!data)
        return payload;
    const QStringList addresses = addressesOf(data);
    // Without a given extractor, web addresses also go through localFiles, so only file: addresses
    // of a web drag become files.
    const FileExtractor extract = extractor ? extractor : FileExtractor(&DraggingDictionaryCreator::localFiles);
    QStringList files;
    switch (origin) {
    case Origin::Inbox:
    case Origin::PhotoBrowser:
        // The program's own lists offer their files by name.
        files = localFiles(addresses);
        break;
    case Origin::WebView:
        // Pictures and links of a page: the extractor fetches them into Temp.
        files = extract(addresses);
        break;
    case Origin::External:
        // File names first; only a drag without any turns its addresses into files.
        files = localFiles(addresses);
        if (files.isEmpty())
            files = extract(addresses);
        break;
    }
    // Removes empty strings, so a list holding only empty names leaves filePathArray out entirely.
    files.removeAll(QString());
    if (!files.isEmpty())
        payload.insert(EventKeys::filePathArray, files);
    return payload;
}
