/*
 * Performs blocking GET requests for the lookup services by running a private QEventLoop on the
 * calling thread until the reply finishes, and reads rate-limit deadlines out of answers. A 25 ms
 * timer checks the cancel flag and the elapsed time and aborts the reply on either. A progress
 * handler aborts once the body grows past maximumBytes. The reason for an abort is then worked out
 * from flags: too large, cancelled or timed out. pause sleeps in steps of at most 20 ms, so a
 * cancel is noticed quickly.
 */
#include "barcode/scanner/LookupHttp.h"

#include "core/Stashly2_AppDelegate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <algorithm>

QDateTime HttpAnswer::limitedUntil(const QDateTime &now) const
{
    QDateTime until;
    // get stores header names in lower case, so the lookup key must be lower case.
    const QByteArray retry = headers.value("retry-after").trimmed();
    bool ok = false;
    // A Retry-After that parses as a number is taken as seconds; any other non-empty value is read
    // as an RFC 2822 date.
    const qint64 seconds = retry.toLongLong(&ok);
    if (ok && seconds >= 0)
        until = now.addSecs(seconds);
    else if (!retry.isEmpty())
        until = QDateTime::fromString(QString::fromLatin1(retry), Qt::RFC2822Date);
    if (!until.isValid()) {
        const qint64 reset = headers.value("x-ratelimit-reset").trimmed().toLongLong(&ok);
        if (ok && reset > 0)
            until = QDateTime::fromSecsSinceEpoch(reset, Qt::UTC);
    }
    // A missing or past deadline falls back to one minute: with now at 12:00 and a reset at 11:59,
    // the result is 12:01.
    if (!until.isValid() || until <= now)
        until = now.addSecs(60);
    // Capped at one day ahead, so a Retry-After of 200000 s becomes now plus one day.
    return std::min(until, now.addDays(1));
}

LookupHttp::LookupHttp(CancelFlag cancel)
    : m_cancel(std::move(cancel))
{
}

QByteArray LookupHttp::userAgent()
{
    return QByteArrayLiteral("Stashly/") + Stashly2_AppDelegate::versionString().toLatin1()
        + QByteArrayLiteral(" (desktop home inventory)");
}

bool LookupHttp::pause(int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (isCancelled())
            return false;
        // The last step is shortened to the time that remains: for ms 50 it sleeps 20, 20, then
        // about 10.
        QThread::msleep(std::min<qint64>(20, ms - clock.elapsed()));
    }
    return !isCancelled();
}

HttpAnswer LookupHttp::get(const QUrl &url, const QMap<QByteArray, QByteArray> &headers) const
{
    HttpAnswer answer;
    if (isCancelled()) {
        answer.cancelled = true;
        answer.error = QStringLiteral("cancelled");
        return answer;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept", "application/json, application/xml;q=0.9, */*;q=0.5");
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer watch;
    QElapsedTimer clock;
    clock.start();
    bool tooLarge = false;
    QObject::connect(&watch, &QTimer::timeout, reply, [&] {
        if (isCancelled() || clock.elapsed() > timeoutMs)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > maximumBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    watch.start(25);
    // A reply that has already finished will not emit finished again, so exec would never return.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        answer.headers.insert(pair.first.toLower(), pair.second);
    // Every abort reports OperationCanceledError, so the flags are checked first to tell the three
    // reasons apart.
    if (tooLarge) {
        answer.status = 0;
        answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(maximumBytes);
    } else if (isCancelled()) {
        answer.status = 0;
        answer.cancelled = true;
        answer.error = QStringLiteral("cancelled");
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        answer.status = 0;
        answer.error = QStringLiteral("no answer within %1 seconds").arg(timeoutMs / 1000);
    } else {
        answer.body = reply->readAll();
        if (answer.status == 0)
            answer.error = reply->errorString();
    }
    delete reply;
    return answer;
}
