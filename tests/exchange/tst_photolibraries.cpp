/*
 * Tests the photo library readers that PhotoLibrary::make builds, the PhotoSourceFinder that
 * recognizes a library from a chosen path or from the usual places under a home folder, the
 * PhotoBrowserController that loads a library and posts its albums on the EventBus, and the drag
 * payload built from picked pictures. Each test builds fixture libraries under the temporary
 * folder through PhotoFixtures, loads them, and compares album names, kinds, file paths and
 * problems with fixed expectations. init points Settings at a fresh file in that folder and clears
 * the stored Photos database path before every test, so a library chosen by one test cannot steer
 * another. Damaged and foreign inputs must fail with a reason and no albums, and a snapshot of
 * file hashes shows that reading leaves every library file unchanged.
 */
#include "exchange/PhotoFixtures.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/PropertyList.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "exchange/DigikamPhotoLibrary.h"
#include "exchange/PhotoBrowserController.h"
#include "exchange/PhotoDatabase.h"
#include "exchange/PhotoSourceFinder.h"
#include "exchange/TBXPhotosAppAccessController.h"
#include "exchange/TBXiPhotoAccessController.h"
#include "navigation/DragPayload.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <sys/stat.h>

using namespace PhotoFixtures;

// The photo library readers, the finder, the browser's state and the drag out of it.
class TestPhotoLibraries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // m_dir lasts for the whole run, so fixtures made under it by one test are still there for
    // later tests; sourceAtPath relies on this to build its folder only once.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Every file under the folder with its contents, to see that reading wrote nothing.
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are included, so a journal or side file left by a reader shows
        // up as a new key even when its name starts with a dot.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            // Keys are full paths and values are SHA-256 digests, so comparing two snapshots
            // catches added, removed and changed files alike.
            files.insert(file, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        }
        return files;
    }

    static std::unique_ptr<PhotoLibrary> load(PhotoLibrary::Type type, const QString &at)
    {
        // A failed load is only logged, not asserted; each test then checks the library's albums
        // and problems itself, and an empty album list shows the failure.
        auto library = PhotoLibrary::make(type, at);
        if (!library->loadPhotoData())
            qWarning("%s", qPrintable(library->error()));
        return library;
    }

    static QStringList kinds(const PhotoLibrary &library)
    {
        QStringList out;
        // Album order is kept, so one list comparison checks each album's kind and its position
        // together.
        for (const PhotoAlbum &album : library.albums())
            out << PhotoLibrary::kindKey(album.kind);
        return out;
    }

