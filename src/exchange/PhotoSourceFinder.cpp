/*
 * Finds photo libraries of the supported programs on this machine and identifies what kind of
 * library a single path is. findSources() looks, in order, at the library chosen in the settings,
 * then iPhoto album files, Photos libraries, Shotwell databases and digiKam databases. It adds
 * each through addSource(), so the list holds canonical paths without duplicates. sourceAt()
 * judges a folder by the files it holds, a non-SQLite file by its name and first bytes, and an
 * SQLite file by its tables.
 */
#include "exchange/PhotoSourceFinder.h"

#include "base/Settings.h"
#include "exchange/DigikamPhotoLibrary.h"
#include "exchange/PhotoDatabase.h"
#include "exchange/ShotwellPhotoLibrary.h"
#include "exchange/TBXPhotosAppAccessController.h"
#include "exchange/TBXiPhotoAccessController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString environmentFolder(const char *name, const QString &fallback)
{
    // An unset or relative value falls back to the given folder, in line with the XDG base
    // directory rule that relative values are ignored.
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : fallback;
}

// The library folder that holds a Photos database file, or empty.
QString photosLibraryOfDatabase(const QString &file)
{
    const QFileInfo info(file);
    QDir dir = info.dir();
    // For example, ".../Mine.photoslibrary/database/photos.db" gives ".../Mine.photoslibrary". If
    // cdUp() fails at the root, the result is empty.
    if (info.fileName() == QLatin1String("photos.db") && dir.dirName() == QLatin1String("database") && dir.cdUp())
        return dir.absolutePath();
    // Library.apdb may sit in Database/apdb or directly in Database; both give the folder above
    // Database. For example, "Lib/Database/apdb/Library.apdb" gives "Lib".
    if (info.fileName() == QLatin1String("Library.apdb")) {
        if (dir.dirName() == QLatin1String("apdb"))
            dir.cdUp();
        if (dir.dirName() == QLatin1String("Database") && dir.cdUp())
            return dir.absolutePath();
    }
    return {};
}

void addSource(QList<PhotoSource> &sources, PhotoLibrary::Type type, const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, so missing candidates drop out
    // here. Symbolic links and "." or ".." forms of the same file collapse to one entry.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return;
    const PhotoSource source { type, canonical };
    if (!sources.contains(source))
        sources.append(source);
}

void addPhotosLibrariesIn(QList<PhotoSource> &sources, const QString &folder)
{
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList({ QStringLiteral("*.photoslibrary") }, QDir::Dirs | QDir::NoDotAndDotDot))
        if (!TBXPhotosAppAccessController::databasePath(entry.filePath()).isEmpty())
            addSource(sources, PhotoLibrary::Type::Photos, entry.filePath());
}

// digiKam names the folder of its database in its configuration file.
QString digikamDatabaseFrom(const QString &configFile, const QString &home)
{
    if (!QFileInfo(configFile).isFile())
        return {};
    QSettings config(configFile, QSettings::IniFormat);
    config.beginGroup(QStringLiteral("Database Settings"));
    const QString type = config.value(QStringLiteral("Database Type")).toString();
    // An empty type is read as SQLite; any other named type gives no file.
    if (!type.isEmpty() && type != QLatin1String("QSQLITE"))
        return {};
    QString name = config.value(QStringLiteral("Database Name")).toString();
    if (name.isEmpty())
        name = config.value(QStringLiteral("Database Name[$e]")).toString().replace(QStringLiteral("$HOME"), home);
    if (name.isEmpty())
        return {};
    // The name may be the database's folder or the database file itself.
    return QFileInfo(name).isDir() ? QDir(name).filePath(QStringLiteral("digikam4.db")) : name;
}

} // namespace

