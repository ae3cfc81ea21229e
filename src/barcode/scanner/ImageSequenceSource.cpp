/*
 * Plays a fixed list of pictures, in memory or as files, as a FrameSource driven by a QTimer. Each
 * timeout delivers one frame through deliverNext, and the timeout after the last frame stops the
 * timer and emits finished. setImages and setFiles each clear what the other set. Files are read
 * only when their frame is delivered, and with a repeat count each picture comes that many times
 * in a row.
 */
#include "barcode/scanner/ImageSequenceSource.h"

#include <QCollator>
#include <QDir>
#include <QImageReader>

ImageSequenceSource::ImageSequenceSource(QObject *parent)
    : FrameSource(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ImageSequenceSource::deliverNext);
}

void ImageSequenceSource::setImages(QList<QImage> images)
{
    m_images = std::move(images);
    m_paths.clear();
}

void ImageSequenceSource::setFiles(QStringList paths, Loader loader)
{
    m_paths = std::move(paths);
    m_images.clear();
    m_loader = std::move(loader);
}

QStringList ImageSequenceSource::filesInFolder(const QString &folder)
{
    QStringList filters;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    QStringList names = QDir(folder).entryList(filters, QDir::Files | QDir::Readable, QDir::NoSort);
    // Sorted by code unit, so names with upper-case letters come before lower-case ones.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

QList<FrameSource::Device> ImageSequenceSource::devices() const
{
    return { { QStringLiteral("images"), tr("Pictures") } };
}

bool ImageSequenceSource::start(const QString &, QString *)
{
    // Every start, including a restart, plays the sequence from its first frame; the id is
    // ignored.
    m_next = 0;
    m_timer.start();
    return true;
}

void ImageSequenceSource::stop()
{
    m_timer.stop();
}

QImage ImageSequenceSource::frameAt(int index) const
{
    // With repeat 3, indexes 0 to 2 map to picture 0 and indexes 3 to 5 to picture 1.
    const int item = index / m_repeat;
    if (!m_paths.isEmpty()) {
        const QString &path = m_paths.at(item);
        return m_loader ? m_loader(path) : QImage(path);
    }
    return m_images.at(item);
}

void ImageSequenceSource::deliverNext()
{
    // An empty sequence emits finished on its first timeout.
    if (m_next >= count()) {
        m_timer.stop();
        emit finished();
        return;
    }
    const int index = m_next++;
    // The position advances even when the gate refuses, so a refused frame is skipped and its file
    // is never read.
    if (isFrameWanted())
        emit frameArrived(frameAt(index));
}
