/*
 * Maps HTTP answers without a usable result to lookup outcomes, and reduces a base-address setting
 * to the scheme, host and port that rebased() swaps into a service URL while keeping that URL's
 * path and query.
 */
#include "barcode/scanner/LookupProvider.h"

LookupOutcome LookupOutcome::fromUnusable(const HttpAnswer &answer, const QDateTime &now)
{
    // Cancellation is checked before the status, so a cancelled request is never reported as rate
    // limited or failed.
    if (answer.cancelled)
        return { Kind::Cancelled, {}, {}, answer.error };
    if (answer.isRateLimited())
        return { Kind::Limited, {}, answer.limitedUntil(now), QStringLiteral("HTTP %1").arg(answer.status) };
    // With status 0 there is no HTTP code to report, so the answer's own error text is used.
    if (answer.status == 0)
        return failed(answer.error);
    return failed(QStringLiteral("HTTP %1").arg(answer.status));
}

QUrl LookupProvider::rebased(QUrl url) const
{
    if (!m_override.isValid())
        return url;
    url.setScheme(m_override.scheme());
    url.setHost(m_override.host());
    url.setPort(m_override.port());
    return url;
}

QUrl LookupProvider::parseBase(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    QUrl base;
    base.setScheme(url.scheme());
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}
