#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Another program's SQLite database, opened strictly read-only: "mode=ro",
// and "immutable=1" where that would make side files (a write-ahead-logged
// file without its log) or cannot open a read-only copy. Nothing is ever written, no
// journal mode or pragma changed. Queries take their values bound, never
// pasted into the text. Use it on one thread only, the one that made it.
class PhotoDatabase
{
public:
    explicit PhotoDatabase(const QString &file);
    ~PhotoDatabase();
    PhotoDatabase(const PhotoDatabase &) = delete;
    PhotoDatabase &operator=(const PhotoDatabase &) = delete;

    // False, with the reason in `why`, when the file is not an SQLite
    // database or cannot be read.
    bool open(QString *why);
    // Whether every table of `names` exists.
    bool hasTables(const QStringList &names) const;
    // The rows of `sql` with `values` bound in order; none (and `why`) on error.
    std::optional<QList<QVariantList>> select(const QString &sql, const QVariantList &values = {},
                                              QString *why = nullptr) const;

    // Whether `file` starts like an SQLite database (a regular file only).
    static bool looksLikeDatabase(const QString &file);
    static bool isWriteAheadLogged(const QString &file);

private:
    bool openWith(const QString &uriOptions, QString *why);
    void close();

    QString m_file;
    QString m_connection;
    QSqlDatabase m_db;
    QStringList m_tables;
};
