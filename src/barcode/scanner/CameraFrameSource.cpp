/*
 * Wraps a Qt Multimedia camera as a FrameSource. start() picks a camera, asks for a 960 x 540
 * format, and wires camera, capture session and video sink together. handleFrame turns each sink
 * frame into a QImage for frameArrived. The sink is the object's own unless setVideoSink gave
 * another, and start() connects to whichever one is current at that moment. stop() undoes both the
 * sink connection and the camera, and start() calls it first, so a restart does not leave an
 * earlier camera or connection behind.
 */
#include "barcode/scanner/CameraFrameSource.h"

#include "base/Log.h"

#include <QCameraDevice>
#include <QVideoFrame>

CameraFrameSource::CameraFrameSource(QObject *parent)
    : FrameSource(parent)
{
    m_sink = &m_ownSink;
    // Changes in the system's camera list are passed on as the base class's devicesChanged.
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &FrameSource::devicesChanged);
}

CameraFrameSource::~CameraFrameSource()
{
    stop();
}

void CameraFrameSource::setVideoSink(QVideoSink *sink)
{
    // A null sink falls back to the object's own, so this call never leaves m_sink null.
    m_sink = sink ? sink : &m_ownSink;
}

QList<FrameSource::Device> CameraFrameSource::devices() const
{
    QList<Device> list;
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        list.append({ QString::fromLatin1(camera.id()), camera.description() });
    return list;
}

bool CameraFrameSource::start(const QString &id, QString *error)
{
    stop();
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    // An empty or unknown id leaves the system default in place.
    for (const QCameraDevice &camera : cameras)
        if (!id.isEmpty() && QString::fromLatin1(camera.id()) == id)
            chosen = camera;
    // Null only when no default camera exists and no id matched, which the message reports as no
    // camera connected.
    if (chosen.isNull()) {
        const QString why
            = QStringLiteral("Unable to initialize input for device: %1 %2")
                  .arg(id.isEmpty() ? QStringLiteral("(default)") : id, QStringLiteral("no camera is connected"));
        Log::always(why);
        if (error)
            *error = why;
        return false;
    }
    m_camera = std::make_unique<QCamera>(chosen);
    // 960 x 540 when the camera offers it; the frames are cut to 640 x 480 anyway.
    bool preset = false;
    for (const QCameraFormat &format : chosen.videoFormats()) {
        if (format.resolution() == QSize(960, 540)) {
            m_camera->setCameraFormat(format);
            preset = true;
            break;
        }
    }
    if (!preset)
        Log::entry(QStringLiteral("Unable to set preset"));
    // The camera is captured by value, so the message can still name it after start() has
    // returned.
    connect(m_camera.get(), &QCamera::errorOccurred, this, [chosen](QCamera::Error, const QString &text) {
        Log::always(QStringLiteral("Unable to initialize input for device: %1 %2").arg(chosen.description(), text));
    });
    m_session.setCamera(m_camera.get());
    m_session.setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraFrameSource::handleFrame, Qt::UniqueConnection);
    m_camera->start();
    return true;
}

void CameraFrameSource::stop()
{
    if (m_sink)
        disconnect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraFrameSource::handleFrame);
    if (m_camera) {
        m_camera->stop();
        m_session.setCamera(nullptr);
        m_camera.reset();
    }
}

bool CameraFrameSource::isRunning() const
{
    return m_camera && m_camera->isActive();
}

void CameraFrameSource::handleFrame(const QVideoFrame &frame)
{
    // The gate is asked before toImage, so a refused frame costs no conversion.
    if (!frame.isValid() || !isFrameWanted())
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        emit frameArrived(image);
}
