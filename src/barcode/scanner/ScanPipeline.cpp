/*
 * Runs frame decoding on one dedicated thread through a worker object that lives there. submit()
 * admits one frame at a time through m_busy and queues processFrame() on the worker. m_holding,
 * set once a code completes a run, refuses every frame until resume(). The repeat rule is shared
 * with the segment setters and guarded by m_ruleMutex.
 */
#include "barcode/scanner/ScanPipeline.h"

#include "barcode/decoder/BarCodeDecoder.h"
#include "barcode/frames/FrameConverter.h"
#include "base/Log.h"

ScanPipeline::ScanPipeline(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("VideoDataOutputQueue"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // The worker has no parent so it can be moved to the thread, and it is deleted there once the
    // thread's event loop ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ScanPipeline::~ScanPipeline()
{
    m_thread.quit();
    m_thread.wait();
}

void ScanPipeline::setSegment(int segment)
{
    QMutexLocker lock(&m_ruleMutex);
    m_rule.setSegment(segment);
}

int ScanPipeline::segment() const
{
    QMutexLocker lock(&m_ruleMutex);
    return m_rule.segment();
}

void ScanPipeline::submit(const QImage &frame)
{
    // exchange(true) tests and claims the worker in one step, so only one of two concurrent
    // callers is taken.
    if (m_holding.load() || m_busy.exchange(true)) {
        ++m_dropped;
        return;
    }
    ++m_taken;
    QMetaObject::invokeMethod(
        m_worker,
        [this, frame] {
            const std::optional<QString> code = processFrame(frame);
            m_busy = false;
            emit frameDone();
            if (code)
                emit codeFound(*code);
        },
        Qt::QueuedConnection);
}

void ScanPipeline::resume()
{
    m_holding = false;
}

std::optional<QString> ScanPipeline::processFrame(const QImage &frame)
{
    {
        QMutexLocker lock(&m_ruleMutex);
        if (!m_rule.frameArrived() || frame.isNull() || frame.width() == 0 || frame.height() == 0)
            return std::nullopt;
    }
    Log::trace(QStringLiteral("TBXBarcodeScannerController-createIplImageFromVideoBuffer"));
    const cv::Mat converted = FrameConverter::fromImage(frame);
    const QString code = QString::fromStdString(BarCodeDecoder::decode(converted));
    QMutexLocker lock(&m_ruleMutex);
    std::optional<QString> found = m_rule.offer(code);
    if (found) {
        // The lookup starts now: frames wait for it, then the pause runs.
        m_rule.lookupStarted();
        m_holding = true;
    }
    return found;
}
