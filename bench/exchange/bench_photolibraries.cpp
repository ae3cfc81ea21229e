// Reading photo libraries at the size of a long-kept collection:
//   BENCH photos_shotwell_read_ms <ms> ms   a Shotwell database of N photos in N/100
//                                            events and 100 tags (each on N/10 photos)
//   BENCH photos_digikam_read_ms <ms> ms    a digiKam database of N pictures in N/50
//                                            albums and 100 tags (each on N/10 pictures)
// Each is the mean of three readings (loadPhotoData: everything, as the browser
// reads it). --pictures N changes N (default 100000).

#include "exchange/PhotoLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Binds the values in list order to the ? placeholders from left to right, and reports only
// whether the statement ran, so a failed prepare also comes back as false.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

// The steps chain with &&, so the first one that fails skips the rest, including the commit. The
// connection lives in an inner block so that no QSqlDatabase handle is left when removeDatabase
// runs. Because the connection name is fixed, the two calls in main can only run one after the
// other.
template<typename Fill> bool makeDatabase(const QString &file, Fill fill)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        // With synchronous writes off and all inserts in one transaction, the several hundred
        // thousand rows do not each wait for the disk.
        ok = db.open() && run(db, QStringLiteral("PRAGMA synchronous = OFF")) && db.transaction() && fill(db)
            && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// Photo p goes to event 1 + (p - 1) / 100, so photos 1–100 land in event 1 and 101–200 in event 2.
// With n = 100000 that gives 1,000 events. Tags hold their photos as one comma-separated text
// column rather than a join table.
bool fillShotwell(QSqlDatabase &db, int n)
{
    bool ok = run(db, "CREATE TABLE VersionTable (id INTEGER PRIMARY KEY, schema_version INTEGER)")
        && run(db,
               "CREATE TABLE PhotoTable (id INTEGER PRIMARY KEY, filename TEXT UNIQUE NOT NULL, exposure_time "
               "INTEGER, event_id INTEGER, flags INTEGER DEFAULT 0)")
        && run(db, "CREATE TABLE EventTable (id INTEGER PRIMARY KEY, name TEXT)")
        && run(db, "CREATE TABLE TagTable (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, photo_id_list TEXT)");
    for (int e = 1; ok && e <= n / 100; ++e)
        ok = run(db, "INSERT INTO EventTable VALUES (?, ?)", { e, QStringLiteral("Event %1").arg(e) });
    for (int p = 1; ok && p <= n; ++p)
        ok = run(db, "INSERT INTO PhotoTable VALUES (?, ?, ?, ?, 0)",
                 { p, QStringLiteral("/home/u/Pictures/%1/IMG_%2.jpg").arg(p / 100).arg(p), 1600000000 + p,
                   1 + (p - 1) / 100 });
    for (int t = 1; ok && t <= 100; ++t) {
        QString list;
        // Tag t lists photos t, t+10, t+20 and so on, about n/10 of them, and the trailing comma
        // is kept. Each entry is "thumb" and the id in hexadecimal, zero-padded to 16 digits;
        // photo 26 becomes thumb000000000000001a.
        for (int p = t; p <= n; p += 10)
            list += QStringLiteral("thumb%1,").arg(p, 16, 16, QLatin1Char('0'));
        ok = run(db, "INSERT INTO TagTable VALUES (?, ?, ?)", { t, QStringLiteral("Tag %1").arg(t), list });
    }
    return ok;
}

// There is one album root and n/50 albums, and picture i goes to album 1 + (i - 1) / 50. Tags 1–10
// get parent 0, and a later tag t gets parent (t % 10) + 1, so tag 23 hangs under tag 4. ImageTags
// has one row per picture–tag pair, about 10n rows.
bool fillDigikam(QSqlDatabase &db, int n)
{
    bool ok = run(db,
                  "CREATE TABLE AlbumRoots (id INTEGER PRIMARY KEY, label TEXT, status INTEGER, type INTEGER, "
                  "identifier TEXT, specificPath TEXT)")
        && run(db, "CREATE TABLE Albums (id INTEGER PRIMARY KEY, albumRoot INTEGER, relativePath TEXT)")
        && run(db,
               "CREATE TABLE Images (id INTEGER PRIMARY KEY, album INTEGER, name TEXT, status INTEGER, category "
               "INTEGER)")
        && run(db, "CREATE TABLE Tags (id INTEGER PRIMARY KEY, pid INTEGER, name TEXT)")
        && run(db, "CREATE TABLE ImageTags (imageid INTEGER, tagid INTEGER)")
        && run(db, "CREATE TABLE Settings (keyword TEXT, value TEXT)")
        && run(db, "INSERT INTO Settings VALUES ('DBVersion', '16')")
        && run(db, "INSERT INTO AlbumRoots VALUES (1, 'Pictures', 0, 1, 'volumeid:?path=/home/u/Pictures', '/')");
    // An album path groups twenty albums per top folder; album 45 becomes "/2/Album 45".
    for (int a = 1; ok && a <= n / 50; ++a)
        ok = run(db, "INSERT INTO Albums VALUES (?, 1, ?)", { a, QStringLiteral("/%1/Album %2").arg(a / 20).arg(a) });
    for (int i = 1; ok && i <= n; ++i)
        ok = run(db, "INSERT INTO Images VALUES (?, ?, ?, 1, 1)",
                 { i, 1 + (i - 1) / 50, QStringLiteral("IMG_%1.jpg").arg(i) });
    for (int t = 1; ok && t <= 100; ++t) {
        ok = run(db, "INSERT INTO Tags VALUES (?, ?, ?)",
                 { t, t > 10 ? (t % 10) + 1 : 0, QStringLiteral("T%1").arg(t) });
        for (int i = t; ok && i <= n; i += 10)
            ok = run(db, "INSERT INTO ImageTags VALUES (?, ?)", { i, t });
    }
    return ok;
}

// Each turn makes a fresh library object, so a turn cannot reuse the reading of the one before.
// Only loadPhotoData is timed, not make. Any failure returns -1 at once, and main prints that
// value as it is.
double meanReadMs(PhotoLibrary::Type type, const QString &file)
{
    double total = 0;
    for (int turn = 0; turn < 3; ++turn) {
        auto library = PhotoLibrary::make(type, file);
        QElapsedTimer timer;
        timer.start();
        if (!library->loadPhotoData()) {
            std::fprintf(stderr, "%s\n", qPrintable(library->error()));
            return -1;
        }
        total += timer.nsecsElapsed() / 1e6;
    }
    return total / 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--pictures"));
    // The count follows --pictures only when a value comes after it; otherwise it is 100000.
    const int n = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 100000;
    QTemporaryDir dir;
    const QString shotwell = dir.filePath(QStringLiteral("photo.db"));
    const QString digikam = dir.filePath(QStringLiteral("digikam4.db"));
    if (!makeDatabase(shotwell, [n](QSqlDatabase &db) { return fillShotwell(db, n); })
        || !makeDatabase(digikam, [n](QSqlDatabase &db) { return fillDigikam(db, n); })) {
        std::fprintf(stderr, "the databases could not be made\n");
        return 1;
    }
    // Both lines print whether or not the reading succeeded.
    std::printf("BENCH photos_shotwell_read_ms %.1f ms\n", meanReadMs(PhotoLibrary::Type::Shotwell, shotwell));
    std::printf("BENCH photos_digikam_read_ms %.1f ms\n", meanReadMs(PhotoLibrary::Type::Digikam, digikam));
    return 0;
}
