/*
 * Keeps lookup answers and rate-limit deadlines in an SQLite file. Each call goes through
 * withDatabase, which opens a fresh, uniquely named connection under one process-wide mutex. Both
 * tables are created on demand before any read or write, so a new or emptied file works at once.
 * answer and limitedUntil read; storeAnswer and storeLimit write with INSERT OR REPLACE, so one
 * row per key survives and the newest store wins. An empty path, a file that won't open or failed
 * table creation makes every call do nothing: reads return nothing and writes are dropped.
 */
#include "barcode/scanner/LookupCache.h"

#include "base/Log.h"
#include "base/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace {

// One lock for every LookupCache in the process, so calls from different threads touch the file
// one at a time; the function-local static is built on first use.
QMutex &cacheMutex()
{
    static QMutex m;
    return m;
}

// Runs `work` on a connection of its own to the file (connections belong to
// one thread; opening one costs little next to a network request).
void withDatabase(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    if (path.isEmpty())
        return;
    QMutexLocker lock(&cacheMutex());
    // The UUID-based name keeps this call's connection distinct from any other registered in the
    // process, including one opened by another thread at the same time.
    const QString connection = QStringLiteral("lookupcache-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The enclosing scope ends db's lifetime before removeDatabase, which expects no
        // QSqlDatabase handle to the connection to remain.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // When another connection holds the file, SQLite waits up to 2000 ms instead of failing at
        // once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        // The cache folder may not exist yet; SQLite creates the file but not its folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (db.open()) {
            QSqlQuery create(db);
            // There is one answer row per provider, origin and code, and one limit row per
            // provider and origin; found is stored as 0 or 1 and times as Unix seconds.
            const bool ready = create.exec(QStringLiteral(
                                   "CREATE TABLE IF NOT EXISTS answers (provider TEXT, origin TEXT, code TEXT, "
                                   "found INTEGER, record TEXT, answeredAt INTEGER, "
                                   "PRIMARY KEY (provider, origin, code))"))
                && create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS limits (provider TEXT, origin TEXT, "
                                              "until INTEGER, PRIMARY KEY (provider, origin))"));
            if (ready)
                work(db);
            else
                Log::entry(QStringLiteral("LookupCache: %1 is not usable: %2").arg(path, create.lastError().text()));
        } else {
            Log::entry(QStringLiteral("LookupCache: %1 cannot be opened: %2").arg(path, db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

QString LookupCache::defaultPath()
{
    return QDir(PlatformPaths::cachesDirectory()).filePath(QStringLiteral("lookup-cache.sqlite"));
}

LookupCache::LookupCache(QString path)
    : m_path(std::move(path))
{
}

std::optional<LookupCache::Entry> LookupCache::answer(const QString &provider, const QString &origin,
                                                      const QString &code, const QDateTime &now) const
{
    std::optional<Entry> entry;
    withDatabase(m_path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT found, record, answeredAt FROM answers WHERE provider = ? AND origin = ? AND "
                                 "code = ?"));
        q.addBindValue(provider);
        q.addBindValue(origin);
        q.addBindValue(code);
        // A failed query or a missing row leaves entry empty, which the caller treats as never
        // asked.
        if (!q.exec() || !q.next())
            return;
        Entry e;
        e.found = q.value(0).toInt() != 0;
        // A stored record that is not a JSON object reads back as an empty map.
        e.record = QJsonDocument::fromJson(q.value(1).toByteArray()).object().toVariantMap();
        e.answeredAt = QDateTime::fromSecsSinceEpoch(q.value(2).toLongLong(), Qt::UTC);
        // A found row counts only with a non-empty record; a not-found row counts only while
        // younger than notFoundLifetimeSecs. Example: answered at 1000 s and now at 87400 s gives
        // secsTo 86400, which is not below 86400, so the row is ignored.
        if (e.found ? !e.record.isEmpty() : e.answeredAt.secsTo(now) < notFoundLifetimeSecs)
            entry = e;
    });
    return entry;
}

void LookupCache::storeAnswer(const QString &provider, const QString &origin, const QString &code, const Entry &entry)
{
    withDatabase(m_path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO answers VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(provider);
        q.addBindValue(origin);
        q.addBindValue(code);
        q.addBindValue(entry.found ? 1 : 0);
        // The record is stored as compact JSON text, which answer parses back with
        // QJsonDocument::fromJson.
        q.addBindValue(QJsonDocument(QJsonObject::fromVariantMap(entry.record)).toJson(QJsonDocument::Compact));
        // Stored as whole seconds, so answeredAt loses its milliseconds.
        q.addBindValue(entry.answeredAt.toSecsSinceEpoch());
        q.exec();
    });
}

QDateTime LookupCache::limitedUntil(const QString &provider, const QString &origin) const
{
    QDateTime until;
    withDatabase(m_path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT until FROM limits WHERE provider = ? AND origin = ?"));
        q.addBindValue(provider);
        q.addBindValue(origin);
        // With no row, until stays a default, invalid QDateTime, which callers read as no limit.
        if (q.exec() && q.next())
            until = QDateTime::fromSecsSinceEpoch(q.value(0).toLongLong(), Qt::UTC);
    });
    return until;
}

void LookupCache::storeLimit(const QString &provider, const QString &origin, const QDateTime &until)
{
    withDatabase(m_path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO limits VALUES (?, ?, ?)"));
        q.addBindValue(provider);
        q.addBindValue(origin);
        // A later store for the same provider and origin replaces the earlier deadline, even if
        // that one lay further ahead.
        q.addBindValue(until.toSecsSinceEpoch());
        q.exec();
    });
}
