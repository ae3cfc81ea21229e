#pragma once

#include "base/ImageFileLoader.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Turns web addresses dragged from a browser into local picture files: each
// picture is fetched (giving up after a time-out), checked to be a picture,
// and written as a JPEG into the library's Temp folder. File addresses become
// their paths; other texts pass through unchanged.
class TBXFileExtractor
{
public:
    // The image search engine whose result pages carry the picture's own
    // address after "&imgurl=" (the engine of the web search for photos).
    static inline const QString imageSearchHost = QStringLiteral("www.google.com");
    // How long one fetch may take.
    static constexpr int defaultTimeoutMs = 15000;

    explicit TBXFileExtractor(const QString &tempFolder);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setImageSearchHost(const QString &host) { m_searchHost = host; }

    // The local paths (or the texts passed through), in the order of the
    // addresses. An address whose picture cannot be had adds nothing; why is
    // in problems().
    QStringList extractFilesFromDraggedArrayOfURLStrings(const QStringList &urlStrings);
    // One line per address that gave no file, from the last extraction.
    const QStringList &problems() const { return m_problems; }

    // The picture at a web address, read in bounded memory; none, with the
    // reason, when the fetch fails, times out or brings no picture.
    static ImageFileLoader::Result fetchImage(const QUrl &url, int timeoutMs, const ImageFileLoader::Options &options);

    // The picture's own address inside an image search result address; empty
    // when it holds none.
    static QString imageAddressOfSearchResult(const QString &address);

    // `name` made safe as one file name of at most `maximumBytes`: no folder
    // separators or control characters, no leading dots, nothing that climbs out.
    static QString safeFileName(const QString &name, int maximumBytes);

private:
    // A file name in the Temp folder made from `wanted`, never leading out of
    // it and never replacing a file already there.
    QString targetPath(const QString &wanted) const;

    QString m_tempFolder;
    int m_timeoutMs = defaultTimeoutMs;
    QString m_searchHost = imageSearchHost;
    QStringList m_problems;
};
