#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

// A flag another thread sets to stop a lookup between or during its requests.
using CancelFlag = std::shared_ptr<std::atomic_bool>;

// One answer of a lookup service.
struct HttpAnswer
{
    int status = 0; // 0: no answer (network failure, time-out, cancelled)
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QString error; // why there is no answer
    bool cancelled = false;

    bool isSuccess() const { return status >= 200 && status < 300; }
    // The service asks to be left alone for a while (429, or 503 of an
    // overloaded front end).
    bool isRateLimited() const { return status == 429 || status == 503; }
    // Until when a limited service should not be asked again: Retry-After
    // (seconds or an HTTP date), else X-RateLimit-Reset (Unix time), else a
    // minute; never more than a day ahead.
    QDateTime limitedUntil(const QDateTime &now) const;
};

// Blocking HTTP GET for the lookup services, run on a worker thread (never
// the interface thread). Every request names Stashly and its version in the
// User-Agent, gives up after `timeoutMs`, refuses bodies larger than
// `maximumBytes`, and stops at once when the cancel flag is set.
class LookupHttp
{
public:
    explicit LookupHttp(CancelFlag cancel = {});

    static QByteArray userAgent();

    HttpAnswer get(const QUrl &url, const QMap<QByteArray, QByteArray> &headers = {}) const;

    bool isCancelled() const { return m_cancel && m_cancel->load(); }
    // Sleeps `ms` in small steps; false when cancelled meanwhile.
    bool pause(int ms) const;

    int timeoutMs = 20000;
    qint64 maximumBytes = 8 * 1024 * 1024;

private:
    CancelFlag m_cancel;
};
