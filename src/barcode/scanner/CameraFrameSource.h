#pragma once

#include "barcode/scanner/FrameSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoSink>

#include <memory>

// The camera through Qt Multimedia. Frames come from a video sink: its own,
// or one that a preview widget shows, so that the preview and the scanner see
// the same frames.
class CameraFrameSource : public FrameSource
{
    Q_OBJECT

public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    // Use the sink of a preview (set before start()).
    void setVideoSink(QVideoSink *sink);

    QList<Device> devices() const override;
    bool start(const QString &id, QString *error) override;
    void stop() override;
    bool isRunning() const override;

private:
    void handleFrame(const QVideoFrame &frame);

    QMediaDevices m_devices;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
    QVideoSink m_ownSink;
    QPointer<QVideoSink> m_sink;
};
