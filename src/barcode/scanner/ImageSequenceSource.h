#pragma once

#include "barcode/scanner/FrameSource.h"

#include <QTimer>

#include <functional>

// Pictures delivered as camera frames, in the order given, one every
// `intervalMs` (0: as fast as the event loop runs), then it stops.
class ImageSequenceSource : public FrameSource
{
    Q_OBJECT

public:
    using Loader = std::function<QImage(const QString &path)>;

    explicit ImageSequenceSource(QObject *parent = nullptr);

    void setImages(QList<QImage> images);
    // Files read when they are delivered; `loader` reads them (default: QImage).
    void setFiles(QStringList paths, Loader loader = {});
    // The picture files of a folder in name order.
    static QStringList filesInFolder(const QString &folder);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Delivers each frame `times` times over (a camera sees a code for many frames).
    void setRepeat(int times) { m_repeat = std::max(1, times); }

    QList<Device> devices() const override;
    bool start(const QString &id, QString *error) override;
    void stop() override;
    bool isRunning() const override { return m_timer.isActive(); }

    int count() const { return int(m_paths.isEmpty() ? m_images.size() : m_paths.size()) * m_repeat; }
    QImage frameAt(int index) const;

signals:
    void finished();

private:
    void deliverNext();

    QList<QImage> m_images;
    QStringList m_paths;
    Loader m_loader;
    QTimer m_timer;
    int m_next = 0;
    int m_repeat = 1;
};