QList<PhotoSource> PhotoSourceFinder::findSources(const QString &home)
{
    QList<PhotoSource> sources;
    // The chosen library goes first. When the previous source is no longer found, the controller's
    // refresh() falls back to index 0, which is then this library.
    const QString chosen = Settings::text(Settings::photosAppDBPath);
    if (!chosen.isEmpty())
        if (const std::optional<PhotoSource> source = sourceAt(chosen, nullptr))
            addSource(sources, source->type, source->path);

    const QString pictures = QDir(home).filePath(QStringLiteral("Pictures"));
    const QString xdgPictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The preferences path may be empty. It and the two fixed places are kept only when a regular
    // file is there.
    for (const QString &path : { TBXiPhotoAccessController::albumDataPathFromPreferences(home),
                                 pictures + QStringLiteral("/iPhoto Library/AlbumData.xml"),
                                 xdgPictures + QStringLiteral("/iPhoto Library/AlbumData.xml") })
        if (!path.isEmpty() && QFileInfo(path).isFile())
            addSource(sources, PhotoLibrary::Type::IPhoto, path);

    for (const QString &folder : { pictures, xdgPictures, home })
        addPhotosLibrariesIn(sources, folder);

    const QString data = environmentFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QString config = environmentFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    QStringList shotwell { data + QStringLiteral("/shotwell/data/photo.db"),
                           home + QStringLiteral("/.shotwell/data/photo.db"),
                           home + QStringLiteral("/.var/app/org.gnome.Shotwell/data/shotwell/data/photo.db") };
    // Profile folders are read in name order, so the list comes out the same on every run.
    for (const QFileInfo &profile :
         QDir(data + QStringLiteral("/shotwell/profiles")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        shotwell.append(profile.filePath() + QStringLiteral("/data/photo.db"));
    // A missing profiles.ini gives no groups and adds nothing.
    QSettings profiles(config + QStringLiteral("/shotwell/profiles.ini"), QSettings::IniFormat);
    for (const QString &group : profiles.childGroups())
        if (const QString dir = profiles.value(group + QStringLiteral("/DataDir")).toString(); !dir.isEmpty())
            shotwell.append(dir + QStringLiteral("/data/photo.db"));
    for (const QString &file : shotwell)
        if (PhotoDatabase::looksLikeDatabase(file))
            addSource(sources, PhotoLibrary::Type::Shotwell, file);

    // Paths named by configuration files come first, then loose digikam4.db files in the picture
    // folders. An empty name from a missing or unusable configuration is skipped.
    for (const QString &file :
         { digikamDatabaseFrom(config + QStringLiteral("/digikamrc"), home),
           digikamDatabaseFrom(home + QStringLiteral("/.var/app/org.kde.digikam/config/digikamrc"), home),
           digikamDatabaseFrom(home + QStringLiteral("/.kde/share/config/digikamrc"), home),
           digikamDatabaseFrom(home + QStringLiteral("/.kde4/share/config/digikamrc"), home),
           pictures + QStringLiteral("/digikam4.db"), xdgPictures + QStringLiteral("/digikam4.db") })
        if (!file.isEmpty() && PhotoDatabase::looksLikeDatabase(file))
            addSource(sources, PhotoLibrary::Type::Digikam, file);
    return sources;
}

std::optional<PhotoSource> PhotoSourceFinder::sourceAt(const QString &path, QString *why)
{
    // An empty reason stands for the generic message that names the path.
    const auto refuse = [why, &path](const QString &reason) -> std::optional<PhotoSource> {
        if (why)
            *why = reason.isEmpty() ? QStringLiteral("%1 is not a photo library that can be read").arg(path) : reason;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("There is no file or folder %1").arg(path));
    const QString absolute = info.absoluteFilePath();
    // A folder is recognised by what it holds: an iPhoto AlbumData.xml, a Photos database, or one
    // of the database files tried in order. Such a file is then identified by calling sourceAt()
    // again on it.
    if (info.isDir()) {
        const QDir dir(absolute);
        if (QFileInfo(dir.filePath(QStringLiteral("AlbumData.xml"))).isFile())
            return PhotoSource { PhotoLibrary::Type::IPhoto, dir.filePath(QStringLiteral("AlbumData.xml")) };
        if (!TBXPhotosAppAccessController::databasePath(absolute).isEmpty())
            return PhotoSource { PhotoLibrary::Type::Photos, absolute };
        for (const char *inside : { "data/photo.db", "photo.db", "digikam4.db" })
            if (const QString file = dir.filePath(QString::fromLatin1(inside)); QFileInfo(file).isFile())
                return sourceAt(file, why);
        return refuse({});
    }
    if (!info.isFile())
        return refuse({});
    if (!PhotoDatabase::looksLikeDatabase(absolute)) {
        QFile file(absolute);
        const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
        // A file that is not SQLite is taken as iPhoto when it is named AlbumData.xml, starts as a
        // binary property list, or is a .xml file starting with an XML declaration. The first 64
        // bytes are enough for these tests.
        if (info.fileName() == QLatin1String("AlbumData.xml") || start.startsWith("bplist")
            || (start.startsWith("<?xml") && info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0))
            return PhotoSource { PhotoLibrary::Type::IPhoto, absolute };
        return refuse({});
    }
    PhotoDatabase db(absolute);
    QString problem;
    // Opening also reads the table list, so a damaged database is refused here with the reason
    // from open().
    if (!db.open(&problem))
        return refuse(problem);
    // Photos is tested before Shotwell and digiKam. A Photos source is its library folder, not the
    // file, so a database found outside such a folder is refused.
    if (db.hasTables({ QStringLiteral("RKAlbum"), QStringLiteral("RKMaster") })) {
        const QString library = photosLibraryOfDatabase(absolute);
        if (library.isEmpty())
            return refuse(QStringLiteral("%1 is a Photos database outside its library folder").arg(absolute));
        return PhotoSource { PhotoLibrary::Type::Photos, library };
    }
    if (db.hasTables(ShotwellPhotoLibrary::requiredTables()))
        return PhotoSource { PhotoLibrary::Type::Shotwell, absolute };
    if (db.hasTables(DigikamPhotoLibrary::requiredTables()))
        return PhotoSource { PhotoLibrary::Type::Digikam, absolute };
    return refuse(QStringLiteral("%1 is an SQLite database, but not one of a photo program").arg(absolute));
}
