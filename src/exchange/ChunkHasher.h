#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// SHA-256 of a stream of files, worked out on a thread of its own so that
// checksums cost no time on the thread that reads and writes. Chunks are
// copied into a short queue; add() waits while the queue is full.
class ChunkHasher
{
public:
    ChunkHasher();
    ~ChunkHasher();
    ChunkHasher(const ChunkHasher &) = delete;
    ChunkHasher &operator=(const ChunkHasher &) = delete;

    void begin(int file);
    void add(int file, const char *data, qint64 size);
    // The file is complete; its checksum is kept under `name`.
    void end(int file, const QString &name);
    // Every checksum so far (name → lower-case hex), once the queue is worked off.
    QMap<QString, QByteArray> results();

private:
    struct Job
    {
        enum Kind { Begin, Data, End } kind;
        int file;
        QByteArray data;
        QString name;
    };
    void push(Job job);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    qint64 m_queued = 0;
    bool m_stop = false;
    bool m_busy = false;
    QMap<QString, QByteArray> m_results;
    std::thread m_thread;
};
