/*
 * Builds small picture libraries on disk for importer tests. makePicture() writes an 8 by 6 PNG,
 * and makeDatabase() runs SQL statements on an SQLite file through a named connection. Each
 * library function first makes the picture files and then the database whose rows name them, and
 * returns the path a reader is given. Any failure calls qFatal with the path or statement
 * involved, which stops the whole run.
 */
#pragma once

// Small photo libraries made by the tests: the tables and columns the readers
// use, as the programs create them, and tiny real pictures.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace PhotoFixtures {

inline void makePicture(const QString &path)
{
    // Makes the parent folders first, because QImage::save does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
}

inline void makeDatabase(const QString &file, const QStringList &statements)
{
    QDir().mkpath(QFileInfo(file).path());
    {
        // A named connection leaves the application's default connection alone. The inner block
        // destroys db and every query before removeDatabase, which otherwise warns that the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot make %s", qPrintable(file));
        // Fixtures need no safety against power loss; this keeps them quick.
        for (const QString &sql :
             QStringList { QStringLiteral("PRAGMA synchronous = OFF"), QStringLiteral("PRAGMA journal_mode = MEMORY") }
                 + statements) {
            QSqlQuery query(db);
            if (!query.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    // Removing the name lets the next call add a connection with the same name again.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// Shotwell: events 1 (named), 2 (unnamed, undated) and 3 (only trashed
// pictures), a picture in no event, a trashed photo and video, and tags whose
// lists mix hex, old decimal and stale ids. Pictures lie under `root`.
inline QString shotwell(const QString &file, const QString &root)
{
    const QString p1 = root + QStringLiteral("/2023/07/14/IMG_0001.png");
    const QString p2 = root + QStringLiteral("/2023/07/15/IMG_0002.png");
    // This name contains a space; its row has no exposure time, and it is the picture in event 2.
    const QString p3 = root + QStringLiteral("/2024/01/01/Scan 0003.png");
    const QString p4 = root + QStringLiteral("/loose.png");
    for (const QString &p : { p1, p2, p3, p4 })
        makePicture(p);
    makeDatabase(
        file,
        { QStringLiteral("CREATE TABLE VersionTable (id INTEGER PRIMARY KEY, schema_version INTEGER, app_version TEXT, "
                         "user_data TEXT NULL)"),
          QStringLiteral("CREATE TABLE PhotoTable (id INTEGER PRIMARY KEY, filename TEXT UNIQUE NOT NULL, "
                         "exposure_time INTEGER, event_id INTEGER, flags INTEGER DEFAULT 0)"),
          QStringLiteral("CREATE TABLE VideoTable (id INTEGER PRIMARY KEY, filename TEXT UNIQUE NOT NULL, "
                         "exposure_time INTEGER, event_id INTEGER, flags INTEGER DEFAULT 0)"),
          QStringLiteral("CREATE TABLE EventTable (id INTEGER PRIMARY KEY, name TEXT, primary_photo_id INTEGER, "
                         "time_created INTEGER,primary_source_id TEXT,comment TEXT)"),
          QStringLiteral("CREATE TABLE TagTable (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, photo_id_list "
                         "TEXT, time_created INTEGER)"),
          QStringLiteral("INSERT INTO VersionTable (schema_version, app_version) VALUES (24, '0.32.10')"),
          QStringLiteral("INSERT INTO EventTable (id, name) VALUES (1, 'Summer holiday'), (2, NULL), (3, 'Gone')"),
          QStringLiteral("INSERT INTO PhotoTable VALUES (1, '%1', 1689329000, 1, 0), (2, '%2', 1689419000, 3, 4), "
                         "(3, '%3', NULL, 2, 0), (4, '%4', 1689329500, -1, 0)")
              .arg(p1, p2, p3, p4),
          QStringLiteral("INSERT INTO VideoTable VALUES (5, '%1/clip.mp4', 1689329100, 1, 1)").arg(root),
          QStringLiteral("INSERT INTO TagTable (id, name, photo_id_list) VALUES "
                         "(1, 'Family', 'thumb0000000000000001,thumb0000000000000002,3,video-0000000000000007,'), "
                         "(2, '/Places', 'thumb0000000000000004,'), (3, '/Places/Paris', NULL)") });
    return file;
}

// digiKam: a collection at `root` with its own folder and "2023 Holiday", a
// collection on a disk that is not mounted, a trashed and a hidden picture,
// a user tag with a child, and digiKam's internal tags.
inline QString digikam(const QString &file, const QString &root)
{
    // These two files match albums 1 and 2 under the first root; album 3, on the second root, has
    // no file on disk.
    makePicture(root + QStringLiteral("/IMG_0001.png"));
    makePicture(root + QStringLiteral("/2023 Holiday/IMG_0002.png"));
    makeDatabase(
        file,
        { QStringLiteral("CREATE TABLE AlbumRoots (id INTEGER PRIMARY KEY, label TEXT, status INTEGER NOT NULL, type "
                         "INTEGER NOT NULL, identifier TEXT, specificPath TEXT, UNIQUE(identifier, specificPath))"),
          QStringLiteral("CREATE TABLE Albums (id INTEGER PRIMARY KEY, albumRoot INTEGER NOT NULL, relativePath TEXT "
                         "NOT NULL, date DATE, caption TEXT, UNIQUE(albumRoot, relativePath))"),
          QStringLiteral("CREATE TABLE Images (id INTEGER PRIMARY KEY, album INTEGER, name TEXT NOT NULL, status "
                         "INTEGER NOT NULL, category INTEGER NOT NULL, UNIQUE (album, name))"),
          QStringLiteral("CREATE TABLE Tags (id INTEGER PRIMARY KEY, pid INTEGER, name TEXT NOT NULL, UNIQUE (name, "
                         "pid))"),
          QStringLiteral("CREATE TABLE ImageTags (imageid INTEGER NOT NULL, tagid INTEGER NOT NULL, UNIQUE (imageid, "
                         "tagid))"),
          QStringLiteral("CREATE TABLE TagProperties (tagid INTEGER, property TEXT, value TEXT)"),
          QStringLiteral("CREATE TABLE Settings (keyword TEXT NOT NULL UNIQUE, value TEXT)"),
          QStringLiteral("INSERT INTO Settings VALUES ('DBVersion', '16'), ('DBVersionRequired', '5')"),
          QStringLiteral("INSERT INTO AlbumRoots VALUES (1, 'Pictures', 0, 1, 'volumeid:?path=%1', '/'), "
                         "(2, 'USB stick', 0, 2, 'volumeid:?uuid=0000dead-0000-beef-0000-000000000000', '/Photos')")
              .arg(root),
          QStringLiteral("INSERT INTO Albums (id, albumRoot, relativePath) VALUES (1, 1, '/'), (2, 1, '/2023 "
                         "Holiday'), (3, 2, '/Trip')"),
          QStringLiteral("INSERT INTO Images VALUES (1, 1, 'IMG_0001.png', 1, 1), (2, 2, 'IMG_0002.png', 1, 1), "
                         "(3, NULL, 'IMG_0003.png', 3, 1), (4, 2, 'hidden.png', 2, 1), (5, 3, 'far.png', 1, 1)"),
          QStringLiteral("INSERT INTO Tags VALUES (1, 0, '_Digikam_Internal_Tags_'), (2, 1, 'Color Label None'), "
                         "(3, 0, 'Family'), (4, 3, 'Kids')"),
          QStringLiteral("INSERT INTO TagProperties VALUES (1, 'internalTag', NULL), (2, 'internalTag', NULL)"),
          QStringLiteral("INSERT INTO ImageTags VALUES (1, 3), (3, 3), (1, 2), (2, 2), (2, 4)") });
    return file;
}

// A Photos library: two albums of the same name, one whose folder has a
// double quote in its identifier, a smart album, albums in the events folder
// and among the keepsakes, and a master whose path climbs out of the library.
// Without `albums`, a library with no user album.
inline QString photosLibrary(const QString &library, bool albums = true)
{
    // Only masters 1 and 2 get files; the third master's path leads out of the library.
    makePicture(library + QStringLiteral("/Masters/2013/06/08/a.png"));
    makePicture(library + QStringLiteral("/Masters/2013/06/08/b.png"));
    QStringList sql {
        QStringLiteral("CREATE TABLE RKFolder (modelId integer primary key autoincrement, uuid varchar, name varchar)"),
        QStringLiteral("CREATE TABLE RKAlbum (modelId integer primary key autoincrement, uuid varchar, name varchar, "
                       "folderUuid varchar, albumSubclass integer)"),
        QStringLiteral("CREATE TABLE RKMaster (modelId integer primary key autoincrement, uuid varchar, imagePath "
                       "varchar)"),
        QStringLiteral("CREATE TABLE RKVersion (modelId integer primary key autoincrement, masterId integer)"),
        QStringLiteral("CREATE TABLE RKAlbumVersion (modelId integer primary key autoincrement, albumId integer, "
                       "versionId integer)"),
        QStringLiteral("INSERT INTO RKFolder VALUES (1, 'TopLevelAlbums', 'TopLevelAlbums'), (2, 'evt', 'iPhoto "
                       "Events'), (3, 'q\"uote', 'My \"Trips\"'), (4, 'TopLevelKeepsakes', 'TopLevelKeepsakes')"),
        QStringLiteral("INSERT INTO RKMaster VALUES (1, 'm1', '2013/06/08/a.png'), (2, 'm2', '2013/06/08/b.png'), "
                       "(3, 'm3', '../../../../etc/passwd')"),
        QStringLiteral("INSERT INTO RKVersion VALUES (1, 1), (2, 2), (3, 3)"),
    };
    // Without albums the RKAlbum and RKAlbumVersion tables exist but stay empty.
    if (albums)
        sql << QStringLiteral("INSERT INTO RKAlbum VALUES (10, 'a1', 'Holiday', 'TopLevelAlbums', 3), "
                              "(11, 'a2', 'Holiday', 'TopLevelAlbums', 3), (12, 'a3', 'Smart', 'TopLevelAlbums', 2), "
                              "(13, 'a4', 'Event A', 'evt', 3), (14, 'a5', 'Tom''s trip', 'q\"uote', 3), "
                              "(15, 'a6', 'Book', 'TopLevelKeepsakes', 3)")
            << QStringLiteral("INSERT INTO RKAlbumVersion VALUES (1, 10, 1), (2, 11, 2), (3, 14, 1), (4, 14, 3), "
                              "(5, 13, 2)");
    // The database goes in the library's "database" folder, and the library path is returned.
    makeDatabase(library + QStringLiteral("/database/photos.db"), sql);
    return library;
}

// The sample album file, copied into an "iPhoto Library" folder under `folder`.
inline QString iPhotoLibrary(const QString &folder)
{
    const QString library = folder + QStringLiteral("/iPhoto Library");
    QDir().mkpath(library);
    const QString file = library + QStringLiteral("/AlbumData.xml");
    // The source path joins the build-time macro with the literal by string literal concatenation.
    // QFile::copy does not overwrite an existing file, and its result is ignored.
    QFile::copy(QStringLiteral(STASHLY_SHARED_DIR "/testdata/formats/AlbumData_sample.xml"), file);
    // Returns the album file itself, not the library folder as photosLibrary does.
    return file;
}

} // namespace PhotoFixtures
