/*
 * Reads a digiKam SQLite database into PhotoLibrary albums. read() checks the tables and a numeric
 * DBVersion, then loads collection roots, albums, visible images, tags and image-tag links in that
 * order. It turns each root's identifier into a mounted folder through rootPath() and resolves
 * album folders and picture files with PhotoPaths. Physical albums are appended first. Tag albums
 * follow, named by their full parent chain, sorted by name, and listing their pictures in path
 * order. Roots, paths and names that cannot be used are recorded through addProblem() and
 * refusePath() and do not fail the read.
 */
#include "exchange/DigikamPhotoLibrary.h"

#include "exchange/PhotoDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Each query's rows are read by position; here they are id, label, identifier and specificPath.
const QString kRoots = QStringLiteral("SELECT id, label, identifier, specificPath FROM AlbumRoots ORDER BY id");
const QString kAlbums = QStringLiteral("SELECT a.id, a.albumRoot, a.relativePath FROM Albums a JOIN AlbumRoots r ON "
                                       "r.id = a.albumRoot ORDER BY a.albumRoot, a.relativePath");
// Status 1 is a visible picture; trashed and removed ones have no album.
const QString kImages
    = QStringLiteral("SELECT id, album, name FROM Images WHERE status = 1 AND album IS NOT NULL ORDER BY name");
const QString kTags = QStringLiteral("SELECT id, pid, name FROM Tags ORDER BY id");
const QString kInternalTags = QStringLiteral("SELECT tagid FROM TagProperties WHERE property = 'internalTag'");
const QString kImageTags = QStringLiteral("SELECT imageid, tagid FROM ImageTags");
const QString kVersion = QStringLiteral("SELECT value FROM Settings WHERE keyword = 'DBVersion'");
// Deeper than any tag tree a person makes; stops loops in a damaged table.
constexpr int kMaxTagDepth = 64;

// The values of one key in "scheme:?a=1&b=2", percent-decoded ("+" stays).
QStringList queryValues(const QString &identifier, const QString &key)
{
    QStringList values;
    // Only the text after the first '?' is looked at. For "volumeid:?a=1&b=2&a=3" and key "a" the
    // result is ["1", "3"]. Items without '=', or with an empty key, are skipped.
    const qsizetype question = identifier.indexOf(QLatin1Char('?'));
    if (question < 0)
        return values;
    for (const QString &item : identifier.mid(question + 1).split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && item.left(eq) == key)
            values.append(QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
    }
    return values;
}

// The mount point of the device a /dev/disk/by-* link names, from /proc/self/mounts.
QString mountPointOf(const QString &byFolder, const QString &name, Qt::CaseSensitivity cs)
{
    QString device;
    // Links are compared by file name only, and the last match wins. canonicalFilePath() follows
    // the link to the device node it points at.
    for (const QFileInfo &link : QDir(byFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.fileName().compare(name, cs) == 0)
            device = link.canonicalFilePath();
    if (device.isEmpty())
        return {};
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // Each line starts with the device and the mount point, separated by spaces. The device is
    // canonicalised too, so a device written as a symlink still matches.
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        const QString from = QFileInfo(QString::fromUtf8(fields.at(0))).canonicalFilePath();
        if (from == device) {
            // Spaces and the like are written as octal escapes ("\040").
            QByteArray point = fields.at(1);
            point.replace("\\040", " ").replace("\\011", "\t").replace("\\012", "\n").replace("\\134", "\\");
            return QString::fromUtf8(point);
        }
    }
    return {};
}

QString joinRoot(const QString &mountPoint, const QString &specificPath)
{
    // An empty mount point means the volume was not found. It stays empty here and does not turn
    // into "/" joined with the specific path.
    if (mountPoint.isEmpty())
        return {};
    return QDir::cleanPath(mountPoint + QLatin1Char('/') + specificPath);
}

} // namespace

DigikamPhotoLibrary::DigikamPhotoLibrary(const QString &databaseFile)
    : PhotoLibrary(Type::Digikam, databaseFile)
{
}

QStringList DigikamPhotoLibrary::requiredTables()
{
    return { QStringLiteral("AlbumRoots"), QStringLiteral("Albums"),    QStringLiteral("Images"),
             QStringLiteral("Tags"),       QStringLiteral("ImageTags"), QStringLiteral("Settings") };
}

