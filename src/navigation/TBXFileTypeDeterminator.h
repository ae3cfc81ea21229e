#pragma once

#include <QString>

// The kind of an attached file, which decides how the viewer shows it: the
// content type first (through the MIME database), then a fixed table of
// extensions.
class TBXFileTypeDeterminator
{
public:
    static inline const QString TypeImage = QStringLiteral("image");
    static inline const QString TypePDF = QStringLiteral("PDF");
    static inline const QString TypeVideo = QStringLiteral("video");
    static inline const QString TypeAudio = QStringLiteral("audio");
    static inline const QString TypeWebArchive = QStringLiteral("webarchive");
    static inline const QString TypeOther = QStringLiteral("other");

    // "image", "PDF", "video", "audio", "webarchive" or "other".
    static QString determineFileTypeAtPath(const QString &path);

    // The content-type step alone: empty when the content type says none of
    // the kinds (or nothing is known of the file).
    static QString typeByContent(const QString &path);
    // The extension table alone. Each extension matches in all lower case or
    // all upper case only; "Jpg" matches nothing.
    static QString typeByExtension(const QString &extension);
};
