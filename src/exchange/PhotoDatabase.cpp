/*
 * Opens another program's SQLite file read-only through Qt's QSQLITE driver and runs bound queries
 * on it. open() checks the file and its header, then picks SQLite URI options and passes them to
 * openWith(). openWith() also lists the file's tables, so hasTables() answers without a query.
 * select() is the one way rows are read. Each object owns its own named Qt connection, made in
 * openWith() and removed in close(), which the destructor and every reopening call.
 */
#include "exchange/PhotoDatabase.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace {

// Gives each object a distinct connection name, since Qt keeps connections by name in one table
// for the whole process. The atomic add keeps names distinct when objects are made on several
// threads at once.
QAtomicInt connectionCounter;

} // namespace

PhotoDatabase::PhotoDatabase(const QString &file)
    : m_file(file)
    , m_connection(QStringLiteral("photo-library-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

PhotoDatabase::~PhotoDatabase()
{
    close();
}

bool PhotoDatabase::looksLikeDatabase(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Compares against the 16-byte string that begins every SQLite 3 file, its closing NUL
    // included; a file shorter than 16 bytes never matches.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool PhotoDatabase::isWriteAheadLogged(const QString &file)
{
    QFile f(file);
    // Header bytes 18 and 19: the file format versions, 2 for write-ahead logging.
    const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    // A file that cannot be opened or is shorter than 20 bytes counts as not logged.
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2;
}

bool PhotoDatabase::open(QString *why)
{
    if (!QFileInfo(m_file).isFile() || !QFileInfo(m_file).isReadable()) {
        *why = QStringLiteral("%1 is not a readable file").arg(m_file);
        return false;
    }
    if (!looksLikeDatabase(m_file)) {
        *why = QStringLiteral("%1 is not an SQLite database").arg(m_file);
        return false;
    }
    // A database in write-ahead-log mode with no log beside it (its program
    // is not running) is read as immutable: reading it otherwise would leave
    // new side files in the other program's folder. One whose side files
    // cannot be made (a copy on a read-only disk) opens only as immutable too.
    const QString readOnly = QStringLiteral("mode=ro"), immutable = QStringLiteral("mode=ro&immutable=1");
    if (isWriteAheadLogged(m_file) && !QFileInfo::exists(m_file + QStringLiteral("-wal")))
        return openWith(immutable, why);
    // With the log present, plain read-only mode is tried first, and immutable mode only if that
    // fails.
    return openWith(readOnly, why) || openWith(immutable, why);
}

bool PhotoDatabase::openWith(const QString &uriOptions, QString *why)
{
    // Closing first lets open() try a second set of options under the same connection name.
    close();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // The options in the name take effect only because QSQLITE_OPEN_URI makes the driver read it
    // as a file: URI. The busy timeout makes a locked file wait up to 2000 ms instead of failing
    // at once.
    m_db.setDatabaseName(QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded) + QLatin1Char('?') + uriOptions);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!m_db.open()) {
        *why = QStringLiteral("%1 cannot be opened: %2").arg(m_file, m_db.lastError().text());
        return false;
    }
    // SQLite reads the file on the first statement; a damaged one fails here.
    const auto names = select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, why);
    if (!names) {
        *why = QStringLiteral("%1 cannot be read: %2").arg(m_file, *why);
        return false;
    }
    m_tables.clear();
    for (const QVariantList &row : *names)
        m_tables.append(row.value(0).toString().toLower());
    return true;
}

void PhotoDatabase::close()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool PhotoDatabase::hasTables(const QStringList &names) const
{
    for (const QString &name : names)
        if (!m_tables.contains(name.toLower()))
            return false;
    return true;
}

std::optional<QList<QVariantList>> PhotoDatabase::select(const QString &sql, const QVariantList &values,
                                                         QString *why) const
{
    QSqlQuery query(m_db);
    // Rows are read once and in order, so a forward-only query need not cache them.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        if (why)
            *why = query.lastError().text();
        return std::nullopt;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (why)
            *why = query.lastError().text();
        return std::nullopt;
    }
    QList<QVariantList> rows;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    // An error met while stepping through rows ends the loop just as the last row would. Checking
    // here keeps a partial result from passing as complete.
    if (query.lastError().isValid()) {
        if (why)
            *why = query.lastError().text();
        return std::nullopt;
    }
    return rows;
}
