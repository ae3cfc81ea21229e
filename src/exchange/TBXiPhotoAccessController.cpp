/*
 * Reads an album property list into albums. The constructor takes the file itself or the folder
 * that holds it. When no path is known, albumDataPathFromPreferences finds the file through the
 * preferences list. read() checks the file's size, parses it and keeps the picture-key map in
 * m_master. It then turns each album entry into a PhotoAlbum whose paths come from imagePath,
 * which rebases them onto the file's current folder; failures set m_error and return false.
 */
#include "exchange/TBXiPhotoAccessController.h"

#include "base/Log.h"
#include "base/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kAlbumData = QStringLiteral("AlbumData.xml");
// Far above the album file of any real library, far below what would hurt.
constexpr qint64 kMaxAlbumDataBytes = qint64(512) * 1024 * 1024;

// The read is limited to kMaxAlbumDataBytes, which is 512 MiB (536,870,912 bytes); the result is
// nullopt both for an unreadable file and for a top level that is not a dictionary.
std::optional<QVariantMap> readPropertyListFile(const QString &path)
{
    const std::optional<QVariant> value = PropertyList::readFile(path, kMaxAlbumDataBytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

QString expandTilde(const QString &path, const QString &home)
{
    // Only "~" alone or "~/..." is expanded: "~/Pictures/Lib" with home "/home/u" gives
    // "/home/u/Pictures/Lib", while "~other/x" stays as it is and is later refused as relative.
    if (path == QLatin1String("~"))
        return home;
    if (path.startsWith(QLatin1String("~/")))
        return home + path.mid(1);
    return path;
}

} // namespace

// A folder gets "AlbumData.xml" appended; a path that does not exist is not a folder and is kept
// unchanged.
TBXiPhotoAccessController::TBXiPhotoAccessController(const QString &albumDataPath)
    : PhotoLibrary(Type::IPhoto,
                   QFileInfo(albumDataPath).isDir() ? QDir(albumDataPath).filePath(kAlbumData) : albumDataPath)
{
}

QString TBXiPhotoAccessController::albumDataPathFromPreferences(const QString &home)
{
    Log::always(QStringLiteral("Using iPhoto XML browsing"));
    const QString prefsPath = home + QStringLiteral("/Library/Preferences/com.apple.iPhoto.plist");
    if (!QFileInfo::exists(prefsPath)) {
        Log::always(QStringLiteral("iPhoto preferences not found at path: %1").arg(prefsPath));
        return {};
    }
    // An unreadable preferences file acts as an empty one: both keys then give an empty path, and
    // the default location is tried.
    const QVariantMap prefs = readPropertyListFile(prefsPath).value_or(QVariantMap());
    // An empty or relative folder would name a file wherever the program runs.
    const auto inFolder = [&prefs, &home](const QString &key) {
        const QString folder = expandTilde(prefs.value(key).toString(), home);
        return QDir::isAbsolutePath(folder) ? QDir(folder).filePath(kAlbumData) : QString();
    };
    // The first of LibraryPath, RootDirectory and the default Pictures location that exists is
    // returned; QFileInfo::exists is false for an empty path, so a missing key falls through to
    // the next.
    QString path = inFolder(QStringLiteral("LibraryPath"));
    if (!QFileInfo::exists(path)) {
        Log::always(QStringLiteral("iPhoto DB not found at path: %1 trying alternate...").arg(path));
        path = inFolder(QStringLiteral("RootDirectory"));
    }
    if (!QFileInfo::exists(path)) {
        Log::always(QStringLiteral("iPhoto DB not found at path: %1 trying final alternate...").arg(path));
        path = home + QStringLiteral("/Pictures/iPhoto Library/AlbumData.xml");
    }
    if (!QFileInfo::exists(path)) {
        Log::always(QStringLiteral("iPhoto DB not found at path: %1 ...bailing...").arg(path));
        return {};
    }
    return path;
}

bool TBXiPhotoAccessController::read()
{
    // Cleared before any early return so that a failed read exposes no pictures from an earlier
    // one.
    m_master.clear();
    const QFileInfo info(path());
    if (!info.isFile()) {
        m_error = QStringLiteral("There is no album file at %1").arg(path());
        return false;
    }
    // The size is checked before parsing, so an oversized file is never loaded.
    if (info.size() > kMaxAlbumDataBytes) {
        m_error = QStringLiteral("The album file %1 is too large to be read").arg(path());
        return false;
    }
    const std::optional<QVariantMap> albumData = readPropertyListFile(path());
    if (!albumData) {
        m_error = QStringLiteral("The album file %1 is not a property list that can be read").arg(path());
        return false;
    }
    const QVariant master = albumData->value(QStringLiteral("Master Image List"));
    if (master.typeId() != QMetaType::QVariantMap) {
        Log::always(QStringLiteral("No iPhoto master image list. Bailing..."));
        m_error = QStringLiteral("The album file %1 has no list of pictures").arg(path());
        return false;
    }
    m_master = master.toMap();
    const QString libraryFolder = info.absolutePath();
    const QString archivePath = albumData->value(QStringLiteral("Archive Path")).toString();
    for (const QVariant &entry : albumData->value(QStringLiteral("List of Albums")).toList()) {
        const QVariantMap album = entry.toMap();
        PhotoAlbum read;
        read.name = album.value(QStringLiteral("AlbumName")).toString();
        read.kind = album.value(QStringLiteral("Master")).toBool() ? PhotoAlbum::Kind::All : PhotoAlbum::Kind::Album;
        for (const QVariant &key : album.value(QStringLiteral("KeyList")).toList()) {
            // Keys are strings, but some writers store numbers.
            const QVariant picture = m_master.value(key.toString());
            // After conversion, a number key 12 finds the entry stored under "12"; a key that
            // names no dictionary is skipped.
            if (picture.typeId() != QMetaType::QVariantMap)
                continue;
            const QString file = imagePath(picture.toMap(), libraryFolder, archivePath);
            if (!file.isEmpty())
                read.filePaths.append(file);
        }
        // Every album's files are added, so a picture that is in two albums appears twice in
        // m_libraryPaths.
        m_libraryPaths += read.filePaths;
        m_albums.append(read);
    }
    return true;
}

QString TBXiPhotoAccessController::imagePath(const QVariantMap &picture, const QString &libraryFolder,
                                             const QString &archivePath)
{
    QString text = picture.value(QStringLiteral("ImagePath")).toString();
    if (text.isEmpty())
        return {};
    // The library may have moved since iPhoto wrote the file (another disk,
    // another computer): what lay under its old folder lies under the new one.
    const QString oldRoot = archivePath.endsWith(QLatin1Char('/')) ? archivePath : archivePath + QLatin1Char('/');
    // The trailing slash on oldRoot keeps "/old/Lib" from matching "/old/Library2/x". With Archive
    // Path "/old/Lib" and ImagePath "/old/Lib/Masters/a.jpg", the text becomes "Masters/a.jpg" and
    // is resolved under the file's present folder. Without the empty check, an empty Archive Path
    // would make oldRoot "/" and strip the slash from every absolute path.
    if (!archivePath.isEmpty() && text.startsWith(oldRoot))
        text = text.mid(oldRoot.size());
    QString why;
    const QString resolved = PhotoPaths::resolveMedia(libraryFolder, text, &why);
    // An empty result means resolveMedia refused the path; the reason goes to refusePath, and no
    // file is added.
    if (resolved.isEmpty())
        refusePath(text, why);
    return resolved;
}