QString DigikamPhotoLibrary::rootPath(const QString &identifier, const QString &specificPath)
{
    // A specific path with a ".." component is refused outright, so that cleanPath() in joinRoot()
    // cannot lift the result above the mount point.
    if (specificPath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    if (identifier.startsWith(QLatin1String("networkshareid:"))) {
        // A network share may list several mount paths. The first one that is readable and not
        // empty is taken, so an empty folder left by an unmounted share is passed over.
        for (const QString &mount : queryValues(identifier, QStringLiteral("mountpath")))
            if (QFileInfo(mount).isReadable() && !QDir(mount).isEmpty())
                return QDir::cleanPath(mount);
        return {};
    }
    if (!identifier.startsWith(QLatin1String("volumeid:")))
        return {};
    // For a volume the keys are tried in a fixed order: path, then uuid, then label, then
    // mountpath. Only the first value of the first key present is used. A path value must be
    // absolute and is returned as it stands, e.g. "volumeid:?path=/data/photos" gives
    // "/data/photos".
    if (const QStringList path = queryValues(identifier, QStringLiteral("path")); !path.isEmpty())
        return QDir::isAbsolutePath(path.first()) ? QDir::cleanPath(path.first()) : QString();
    // UUIDs are matched without regard to case; labels are matched case-sensitively.
    if (const QStringList uuid = queryValues(identifier, QStringLiteral("uuid")); !uuid.isEmpty())
        return joinRoot(mountPointOf(QStringLiteral("/dev/disk/by-uuid"), uuid.first(), Qt::CaseInsensitive),
                        specificPath);
    if (const QStringList label = queryValues(identifier, QStringLiteral("label")); !label.isEmpty())
        return joinRoot(mountPointOf(QStringLiteral("/dev/disk/by-label"), label.first(), Qt::CaseSensitive),
                        specificPath);
    if (const QStringList mount = queryValues(identifier, QStringLiteral("mountpath")); !mount.isEmpty())
        return QDir::isAbsolutePath(mount.first()) ? joinRoot(mount.first(), specificPath) : QString();
    return {};
}

bool DigikamPhotoLibrary::read()
{
    PhotoDatabase db(path());
    QString why;
    if (!db.open(&why)) {
        m_error = why;
        return false;
    }
    // The version query runs only when every required table exists.
    const auto version = db.hasTables(requiredTables()) ? db.select(kVersion) : std::nullopt;
    bool numeric = false;
    // The comma expression converts the value first and then tests numeric. The read therefore
    // fails when there is no row or when the value is not an integer.
    if (!version || version->isEmpty() || (version->first().value(0).toString().toInt(&numeric), !numeric)) {
        m_error = QStringLiteral("%1 is not a digiKam database: tables or its version are missing").arg(path());
        return false;
    }
    // Each query runs only if the one before it succeeded, so why holds the message of the first
    // failure.
    const auto roots = db.select(kRoots, {}, &why);
    const auto albums = roots ? db.select(kAlbums, {}, &why) : std::nullopt;
    const auto images = albums ? db.select(kImages, {}, &why) : std::nullopt;
    const auto tags = images ? db.select(kTags, {}, &why) : std::nullopt;
    const auto imageTags = tags ? db.select(kImageTags, {}, &why) : std::nullopt;
    if (!imageTags) {
        m_error = QStringLiteral("%1 cannot be read: %2").arg(path(), why);
        return false;
    }

    QHash<qint64, QString> rootFolder, rootLabel;
    for (const QVariantList &row : *roots) {
        const QString folder = rootPath(row.value(2).toString(), row.value(3).toString());
        // The root is still inserted, with an empty folder, so that its albums are skipped in the
        // next loop.
        if (folder.isEmpty())
            addProblem(QStringLiteral("The collection \"%1\" is left out: its disk is not mounted (%2).")
                           .arg(row.value(1).toString(), row.value(2).toString()));
        rootFolder.insert(row.value(0).toLongLong(), folder);
        rootLabel.insert(row.value(0).toLongLong(), row.value(1).toString());
    }
    QHash<qint64, int> albumIndex;
    QHash<qint64, QString> albumFolder;
    for (const QVariantList &row : *albums) {
        const qint64 root = row.value(1).toLongLong();
        const QString folder = rootFolder.value(root);
        if (folder.isEmpty())
            continue;
        const QString relative = row.value(2).toString();
        QString refusal;
        // A relativePath of "/" is the collection's own folder. Any other path loses its leading
        // slash and is resolved under the root, so "/2023/Trip" becomes the album "2023/Trip".
        const QString full = relative == QLatin1String("/")
            ? folder
            : PhotoPaths::resolve(folder, relative.startsWith(QLatin1Char('/')) ? relative.mid(1) : relative, &refusal);
        if (full.isEmpty()) {
            refusePath(relative, refusal);
            continue;
        }
        // The root album takes the collection's label, or the folder's name when the label is
        // empty.
        const QString name = relative == QLatin1String("/")
            ? (rootLabel.value(root).isEmpty() ? QFileInfo(folder).fileName() : rootLabel.value(root))
            : relative.mid(relative.startsWith(QLatin1Char('/')) ? 1 : 0);
        // albumIndex maps a database album id to that album's position in m_albums; the images
        // loop uses it to append files.
        albumIndex.insert(row.value(0).toLongLong(), m_albums.size());
        albumFolder.insert(row.value(0).toLongLong(), full);
        m_albums.append({ name, PhotoAlbum::Kind::Album, {} });
    }
    QHash<qint64, QString> imagePath;
    for (const QVariantList &row : *images) {
        const qint64 album = row.value(1).toLongLong();
        // Images in skipped albums have no index and are dropped without a note, since their
        // collection was already reported.
        const int index = albumIndex.value(album, -1);
        if (index < 0)
            continue;
        const QString name = row.value(2).toString();
        // The stored name must be a single path component. Anything else is refused with its own
        // message before resolveMedia() is tried.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) {
            refusePath(name, QStringLiteral("it is not a file name"));
            continue;
        }
        QString refusal;
        const QString file = PhotoPaths::resolveMedia(albumFolder.value(album), name, &refusal);
        if (file.isEmpty()) {
            refusePath(name, refusal);
            continue;
        }
        // imagePath keeps only pictures that resolved, so a tag can list only files that also
        // appear in a physical album.
        imagePath.insert(row.value(0).toLongLong(), file);
        m_albums[index].filePaths.append(file);
    }

    // Tags: internal ones (and everything below them) are digiKam's own bookkeeping.
    QHash<qint64, std::pair<qint64, QString>> tagRow;
    QSet<qint64> internal;
    // The root internal tag is found by its name; TagProperties adds more when that table exists.
    // Any tag with one of these in its parent chain is skipped below.
    for (const QVariantList &row : *tags) {
        tagRow.insert(row.value(0).toLongLong(), { row.value(1).toLongLong(), row.value(2).toString() });
        if (row.value(2).toString() == QLatin1String("_Digikam_Internal_Tags_"))
            internal.insert(row.value(0).toLongLong());
    }
    if (db.hasTables({ QStringLiteral("TagProperties") }))
        for (const QVariantList &row : db.select(kInternalTags).value_or(QList<QVariantList>()))
            internal.insert(row.value(0).toLongLong());
    // A tag lists its pictures by path: every picture ranked once, each tag's sorted by rank.
    QList<std::pair<QString, qint64>> byPath;
    byPath.reserve(imagePath.size());
    for (auto it = imagePath.cbegin(); it != imagePath.cend(); ++it)
        byPath.append({ it.value(), it.key() });
    // Sorting by path gives each picture a rank, so a tag's list can be ordered by sorting
    // integers. For example, b.jpg (id 7) and a.jpg (id 3) give id 3 rank 0 and id 7 rank 1.
    std::sort(byPath.begin(), byPath.end());
    QHash<qint64, int> rank;
    for (int i = 0; i < byPath.size(); ++i)
        rank.insert(byPath.at(i).second, i);
    QHash<qint64, QList<int>> tagged;
    for (const QVariantList &row : *imageTags) {
        const auto found = rank.constFind(row.value(0).toLongLong());
        // Links to pictures that were not listed are ignored.
        if (found != rank.cend())
            tagged[row.value(1).toLongLong()].append(*found);
    }
    QList<PhotoAlbum> tagAlbums;
    for (auto it = tagRow.cbegin(); it != tagRow.cend(); ++it) {
        QStringList names;
        bool skip = false;
        qint64 id = it.key();
        // Walks from the tag up through its parents until it reaches a parent id of 0, prepending
        // each name, so "Anna" under "People" becomes "People/Anna". A chain deeper than
        // kMaxTagDepth, a missing parent or an internal tag anywhere on the way drops the tag.
        for (int depth = 0; id != 0; ++depth) {
            const auto found = tagRow.constFind(id);
            if (depth > kMaxTagDepth || found == tagRow.cend() || internal.contains(id)) {
                skip = true;
                break;
            }
            names.prepend(found->second);
            id = found->first;
        }
        if (skip)
            continue;
        QList<int> ranks = tagged.value(it.key());
        std::sort(ranks.begin(), ranks.end());
        // A picture linked to the same tag twice appears only once.
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
        QStringList files;
        files.reserve(ranks.size());
        for (int r : ranks)
            files.append(byPath.at(r).first);
        tagAlbums.append({ names.join(QLatin1Char('/')), PhotoAlbum::Kind::Tag, files });
    }
    // Tag albums are sorted by their full name and appended after every physical album.
    std::sort(tagAlbums.begin(), tagAlbums.end(),
              [](const PhotoAlbum &a, const PhotoAlbum &b) { return a.name < b.name; });
    m_albums += tagAlbums;
    return true;
}
