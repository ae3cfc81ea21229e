#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QMimeData;
class QObject;

// Builds the drag payload {source, filePathArray} that every drop target of
// the record views, the file list and the source list posts. Where a drag
// comes from decides its source: the inbox list ("inbox"), the photo library
// browser ("iphoto"), a web view ("web"), anything else ("external").
//
// The origin is read from the object that started the drag, which exists only
// for drags inside this process: a drag from another program never counts as
// coming from the inbox, so it can never ask for its files to be taken away.
// Drags of the photo browser are also known by their mark (DragPayload).
class DraggingDictionaryCreator
{
public:
    enum class Origin { External, Inbox, PhotoBrowser, WebView };

    static inline const QString SourceInbox = QStringLiteral("inbox");
    static inline const QString SourceIPhoto = QStringLiteral("iphoto");
    static inline const QString SourceWeb = QStringLiteral("web");
    static inline const QString SourceExternal = QStringLiteral("external");

    // Turns dragged address texts into local file paths (TBXFileExtractor);
    // without one, only addresses of local files are used.
    using FileExtractor = std::function<QStringList(const QStringList &addresses)>;

    // Marks `view` (and whatever lies inside it) as the start of drags of that origin.
    static void markDragSource(QObject *view, Origin origin);
    // The origin of a drag started by `dragSource` (none: from another program).
    // Any web view counts as a web view, marked or not.
    static Origin originOf(const QObject *dragSource);
    static QString sourceName(Origin origin);

    // createDraggingDictionaryWithDraggingInfo: the payload of a drag carrying
    // `data`, started by `dragSource`. filePathArray is missing when the drag
    // carried nothing usable.
    static QVariantMap createDraggingDictionary(const QMimeData *data, const QObject *dragSource,
                                                const FileExtractor &extractor = {});

    // The local files among address texts ("file:" addresses); the rest are skipped.
    static QStringList localFiles(const QStringList &addresses);
};
