#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Where the scanner's frames come from: the camera, or pictures (tests, the
// command line). A source delivers frames on the thread it lives on.
class FrameSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    struct Device
    {
        QString id;
        QString name;
    };

    // The cameras (or the one sequence) this source can show.
    virtual QList<Device> devices() const = 0;
    // Starts delivering frames from the device with `id`, or the default one
    // when `id` is empty or unknown. False (with the reason) when it cannot.
    virtual bool start(const QString &id, QString *error) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Asked before a frame is turned into a picture: a frame nobody takes is
    // dropped before it costs anything. Without a gate every frame is taken.
    void setFrameGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    bool isFrameWanted() const { return !m_gate || m_gate(); }

signals:
    void frameArrived(const QImage &frame);
    void devicesChanged();

private:
    std::function<bool()> m_gate;
};
