#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// Answers of the lookup services kept on disk (a small SQLite file in the
// user's cache folder), so that a code is asked once: found answers are kept,
// a "not found" for a day. Also remembers until when a service asked to be
// left alone. Entries are keyed by service, the address asked and the code,
// so that another address (a test server) never answers for the real one.
// Any thread may use it; a cache that cannot be opened holds nothing.
class LookupCache
{
public:
    static constexpr qint64 notFoundLifetimeSecs = 24 * 60 * 60;

    // The default file: <cache folder>/lookup-cache.sqlite.
    static QString defaultPath();

    explicit LookupCache(QString path = defaultPath());

    struct Entry
    {
        bool found = false;
        QVariantMap record;
        QDateTime answeredAt;
    };
    // A fresh entry: found, or not found less than a day before `now`.
    std::optional<Entry> answer(const QString &provider, const QString &origin, const QString &code,
                                const QDateTime &now) const;
    void storeAnswer(const QString &provider, const QString &origin, const QString &code, const Entry &entry);

    QDateTime limitedUntil(const QString &provider, const QString &origin) const;
    void storeLimit(const QString &provider, const QString &origin, const QDateTime &until);

    QString path() const { return m_path; }

private:
    QString m_path;
};
