/*
 * Maps a file to one of a few viewer kinds. It first asks the MIME database: PDF by type or
 * inheritance, then the image, video and audio families. If that gives no kind, it looks up the
 * name's extension in a fixed table. The content step gives only PDF, image, video or audio. The
 * table alone yields "webarchive". The table is the only source of "other", as the default for any
 * extension it lacks.
 */
#include "navigation/TBXFileTypeDeterminator.h"

#include "navigation/AttachmentNames.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace {

bool conformsTo(const QMimeType &type, const QString &name)
{
    // A type counts when it is the named type itself or a subtype of it.
    return type.name() == name || type.inherits(name);
}

// A whole family ("image/...") counts when the type or one of its ancestors is in it.
bool inFamily(const QMimeType &type, QLatin1StringView prefix)
{
    if (type.name().startsWith(prefix))
        return true;
    for (const QString &parent : type.allAncestors())
        if (parent.startsWith(prefix))
            return true;
    return false;
}

const QHash<QString, QString> &extensionTable()
{
    // Built once, on first use. Each extension is stored in lower case and in upper case, so a
    // mixed-case extension finds no entry.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto add = [&t](const QString &type, const char *const list) {
            for (const QString &ext : QString::fromLatin1(list).split(QLatin1Char(' '))) {
                t.insert(ext, type);
                t.insert(ext.toUpper(), type);
            }
        };
        add(TBXFileTypeDeterminator::TypeImage, "gif jpeg jpg png tif tiff bmp ico icns");
        // "wma" is in the video list, as it always was.
        add(TBXFileTypeDeterminator::TypeVideo,
            "mov 3g2 3gp 3gp2 3gpp 3gpp2 avc avi dv flv h264 hdmov m4e m4v movie mp2v mp4 mp4v mpeg mpg mpeg2 mpg2 "
            "mpeg4 mpg4 mv4 ogm ogv qt fla wma wmv asf asx mfx m2v divx");
        add(TBXFileTypeDeterminator::TypeAudio,
            "mp3 m3a aac aiff flac m1a m2a m4a m4b mdi midi mid mp1 mp2 mp2a mp4a mp4b ogg caf au sd2 snd amr");
        t.insert(QStringLiteral("webarchive"), TBXFileTypeDeterminator::TypeWebArchive);
        t.insert(QStringLiteral("pdf"), TBXFileTypeDeterminator::TypePDF);
        t.insert(QStringLiteral("PDF"), TBXFileTypeDeterminator::TypePDF);
        return t;
    }();
    return table;
}

} // namespace

QString TBXFileTypeDeterminator::determineFileTypeAtPath(const QString &path)
{
    const QString byContent = typeByContent(path);
    if (!byContent.isEmpty())
        return byContent;
    return typeByExtension(AttachmentNames::split(QFileInfo(path).fileName()).extension);
}

QString TBXFileTypeDeterminator::typeByContent(const QString &path)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    // The database's default type only says nothing was recognised, so it defers to the extension
    // table, the same as an unknown file does.
    if (!type.isValid() || type.isDefault())
        return {};
    if (conformsTo(type, QStringLiteral("application/pdf")))
        return TypePDF;
    const QString extension = AttachmentNames::split(QFileInfo(path).fileName()).extension;
    if (inFamily(type, QLatin1StringView("image/")))
        return extension == QLatin1String("ai") ? QString() : TypeImage;
    if (inFamily(type, QLatin1StringView("video/")))
        return TypeVideo;
    if (inFamily(type, QLatin1StringView("audio/")))
        return TypeAudio;
    return {};
}

QString TBXFileTypeDeterminator::typeByExtension(const QString &extension)
{
    // A missing or empty extension gives "other".
    return extensionTable().value(extension, TypeOther);
}
