/*
 * Computes SHA-256 digests of several files on a thread of its own. Callers enqueue Begin, Data
 * and End jobs through push(), which blocks while the queued data has reached kMaxQueued bytes.
 * run() takes jobs one at a time, keeps one OpenSSL context per file number, and on End stores the
 * hex digest under the given name. results() waits until the queue is empty and no job is in
 * progress. A file's Begin must come before its Data and End jobs, because both look up its
 * context with at().
 */
#include "exchange/ChunkHasher.h"

#include <memory>
#include <openssl/evp.h>
#include <unordered_map>

namespace {
// Enough to keep both threads busy, little enough not to matter.
constexpr qint64 kMaxQueued = 8 * 1024 * 1024;

struct FreeDigest
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, FreeDigest>;
} // namespace

ChunkHasher::ChunkHasher()
    : m_thread([this] { run(); })
{
}

ChunkHasher::~ChunkHasher()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so run() cannot miss it between its check and its wait. run() still
        // works off every queued job before it returns, so the destructor drains the queue before
        // joining.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ChunkHasher::push(Job job)
{
    std::unique_lock lock(m_mutex);
    // Only bytes already waiting are counted, so a single chunk larger than kMaxQueued is still
    // accepted once the queue holds no data.
    m_changed.wait(lock, [this] { return m_queued < kMaxQueued; });
    m_queued += job.data.size();
    m_queue.push_back(std::move(job));
    lock.unlock();
    m_changed.notify_all();
}

void ChunkHasher::begin(int file)
{
    push({ Job::Begin, file, {}, {} });
}

void ChunkHasher::add(int file, const char *data, qint64 size)
{
    push({ Job::Data, file, QByteArray(data, size), {} });
}

void ChunkHasher::end(int file, const QString &name)
{
    push({ Job::End, file, {}, name });
}

QMap<QString, QByteArray> ChunkHasher::results()
{
    std::unique_lock lock(m_mutex);
    // m_busy covers a job that run() has popped but not yet recorded, so an End that is still
    // being finished is not missed.
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    return m_results;
}

void ChunkHasher::run()
{
    // OpenSSL's SHA-256 uses the processor's SHA instructions where there are any.
    std::unordered_map<int, Digest> open;
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // The queue can only be empty here when m_stop is set.
        if (m_queue.empty())
            return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();

        QString finished;
        QByteArray digest;
        switch (job.kind) {
        case Job::Begin: {
            Digest ctx(EVP_MD_CTX_new());
            EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
            open[job.file] = std::move(ctx);
            break;
        }
        case Job::Data:
            EVP_DigestUpdate(open.at(job.file).get(), job.data.constData(), size_t(job.data.size()));
            break;
        case Job::End: {
            unsigned char sum[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(open.at(job.file).get(), sum, &length);
            digest = QByteArray(reinterpret_cast<const char *>(sum), int(length)).toHex();
            open.erase(job.file);
            finished = job.name;
            break;
        }
        }

        lock.lock();
        // The bytes are released only after the work is done, so push() keeps waiting while the
        // chunk is being hashed.
        m_queued -= job.data.size();
        if (!finished.isEmpty())
            m_results.insert(finished, digest);
        m_busy = false;
        lock.unlock();
        m_changed.notify_all();
    }
}
