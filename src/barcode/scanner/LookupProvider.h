#pragma once

#include "barcode/scanner/LookupHttp.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// What one service said about one code.
struct LookupOutcome
{
    enum class Kind { Found, NotFound, Limited, Failed, Cancelled };
    Kind kind = Kind::Failed;
    QVariantMap record; // Found: the lookup record (without "barcode" and "provider")
    QDateTime limitedUntil; // Limited: when to ask again
    QString error; // Failed: why

    static LookupOutcome found(QVariantMap record) { return { Kind::Found, std::move(record), {}, {} }; }
    static LookupOutcome notFound() { return { Kind::NotFound, {}, {}, {} }; }
    static LookupOutcome failed(const QString &why) { return { Kind::Failed, {}, {}, why }; }
    // The outcome of an answer that is neither found nor not found.
    static LookupOutcome fromUnusable(const HttpAnswer &answer, const QDateTime &now);
};

// One lookup service behind the lookup record.
class LookupProvider
{
public:
    virtual ~LookupProvider() = default;

    // The name used in the lookupProviders setting.
    virtual QString name() const = 0;
    // Whether the service can know such a code at all.
    virtual bool knows(const QString &code) const { return true; }
    // Whether it is configured well enough to be asked.
    virtual bool isUsable() const { return true; }
    // The service's own address (for its rate and the cache); an override
    // replaces scheme, host and port.
    virtual QUrl defaultBase() const = 0;
    // Shortest gap between two requests that the service publishes.
    virtual int minimumIntervalMs() const = 0;

    virtual LookupOutcome lookup(const QString &code, const LookupHttp &http) = 0;

    void setBaseOverride(const QUrl &base) { m_override = base; }
    bool isOverridden() const { return m_override.isValid(); }
    // The base actually asked: the service's own, or the override.
    QUrl base() const { return rebased(defaultBase()); }
    // What the cache keeps this service's answers under.
    virtual QString cacheOrigin() const { return base().toString(); }
    // `url` with scheme, host and port of the override, when there is one.
    QUrl rebased(QUrl url) const;

    // Reads a base-URL setting: scheme http(s) and a host, optionally a port;
    // anything else is no override.
    static QUrl parseBase(const QString &text);

private:
    QUrl m_override;
};
