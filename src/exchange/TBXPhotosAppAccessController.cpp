/*
 * Reads a photo library folder into albums kept in the PhotoLibrary base. read() finds and opens
 * the library database and checks that the five tables it queries exist. It then calls
 * populateLibraryPaths, which lists every file under "Masters" as the first album. After that it
 * walks folder ids, the album model ids in each folder, each album's name and its picture paths,
 * passing every id to PhotoDatabase as a bound value. A failure leaves a message in m_error and
 * returns false; m_noUserAlbums is set when m_albums ends with a single entry.
 */
#include "exchange/TBXPhotosAppAccessController.h"

#include "base/Log.h"
#include "exchange/PhotoDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// Each "?" is filled from the value list given to PhotoDatabase::select, so ids read by one query
// reach the next without being pasted into the query text.
const QString kFolderUUIDs = QStringLiteral("select folderUuid from RKAlbum where name <> '' and albumSubclass = 3;");
const QString kFolderName = QStringLiteral("select name from RKFolder where uuid = ?;");
const QString kModelIDs = QStringLiteral("select modelid from RKAlbum where folderUuid = ? and albumSubclass = 3;");
const QString kAlbumName = QStringLiteral("select name from RKAlbum where modelId = ?;");
const QString kAlbumContents = QStringLiteral(
    "select RKMaster.imagePath from RKMaster, RKVersion, RKAlbumVersion where RKAlbumVersion.albumId = ? and "
    "RKMaster.modelId = RKVersion.masterId and RKVersion.modelId = RKAlbumVersion.versionId;");

// The column of every row, without repeats, in order.
QStringList distinctTexts(const QList<QVariantList> &rows)
{
    // Keeps the first occurrence of each text, so rows "a", "b", "a" give "a", "b"; an empty text
    // is kept as well, and the callers skip it.
    QStringList texts;
    for (const QVariantList &row : rows) {
        const QString text = row.value(0).toString();
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts;
}

} // namespace

TBXPhotosAppAccessController::TBXPhotosAppAccessController(const QString &libraryPath)
    : PhotoLibrary(Type::Photos, libraryPath)
{
}

QString TBXPhotosAppAccessController::databasePath(const QString &libraryPath)
{
    const QDir library(libraryPath);
    // The candidates are tried in this order, and the first one that exists as a file wins.
    for (const char *candidate : { "database/photos.db", "Database/apdb/Library.apdb", "Database/Library.apdb" }) {
        const QString file = library.filePath(QString::fromLatin1(candidate));
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

void TBXPhotosAppAccessController::populateLibraryPaths()
{
    // Symbolic links are not followed: the walk stays inside the library.
    QDirIterator it(QDir(path()).filePath(QStringLiteral("Masters")), QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        m_libraryPaths.append(it.next());
    // The iterator's order depends on the file system; sorting gives the all-files album the same
    // order on every run.
    m_libraryPaths.sort();
    m_albums.append({ libraryAlbumName, PhotoAlbum::Kind::All, m_libraryPaths });
}

bool TBXPhotosAppAccessController::read()
{
    // Cleared first so that an early failure does not report the previous reading's result.
    m_noUserAlbums = false;
    const QString file = databasePath(path());
    if (file.isEmpty()) {
        m_error = QStringLiteral("%1 holds no Photos database").arg(path());
        return false;
    }
    PhotoDatabase db(file);
    QString why;
    if (!db.open(&why)) {
        m_error = why;
        return false;
    }
    if (!db.hasTables({ QStringLiteral("RKAlbum"), QStringLiteral("RKFolder"), QStringLiteral("RKMaster"),
                        QStringLiteral("RKVersion"), QStringLiteral("RKAlbumVersion") })) {
        m_error = QStringLiteral("%1 is not a Photos database: tables are missing").arg(file);
        return false;
    }
    Log::always(QStringLiteral("Loading Photos.app data..."));
    // Runs only once the database has passed the checks above, so a folder without a usable
    // database adds no all-files album.
    populateLibraryPaths();

    const auto folders = db.select(kFolderUUIDs, {}, &why);
    if (!folders) {
        m_error = QStringLiteral("The albums of %1 cannot be read: %2").arg(file, why);
        return false;
    }
    const QString masters = QDir(path()).filePath(QStringLiteral("Masters"));
    for (const QString &folder : distinctTexts(*folders)) {
        if (folder.isEmpty() || folder == QLatin1String("TopLevelKeepsakes"))
            continue;
        const auto folderName = db.select(kFolderName, { folder });
        // A failed or empty name lookup keeps the folder; only a found name equal to the excluded
        // one drops it.
        if (folderName && !folderName->isEmpty()
            && folderName->first().value(0).toString() == QLatin1String("iPhoto Events")) {
            Log::always(QStringLiteral("removed: %1").arg(folder));
            continue;
        }
        // A failing query counts as no rows, so one unreadable folder loses its albums without
        // ending the reading.
        for (const QString &modelID : distinctTexts(db.select(kModelIDs, { folder }).value_or(QList<QVariantList>()))) {
            if (modelID.isEmpty())
                continue;
            const auto name = db.select(kAlbumName, { modelID });
            PhotoAlbum album;
            album.name = name && !name->isEmpty() ? name->first().value(0).toString() : QString();
            if (album.name.isEmpty())
                continue;
            // As above, an album whose contents query fails is still added, with no files.
            for (const QVariantList &row : db.select(kAlbumContents, { modelID }).value_or(QList<QVariantList>())) {
                const QString line = row.value(0).toString();
                if (line.isEmpty())
                    continue;
                // Inside "Masters" only: a leading "/" is not a way out.
                QString refusal;
                // Only one leading slash is removed, so "/2010/a.jpg" becomes "2010/a.jpg" and is
                // resolved under Masters; a path that resolveMedia refuses is reported through
                // refusePath and left out.
                const QString inMasters = line.startsWith(QLatin1Char('/')) ? line.mid(1) : line;
                const QString resolved = PhotoPaths::resolveMedia(masters, inMasters, &refusal);
                if (resolved.isEmpty())
                    refusePath(line, refusal);
                else
                    album.filePaths.append(resolved);
            }
            m_albums.append(album);
        }
    }
    m_noUserAlbums = m_albums.size() == 1;
    Log::always(QStringLiteral("...loading Photos.app data done"));
    return true;
}
