#include "base/ImageFileLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Empty for a regular file; otherwise what it is.
QString notRegular(const struct stat &status)
{
    const mode_t mode = status.st_mode;
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}
#endif

// Opens `file` for reading when `path` is a regular file (symbolic links
// followed); otherwise says why not.
QString openRegularFile(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? QStringLiteral("there is no such file") : QString::fromLocal8Bit(std::strerror(errno));
    if (QString kind = notRegular(status); !kind.isEmpty())
        return kind;
    // Opened without waiting and checked again: a file swapped for a pipe
    // since the check above must not block the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::fstat(fd, &status) != 0 || !notRegular(status).isEmpty()) {
        ::close(fd);
        return QStringLiteral("it is not a regular file");
    }
    // Reads of a regular file never wait, so the descriptor stays as it is.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return QString();
#else
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
#endif
}

// What the reader would allocate for the whole picture: rows padded to four
// bytes, as images hold them.
qint64 bytesOf(const QSize &size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (qint64(size.width()) * bits + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

// Whether the end marker of a JPEG stream lies near the end of `device`
// (some cameras append a little data after it).
bool endsLikeJpeg(QIODevice *device)
{
    const qint64 size = device->size();
    if (size <= 0 || device->isSequential())
        return true;
    const qint64 tail = qMin<qint64>(size, 64 * 1024);
    if (!device->seek(size - tail))
        return true;
    return device->read(tail).contains("\xFF\xD9");
}

} // namespace

ImageFileLoader::Result ImageFileLoader::load(const QString &path)
{
    return load(path, Options());
}

ImageFileLoader::Result ImageFileLoader::load(const QString &path, const Options &options)
{
    QFile file(path);
    if (const QString why = openRegularFile(file, path); !why.isEmpty())
        return { QImage(), why };
    return read(&file, options);
}

ImageFileLoader::Result ImageFileLoader::loadData(const QByteArray &data, const Options &options)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, options);
}

ImageFileLoader::Result ImageFileLoader::read(QIODevice *device, const Options &options)
{
    const QSize fitWithin = options.fitWithin;
    Result result;
    QImageReader reader(device);
    QSize size = reader.size();
    if (size.isValid()) {
        const qint64 bytes = bytesOf(size, reader.imageFormat());
        if (bytes > maximumBytes) {
            // Halving steps are the reductions a JPEG decodes at directly.
            int reduction = 2;
            while (reduction < largestReduction && bytes / (qint64(reduction) * reduction) > maximumBytes)
                reduction *= 2;
            if (bytes / (qint64(reduction) * reduction) > maximumBytes) {
                result.error = QStringLiteral("at %1 x %2 pixels it is too large").arg(size.width()).arg(size.height());
                return result;
            }
            // A reader that cannot scale while reading would hold the whole picture first.
            if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
                result.error = QStringLiteral("at %1 x %2 pixels a %3 picture is too large to read")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(QString::fromLatin1(reader.format().toUpper()));
                return result;
            }
            size = QSize((size.width() + reduction - 1) / reduction, (size.height() + reduction - 1) / reduction);
            reader.setScaledSize(size);
        }
        // Only what is kept is decoded, where the format can do that.
        if (fitWithin.isValid() && (size.width() > fitWithin.width() || size.height() > fitWithin.height())
            && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(size.scaled(fitWithin, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    // The JPEG decoder fills a picture cut short with grey and calls it read;
    // a picture without its end marker is damaged, not a photo of grey.
    if (options.wholePicturesOnly && jpeg && !endsLikeJpeg(device)) {
        result.image = QImage();
        result.error = QStringLiteral("the JPEG picture is cut short");
        return result;
    }
    if (fitWithin.isValid() && (result.image.width() > fitWithin.width() || result.image.height() > fitWithin.height()))
        result.image = result.image.scaled(fitWithin, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}
