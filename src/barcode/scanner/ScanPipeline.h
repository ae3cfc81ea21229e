#pragma once

#include "barcode/scanner/RepeatRule.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <optional>

// The way of a camera frame: on one worker thread it is turned into the
// decoder's 640 x 480 frame, decoded, and given to the repeat rule. A frame
// that arrives while the worker is busy is dropped, as are all frames while a
// found code is being looked up.
class ScanPipeline : public QObject
{
    Q_OBJECT

public:
    explicit ScanPipeline(QObject *parent = nullptr);
    ~ScanPipeline() override;

    void setSegment(int segment);
    int segment() const;

    // Whether a frame handed over now would be taken (the sources' gate).
    bool isReady() const { return !m_busy.load() && !m_holding.load(); }
    // Hands a frame to the worker, or drops it. Any thread.
    void submit(const QImage &frame);
    // The lookup of the last found code is over: frames are taken again (the
    // pause of the repeat rule runs from the lookup's start).
    void resume();

    // The work of one frame on the calling thread: the code to look up when
    // this frame completes a run. Used by the worker, the command line and
    // the benchmark.
    std::optional<QString> processFrame(const QImage &frame);

    qint64 framesTaken() const { return m_taken.load(); }
    qint64 framesDropped() const { return m_dropped.load(); }

signals:
    // On the worker thread; connected receivers in the main thread get it queued.
    void codeFound(const QString &code);
    void frameDone();

private:
    QThread m_thread;
    QObject *m_worker = nullptr;
    mutable QMutex m_ruleMutex;
    RepeatRule m_rule;
    std::atomic_bool m_busy { false };
    std::atomic_bool m_holding { false };
    std::atomic<qint64> m_taken { 0 };
    std::atomic<qint64> m_dropped { 0 };
};
