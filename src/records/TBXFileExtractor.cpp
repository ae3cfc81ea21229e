/*
 * Turns dragged address texts into local paths: file addresses become their paths, texts that are
 * neither file nor http(s) addresses pass through, and web addresses are fetched, decoded and
 * written as JPEG files in the Temp folder. When a web address on the configured search host gives
 * no picture, the picture's own address is taken out of it and fetched instead. targetPath names
 * the output with safeFileName and a counter, so no file or link already in Temp is reused.
 * Failures are gathered in m_problems, which each extraction clears first.
 */
#include "records/TBXFileExtractor.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "records/RecordPackageFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Fetched pictures are read whole or not at all.
const ImageFileLoader::Options kWhole { {}, true };

// Only these two schemes are fetched; any other non-file address is handed back as plain text by
// the extractor.
bool isWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

// Example: "../a/b.png" becomes ".._a_b.png" after replacement, then "_a_b.png" once the leading
// dots go.
QString TBXFileExtractor::safeFileName(const QString &name, int maximumBytes)
{
    QString safe = name;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // Characters are removed from the end until the UTF-8 size fits, so a long name can lose its
    // extension.
    while (safe.toUtf8().size() > maximumBytes)
        safe.chop(1);
    return safe;
}

TBXFileExtractor::TBXFileExtractor(const QString &tempFolder)
    : m_tempFolder(tempFolder)
{
}

ImageFileLoader::Result TBXFileExtractor::fetchImage(const QUrl &url, int timeoutMs,
                                                     const ImageFileLoader::Options &options)
{
    if (!isWebAddress(url))
        return { QImage(), QStringLiteral("it is not a web address") };
    const QByteArray data = RecordPackageFiles::defaultFetch(url, timeoutMs);
    // An empty body counts as failure whatever the cause, and no decoding is tried.
    if (data.isEmpty())
        return { QImage(), QStringLiteral("nothing could be fetched from %1").arg(url.toDisplayString()) };
    ImageFileLoader::Result result = ImageFileLoader::loadData(data, options);
    if (result.image.isNull())
        result.error = QStringLiteral("what %1 gave is no picture (%2)").arg(url.toDisplayString(), result.error);
    return result;
}

QString TBXFileExtractor::imageAddressOfSearchResult(const QString &address)
{
    static const QString start = QStringLiteral("&imgurl=");
    static const QString end = QStringLiteral("&imgrefurl=");
    const qsizetype from = address.indexOf(start);
    if (from < 0)
        return {};
    QString rest = address.mid(from + start.size());
    const qsizetype to = rest.indexOf(end);
    if (to >= 0)
        rest.truncate(to);
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

QString TBXFileExtractor::targetPath(const QString &wanted) const
{
    const QDir temp(m_tempFolder);
    // Room for a counter within the usual limit of 255 bytes.
    QString name = safeFileName(wanted, 200);
    // With no usable name (none wanted, or one that became empty), the name is the clock value
    // with six decimals plus ".jpg".
    if (name.isEmpty())
        name = QString::number(Clock::timeIntervalSinceReferenceDate(), 'f', 6) + QStringLiteral(".jpg");
    const QFileInfo info(name);
    // Example: when photo.jpg exists, the next tries are photo-1.jpg, photo-2.jpg and so on;
    // completeBaseName keeps inner dots, so a.b.png gives a.b-1.png.
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString path = temp.filePath(name);
    // A link in Temp must not carry the write elsewhere, and nothing there is replaced.
    for (int n = 1; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++n)
        path = temp.filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    return path;
}

QStringList TBXFileExtractor::extractFilesFromDraggedArrayOfURLStrings(const QStringList &urlStrings)
{
    m_problems.clear();
    QStringList paths;
    // Each text is handled on its own; the result keeps input order but leaves out web addresses
    // that gave no file.
    for (const QString &text : urlStrings) {
        const QUrl url(text);
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
            continue;
        }
        if (!isWebAddress(url)) {
            paths.append(text);
            continue;
        }
        // The dragged address itself is always fetched first.
        ImageFileLoader::Result picture = fetchImage(url, m_timeoutMs, kWhole);
        QString wanted;
        // Only when that gives no picture and the host equals m_searchHost is the embedded address
        // tried; its file name then names the output, otherwise wanted stays empty and the clock
        // name is used.
        if (picture.image.isNull() && url.host() == m_searchHost) {
            // A search result page: the picture's own address is inside it.
            const QUrl own(imageAddressOfSearchResult(text));
            if (isWebAddress(own)) {
                picture = fetchImage(own, m_timeoutMs, kWhole);
                if (!picture.image.isNull())
                    wanted = own.fileName();
            }
        }
        if (picture.image.isNull()) {
            Log::always(QStringLiteral("Cannot get image"));
            // The reason kept is that of the last fetch tried.
            m_problems.append(picture.error);
            continue;
        }
        const QString target = targetPath(wanted);
        QString why;
        // Temp is made only when a picture is about to be written; quality 0 is passed to
        // writeJpeg.
        if (!QDir().mkpath(m_tempFolder) || !RecordPackageFiles::writeJpeg(picture.image, target, 0, &why)) {
            Log::always(QStringLiteral("file save fail: %1").arg(target));
            m_problems.append(QStringLiteral("%1 could not be written: %2").arg(target, why));
            continue;
        }
        paths.append(target);
    }
    return paths;
}
