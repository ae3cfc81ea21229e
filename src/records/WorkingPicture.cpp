/*
 * Locates, reads and writes the working picture, Temp/tmpImage.jpg inside a library package, which
 * thumbnail code reads back as a fitted preview. read tries a dropped text as a file address, then
 * as a web address, then as a plain path; readFile and preview wrap the loader's error with the
 * path involved. store makes Temp before writing the JPEG at quality 0.
 */
#include "records/WorkingPicture.h"

#include "records/RecordPackageFiles.h"
#include "records/TBXFileExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Pictures the user hands over are read whole or not at all, and never at
// more than the loader's memory bound.
const ImageFileLoader::Options kWhole { {}, true };

} // namespace

QString WorkingPicture::path(const QString &package)
{
    return QDir(package).filePath(QStringLiteral("Temp/") + fileName);
}

ImageFileLoader::Result WorkingPicture::read(const QString &nameOrAddress, int timeoutMs)
{
    const QUrl url(nameOrAddress);
    if (url.isLocalFile())
        return readFile(url.toLocalFile());
    // A failed fetch falls back to reading a file only when a file named exactly like the address
    // exists; otherwise the fetch's reason is returned.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        ImageFileLoader::Result fetched = TBXFileExtractor::fetchImage(url, timeoutMs, kWhole);
        if (!fetched.image.isNull() || !QFileInfo::exists(nameOrAddress))
            return fetched;
    }
    return readFile(nameOrAddress);
}

ImageFileLoader::Result WorkingPicture::readFile(const QString &path)
{
    ImageFileLoader::Result result = ImageFileLoader::load(path, kWhole);
    if (result.image.isNull())
        result.error = QStringLiteral("%1 is not a picture that can be read: %2").arg(path, result.error);
    return result;
}

bool WorkingPicture::store(const QImage &image, const QString &package, QString *why)
{
    // Without a Temp folder no write is attempted.
    if (!QDir().mkpath(QDir(package).filePath(QStringLiteral("Temp")))) {
        if (why)
            *why = QStringLiteral("the folder Temp of the library cannot be made");
        return false;
    }
    return RecordPackageFiles::writeJpeg(image, path(package), quality, why);
}

ImageFileLoader::Result WorkingPicture::preview(const QString &package)
{
    ImageFileLoader::Options options;
    options.fitWithin = QSize(previewSide, previewSide);
    options.wholePicturesOnly = true;
    // Reads the file on disk, so it shows whatever was last written to the working picture's path.
    ImageFileLoader::Result result = ImageFileLoader::load(path(package), options);
    if (result.image.isNull())
        result.error = QStringLiteral("the picture in %1 cannot be read: %2").arg(path(package), result.error);
    return result;
}