private slots:
    void init()
    {
        // Runs before every test, so findsLibrariesInTheUsualPlaces and the browser test each
        // start without a chosen Photos library.
        Settings::setFilePath(path(QStringLiteral("settings.ini")));
        Settings::remove(Settings::photosAppDBPath);
    }

    void iPhotoSampleFromAnotherComputer()
    {
        // The sample names its pictures under /Users/username/...; they are found under the copy.
        const QString file = iPhotoLibrary(path(QStringLiteral("mac")));
        // The reader is given the folder that holds the album file, not the file itself.
        const auto library = load(PhotoLibrary::Type::IPhoto, QFileInfo(file).path());
        QCOMPARE(library->allAlbums(), QStringList({ "Library", "Last Roll", "Last 12 Months", "An Album" }));
        QCOMPARE(kinds(*library), QStringList({ "all", "album", "album", "album" }));
        const QString picture = QFileInfo(file).path() + "/2006/01/07/fallow_keep.png.450x450.2005-12-04.jpg";
        QCOMPARE(library->photoPathsForAlbum("An Album"), QStringList { picture });
        // An unknown album name gives an empty list rather than an error.
        QCOMPARE(library->photoPathsForAlbum("No such album"), QStringList());
        QCOMPARE(library->libraryPaths().size(), 4);
        QVERIFY(library->problems().isEmpty());
    }

    void iPhotoPreferences_data()
    {
        // Each row gives the preferences to write and the album file expected, relative to the
        // temporary home: a tilde in LibraryPath expands to that home, and RootDirectory is used
        // when LibraryPath names a folder that does not exist.
        QTest::addColumn<QVariantMap>("prefs");
        QTest::addColumn<QString>("found");
        QTest::newRow("LibraryPath with a tilde") << QVariantMap { { "LibraryPath", "~/Elsewhere/iPhoto Library" } }
                                                  << "Elsewhere/iPhoto Library/AlbumData.xml";
        QTest::newRow("RootDirectory") << QVariantMap { { "LibraryPath", "/nowhere" },
                                                        { "RootDirectory", "HOME/Elsewhere/iPhoto Library" } }
                                       << "Elsewhere/iPhoto Library/AlbumData.xml";
        // Empty folders name nothing (not a file where the program runs); the default place is tried last.
        QTest::newRow("empty, default") << QVariantMap { { "LibraryPath", "" }, { "RootDirectory", "" } }
                                        << "Pictures/iPhoto Library/AlbumData.xml";
    }

    void iPhotoPreferences()
    {
        QFETCH(QVariantMap, prefs);
        QFETCH(QString, found);
        QTemporaryDir home;
        // Libraries exist both in the default Pictures place and elsewhere, so the result shows
        // which rule chose the path.
        iPhotoLibrary(home.filePath("Elsewhere"));
        iPhotoLibrary(home.filePath("Pictures"));
        QVERIFY(QDir().mkpath(home.filePath("Library/Preferences")));
        for (auto it = prefs.begin(); it != prefs.end(); ++it)
            it.value() = it.value().toString().replace("HOME", home.path());
        QFile file(home.filePath("Library/Preferences/com.apple.iPhoto.plist"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The preferences are stored as a binary property list, the form the reader has to parse.
        file.write(PropertyList::toBinary(prefs));
        file.close();
        // An album file where the program runs must not be taken for the library.
        const QString cwd = QDir::currentPath();
        // Moving into a library folder means an empty name resolved against the working folder
        // would find an album file; the old folder is restored before the compare, so a failing
        // compare does not leave later tests running there.
        QDir::setCurrent(home.filePath("Elsewhere/iPhoto Library"));
        // The home folder is passed in rather than read from the environment, which lets the test
        // use a temporary one.
        const QString path = TBXiPhotoAccessController::albumDataPathFromPreferences(home.path());
        QDir::setCurrent(cwd);
        QCOMPARE(path, home.filePath(found));
    }

    // Preferences that are a pipe are passed over, not read until a writer closes it.
    void iPhotoPreferencesThatAreAPipe()
    {
        QTemporaryDir home;
        iPhotoLibrary(home.filePath("Pictures"));
        QVERIFY(QDir().mkpath(home.filePath("Library/Preferences")));
        const QString pipe = home.filePath("Library/Preferences/com.apple.iPhoto.plist");
        // A named pipe stands where the preferences file would be; opening it for reading blocks
        // until some writer opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        // The lookup runs on its own thread so a hang shows as a timeout instead of stopping the
        // whole run; the lambda holds home by reference, so home must outlive the future.
        auto finding = std::async(std::launch::async, [&home] {
            return TBXiPhotoAccessController::albumDataPathFromPreferences(home.path());
        });
        // After ten seconds the reader is released by opening and closing the pipe for writing;
        // without that, destroying the std::async future on QFAIL would wait on the blocked thread
        // forever.
        if (finding.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            QFile writer(pipe); // lets the waiting reader see the end
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.close();
            QFAIL("reading the preferences waited for a pipe's writer");
        }
        // With the pipe passed over, the default Pictures place is the answer.
        QCOMPARE(finding.get(), home.filePath("Pictures/iPhoto Library/AlbumData.xml"));
    }

    void iPhotoAlbumsOfTheSameName()
    {
        // Each album keeps its own pictures; a path climbing out is refused with a note.
        const QVariantMap picture1 { { "ImagePath", "/old/Lib/a.jpg" } };
        const QVariantMap picture2 { { "ImagePath", "/old/Lib/b.jpg" } };
        const QVariantMap sneaky { { "ImagePath", "/old/Lib/../../etc/passwd" } };
        // The pictures are found under the album file's own folder rather than under Archive Path,
        // as the expected paths under same/ show; key 9 names no picture in the master list.
        const QVariantMap data {
            { "Archive Path", "/old/Lib" },
            { "Master Image List", QVariantMap { { "1", picture1 }, { "2", picture2 }, { "3", sneaky } } },
            { "List of Albums",
              QVariantList { QVariantMap { { "AlbumName", "Trip" }, { "KeyList", QVariantList { "1", "3" } } },
                             QVariantMap { { "AlbumName", "Trip" }, { "KeyList", QVariantList { "2", "9" } } } } },
        };
        QDir().mkpath(path("same"));
        QFile file(path("same/AlbumData.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PropertyList::toXml(data));
        file.close();
        const auto library = load(PhotoLibrary::Type::IPhoto, file.fileName());
        // The two albums named Trip stay two separate albums rather than being merged.
        QCOMPARE(library->albums().size(), 2);
        QCOMPARE(library->albums().at(0).filePaths, QStringList { path("same/a.jpg") });
        QCOMPARE(library->albums().at(1).filePaths, QStringList { path("same/b.jpg") });
        // Only the climbing path is a problem; the unknown key 9 is dropped without a note.
        QCOMPARE(library->problems().size(), 1);
        QVERIFY(library->problems().first().contains("\"..\""));
    }

    void photosLibrary()
    {
        const QString lib = PhotoFixtures::photosLibrary(path("Mine.photoslibrary"));
        // The walk of "Masters" skips hidden files and follows no link out of the library.
        QVERIFY(QFile::link(m_dir.path(), lib + "/Masters/loop"));
        // A link named like a picture but pointing at a file outside the library must not be
        // listed.
        QVERIFY(QFile::link("/etc/hostname", lib + "/Masters/host.png"));
        makePicture(lib + "/Masters/.hidden.png");
        const auto library = load(PhotoLibrary::Type::Photos, lib);
        // The events folder, keepsakes and the smart album are no user albums; a
        // folder identifier with a double quote is read like any other.
        QCOMPARE(library->allAlbums(), QStringList({ "All Photos", "Holiday", "Holiday", "Tom's trip" }));
        const QString a = lib + "/Masters/2013/06/08/a.png", b = lib + "/Masters/2013/06/08/b.png";
        // All Photos lists both fixture pictures, and each user album lists only its own.
        QCOMPARE(library->albums().at(0).filePaths, QStringList({ a, b }));
        QCOMPARE(library->albums().at(1).filePaths, QStringList { a });
        QCOMPARE(library->albums().at(2).filePaths, QStringList { b });
        QCOMPARE(library->albums().at(3).filePaths, QStringList { a });
        // The one problem is a picture path recorded in the database that climbs out of the
        // library.
        QCOMPARE(library->problems().size(), 1);
        QVERIFY(library->problems().first().contains("../../../../etc/passwd"));
        // The cast relies on make returning a TBXPhotosAppAccessController for Type::Photos;
        // noUserAlbums is false because user albums were found.
        QVERIFY(!static_cast<TBXPhotosAppAccessController *>(library.get())->noUserAlbums());
    }

    void shotwell()
    {
        const QString root = path("sw-pictures");
        const auto library = load(PhotoLibrary::Type::Shotwell, PhotoFixtures::shotwell(path("sw/photo.db"), root));
        // Event 3 holds only trashed media; event 2 has no name and no date.
        QCOMPARE(library->allAlbums(),
                 QStringList({ "Summer holiday", "Event 2", "No Event", "Family", "Places", "Places/Paris" }));
        // Events come before tags, and a nested tag is named by its full slash path, so
        // Places/Paris follows Places.
        QCOMPARE(kinds(*library), QStringList({ "event", "event", "event", "tag", "tag", "tag" }));
        QCOMPARE(library->albums().at(0).filePaths, QStringList { root + "/2023/07/14/IMG_0001.png" });
        // No Event holds the media that belong to no event.
        QCOMPARE(library->albums().at(2).filePaths, QStringList { root + "/loose.png" });
        // Trashed photo 2 and the unknown video are left out; "3" is an old decimal id.
        QCOMPARE(library->albums().at(3).filePaths,
                 QStringList({ root + "/2023/07/14/IMG_0001.png", root + "/2024/01/01/Scan 0003.png" }));
        // A tag without pictures still appears as an album, with an empty path list.
        QCOMPARE(library->albums().at(5).filePaths, QStringList());
    }

    void digikam()
    {
        const QString root = path("dk-pictures");
        const auto library = load(PhotoLibrary::Type::Digikam, PhotoFixtures::digikam(path("dk/digikam4.db"), root));
        // Root folders and tags both become albums; none of the collection on the unplugged disk
        // is listed.
        QCOMPARE(library->allAlbums(), QStringList({ "Pictures", "2023 Holiday", "Family", "Family/Kids" }));
        QCOMPARE(library->albums().at(0).filePaths, QStringList { root + "/IMG_0001.png" });
        QCOMPARE(library->albums().at(1).filePaths, QStringList { root + "/2023 Holiday/IMG_0002.png" });
        // Family holds only the root picture and Family/Kids only the holiday one, so a child
        // tag's pictures are not folded into its parent.
        QCOMPARE(library->albums().at(2).filePaths, QStringList { root + "/IMG_0001.png" });
        QCOMPARE(library->albums().at(3).filePaths, QStringList { root + "/2023 Holiday/IMG_0002.png" });
        // The collection on the unplugged disk is named, not guessed at.
        QCOMPARE(library->problems().size(), 1);
        QVERIFY(library->problems().first().contains("USB stick"));
    }

    void digikamRoots_data()
    {
        // identifier names a collection's volume and specific is the path inside it; root is the
        // folder they name, or empty when none can be used.
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("specific");
        QTest::addColumn<QString>("root");
        // Percent escapes are decoded, so %20 becomes a space.
        QTest::newRow("path") << "volumeid:?path=/home/u/My%20Pictures"
                              << "/"
                              << "/home/u/My Pictures";
        // A plus stays a plus instead of turning into a space, while %23 becomes #.
        QTest::newRow("plus kept, escapes decoded") << "volumeid:?path=/data/a+b%23c"
                                                    << "/"
                                                    << "/data/a+b#c";
        QTest::newRow("mount path") << "volumeid:?mountpath=/media/disk"
                                    << "/Photos"
                                    << "/media/disk/Photos";
        // A disk known only by its UUID gives no root while it is not mounted.
        QTest::newRow("unmounted disk") << "volumeid:?uuid=ffffffff-0000-0000-0000-000000000000"
                                        << "/"
                                        << "";
        // A relative path, or a specific part that climbs above the mount point, gives no root.
        QTest::newRow("relative path") << "volumeid:?path=photos"
                                       << "/"
                                       << "";
        QTest::newRow("climbing path") << "volumeid:?mountpath=/media/disk"
                                       << "/../../etc"
                                       << "";
        // Only the volumeid scheme is read; a file URL gives no root.
        QTest::newRow("unknown scheme") << "file:///home"
                                        << "/"
                                        << "";
    }

    void digikamRoots()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, specific);
        QFETCH(QString, root);
        // rootPath is static, so each row is checked without opening any database.
        QCOMPARE(DigikamPhotoLibrary::rootPath(identifier, specific), root);
    }

    // A picture path of a library is taken only when it names a picture or video in the library's folder.
    void picturePaths_data()
    {
        // Relative paths are joined to /lib and absolute ones are kept when they name media; an
        // upper-case JPG extension is accepted, while an absolute system file, a public key and a
        // PDF are refused.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("picture") << "2013/a.JPG"
                                 << "/lib/2013/a.JPG";
        QTest::newRow("absolute video") << "/media/b.mov"
                                        << "/media/b.mov";
        QTest::newRow("password file") << "/etc/shadow"
                                       << "";
        QTest::newRow("key named as text") << "/home/u/.ssh/id_rsa.pub"
                                           << "";
        QTest::newRow("document") << "2013/tax.pdf"
                                  << "";
        QTest::newRow("climbing") << "../../etc/a.jpg"
                                  << "";
    }

    void picturePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QString why;
        QCOMPARE(PhotoPaths::resolveMedia(QStringLiteral("/lib"), path, &why), resolved);
        // why is filled exactly when the path is refused and left empty when it is accepted.
        QCOMPARE(why.isEmpty(), !resolved.isEmpty());
    }

    void damagedInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // A 16-byte SQLite header followed by 200 bytes of 0xff: a file that starts like a
        // database but holds only garbage after the header.
        const auto sqlite = QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\xff');
        QTest::newRow("text as Shotwell") << int(PhotoLibrary::Type::Shotwell) << "photo.db" << QByteArray("hello");
        QTest::newRow("empty digiKam file") << int(PhotoLibrary::Type::Digikam) << "digikam4.db" << QByteArray();
        QTest::newRow("torn database") << int(PhotoLibrary::Type::Shotwell) << "photo.db" << sqlite;
        // The Photos reader is given the folder, so its garbage goes to database/photos.db inside
        // it.
        QTest::newRow("Photos library of garbage")
            << int(PhotoLibrary::Type::Photos) << "database/photos.db" << QByteArray("\0\0\0", 3);
        QTest::newRow("album file not a plist")
            << int(PhotoLibrary::Type::IPhoto) << "AlbumData.xml" << QByteArray("<plist><dict><key>a</key>");
        QTest::newRow("album file without pictures")
            << int(PhotoLibrary::Type::IPhoto) << "AlbumData.xml"
            << PropertyList::toXml(QVariantMap { { "Master Image List", QVariantList {} } });
        QTest::newRow("deeply nested plist")
            << int(PhotoLibrary::Type::IPhoto) << "AlbumData.xml"
            << QByteArray("<plist>") + QByteArray(5000 * 7, 'x').replace("xxxxxxx", "<array>") + QByteArray("</plist>");
    }

    void damagedInput()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString at = dir.filePath(file);
        QDir().mkpath(QFileInfo(at).path());
        QFile f(at);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const auto kind = PhotoLibrary::Type(type);
        // A Photos library is opened by its folder, every other kind by its file.
        auto library = PhotoLibrary::make(kind, kind == PhotoLibrary::Type::Photos ? dir.path() : at);
        QVERIFY(!library->loadPhotoData());
        QVERIFY(!library->error().isEmpty());
        QVERIFY(library->albums().isEmpty());
    }

    void databaseOfAnotherProgram()
    {
        // Valid SQLite, wrong tables: each reader says so.
        makeDatabase(path("other/other.db"), { "CREATE TABLE Things (id INTEGER)" });
        // Both database readers reject a valid SQLite file whose tables are not theirs and mention
        // tables in their reason.
        for (auto type : { PhotoLibrary::Type::Shotwell, PhotoLibrary::Type::Digikam }) {
            auto library = PhotoLibrary::make(type, path("other/other.db"));
            QVERIFY(!library->loadPhotoData());
            QVERIFY2(library->error().contains("tables"), qPrintable(library->error()));
        }
        QString why;
        // The finder refuses the same file and gives its own reason.
        QVERIFY(!PhotoSourceFinder::sourceAt(path("other/other.db"), &why));
        QVERIFY(why.contains("not one of a photo program"));
    }

    void readingWritesNothing()
    {
        // Every reader, the finder and the detection leave the files as they were,
        // and make no journal or side file next to them.
        QTemporaryDir dir;
        const QString photos = PhotoFixtures::photosLibrary(dir.filePath("P.photoslibrary"));
        const QString sw = PhotoFixtures::shotwell(dir.filePath("sw/photo.db"), dir.filePath("pics"));
        const QString dk = PhotoFixtures::digikam(dir.filePath("dk/digikam4.db"), dir.filePath("pics2"));
        // digiKam may keep its database in write-ahead-log mode.
        makeDatabase(dk, { "PRAGMA journal_mode = WAL" });
        // Reading the mode back shows that the switch took effect.
        QVERIFY(PhotoDatabase::isWriteAheadLogged(dk));
        const QString ip = iPhotoLibrary(dir.path());
        // The snapshot is taken after every fixture exists, so any file that a reader or the
        // finder adds or changes shows up in the final compare.
        const auto before = snapshot(dir.path());
        const QList<PhotoSource> sources { { PhotoLibrary::Type::Photos, photos },
                                           { PhotoLibrary::Type::Shotwell, sw },
                                           { PhotoLibrary::Type::Digikam, dk },
                                           { PhotoLibrary::Type::IPhoto, ip } };
        for (const PhotoSource &source : sources) {
            // More than one album shows that each reader read its data instead of merely opening
            // the file.
            QVERIFY(load(source.type, source.path)->albums().size() > 1);
            QString why;
            const auto found = PhotoSourceFinder::sourceAt(source.path, &why);
            QVERIFY2(found && found->type == source.type, qPrintable(why));
        }
        QCOMPARE(snapshot(dir.path()), before);
    }

    void sourceAtPath_data()
    {
        // chosen is what the user picked and source is what the finder should report: a Photos
        // database reports its library folder, an iPhoto folder its album file and a Shotwell
        // folder its data/photo.db; type -1 means nothing is found.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::newRow("photos library folder")
            << "Lib.photoslibrary" << int(PhotoLibrary::Type::Photos) << "Lib.photoslibrary";
        QTest::newRow("photos database") << "Lib.photoslibrary/database/photos.db" << int(PhotoLibrary::Type::Photos)
                                         << "Lib.photoslibrary";
        QTest::newRow("iPhoto folder") << "iPhoto Library" << int(PhotoLibrary::Type::IPhoto)
                                       << "iPhoto Library/AlbumData.xml";
        QTest::newRow("Shotwell data folder")
            << "shotwell" << int(PhotoLibrary::Type::Shotwell) << "shotwell/data/photo.db";
        QTest::newRow("digiKam database") << "dk/digikam4.db" << int(PhotoLibrary::Type::Digikam) << "dk/digikam4.db";
        QTest::newRow("a picture") << "pics/loose.png" << -1 << "";
        QTest::newRow("nothing there") << "nowhere" << -1 << "";
    }

    void sourceAtPath()
    {
        QFETCH(QString, chosen);
        QFETCH(int, type);
        QFETCH(QString, source);
        const QDir dir(path("chosen"));
        // Every row shares one folder under m_dir, which is built on the first row and reused by
        // the rows after it.
        if (!dir.exists()) {
            PhotoFixtures::photosLibrary(dir.filePath("Lib.photoslibrary"));
            iPhotoLibrary(dir.path());
            PhotoFixtures::shotwell(dir.filePath("shotwell/data/photo.db"), dir.filePath("pics"));
            PhotoFixtures::digikam(dir.filePath("dk/digikam4.db"), dir.filePath("pics2"));
        }
        QString why;
        const auto found = PhotoSourceFinder::sourceAt(dir.filePath(chosen), &why);
        // When nothing should be found, the finder must still say why.
        if (type < 0) {
            QVERIFY(!found);
            QVERIFY(!why.isEmpty());
            return;
        }
        QVERIFY2(found, qPrintable(why));
        QCOMPARE(int(found->type), type);
        QCOMPARE(found->path, dir.filePath(source));
    }

    void findsLibrariesInTheUsualPlaces()
    {
        const QString home = QDir::homePath();
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString sw = PhotoFixtures::shotwell(data + "/shotwell/data/photo.db", home + "/Pictures/sw");
        const QString dk = PhotoFixtures::digikam(home + "/Pictures/dkdb/digikam4.db", home + "/Pictures/dk");
        QFile rc(config + "/digikamrc");
        QVERIFY(rc.open(QIODevice::WriteOnly));
        // The rc file names the dkdb folder as the SQLite database location, so the Digikam source
        // is reached through this config rather than through a default place.
        rc.write(("[Database Settings]\nDatabase Type=QSQLITE\nDatabase Name=" + home + "/Pictures/dkdb/\n").toUtf8());
        rc.close();
        const QString ip = iPhotoLibrary(home + "/Pictures");
        const QString photos = PhotoFixtures::photosLibrary(home + "/Pictures/Family.photoslibrary");
        const QString chosen = PhotoFixtures::photosLibrary(path("Elsewhere.photoslibrary"));
        // A library chosen in Settings is listed first, even though it lies outside the home
        // folder.
        Settings::setValue(Settings::photosAppDBPath, chosen);

        const QList<PhotoSource> expected { { PhotoLibrary::Type::Photos, chosen },
                                            { PhotoLibrary::Type::IPhoto, ip },
                                            { PhotoLibrary::Type::Photos, photos },
                                            { PhotoLibrary::Type::Shotwell, sw },
                                            { PhotoLibrary::Type::Digikam, dk } };
        // The list compare checks order as well as members: the chosen library first, then IPhoto,
        // the Photos library under Pictures, Shotwell and Digikam.
        QCOMPARE(PhotoSourceFinder::findSources(home), expected);
        // This cleanup runs only when the compare passes, because a failed QCOMPARE returns from
        // the test before reaching it.
        QDir(home + "/Pictures").removeRecursively();
        QDir(data + "/shotwell").removeRecursively();
        QFile::remove(config + "/digikamrc");
    }

    void browserShowsEachAlbumAndPostsTheResult()
    {
        ScriptedAlertPresenter alerts;
        // Alerts go to the scripted presenter, so they are recorded instead of shown; the
        // presenter is unset at the end.
        TBXRunAlertPanel::setPresenter(&alerts);
        PhotoBrowserController browser(QDir::homePath());
        QVariantMap posted;
        // Only the userInfo of the latest load-done event is kept; the observer is registered
        // under this test object, so remove(this) drops it later.
        EventBus::instance().observe(this, Events::TBXMediaAccessControllerDidLoadData,
                                     [&posted](const Event &event) { posted = event.userInfo; });
        QString why;
        QVERIFY2(browser.chooseLibrary(PhotoFixtures::photosLibrary(path("B.photoslibrary")), &why), qPrintable(why));
        // Choosing a library also stores its path in Settings.
        QCOMPARE(Settings::text(Settings::photosAppDBPath), path("B.photoslibrary"));
        // Loading finishes later; QTRY_VERIFY keeps processing events until the browser is no
        // longer loading.
        QTRY_VERIFY(!browser.isLoading());
        QCOMPARE(posted.value(EventKeys::albumNames).toStringList(), browser.albumNames());
        QCOMPARE(posted.value(EventKeys::albumPaths).toStringList().size(), 2);
        // The first album is selected after a load, and selecting index 2 switches the pictures to
        // that album's.
        QCOMPARE(browser.selectedAlbum(), 0);
        browser.selectAlbum(2);
        QCOMPARE(browser.pictures(), QStringList { path("B.photoslibrary/Masters/2013/06/08/b.png") });
        QVERIFY(alerts.alerts().isEmpty());

        // A library without user albums shows "All Photos" and says it found none.
        QVERIFY(browser.chooseLibrary(PhotoFixtures::photosLibrary(path("Empty.photoslibrary"), false), &why));
        QTRY_VERIFY(!browser.isLoading());
        QCOMPARE(browser.albumNames(), QStringList { "All Photos" });
        // That case raises exactly one alert, with a fixed title and message.
        QCOMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QString("Photos.app Integration Error"));
        QCOMPARE(alerts.alerts().first().message, QString("There was a problem reading your Photos.app photo albums."));

        // A damaged library leaves an empty browser with the reason.
        QVERIFY(!browser.chooseLibrary(path("settings.ini"), &why));
        QVERIFY(!why.isEmpty());
        EventBus::instance().remove(this);
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void dragOutOfTheBrowser()
    {
        // Pictures dragged from the browser arrive as photo-library pictures.
        const QStringList paths { path("a b.png"), path("c.png") };
        // The mime data is owned here and is freed when the test ends.
        std::unique_ptr<QMimeData> data(DragPayload::mimeDataForPictures(paths));
        const QVariantMap payload = DragPayload::fromMimeData(data.get());
        QCOMPARE(payload.value(EventKeys::source).toString(), QString("iphoto"));
        QCOMPARE(payload.value(EventKeys::filePathArray).toStringList(), paths);
        QMimeData external;
        external.setUrls({ QUrl::fromLocalFile(paths.first()) });
        // Plain file URLs from outside the browser are tagged external instead of iphoto.
        QCOMPARE(DragPayload::fromMimeData(&external).value(EventKeys::source).toString(), QString("external"));
    }
};

QTEST_GUILESS_MAIN(TestPhotoLibraries)
#include "tst_photolibraries.moc"
