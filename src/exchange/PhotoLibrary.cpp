/*
 * Holds what every photo-library reader shares. make() picks the reader class for a type, and
 * loadPhotoData() wraps the reader's read() so each reading starts from empty state and ends with
 * a count of refused paths. Readers report through addProblem() and refusePath(). They build
 * picture paths with PhotoPaths, which refuses texts that are empty, hold NUL or use "..", and,
 * for media, names that are not of a picture or video.
 */
#include "exchange/PhotoLibrary.h"

#include "exchange/DigikamPhotoLibrary.h"
#include "exchange/ShotwellPhotoLibrary.h"
#include "exchange/TBXPhotosAppAccessController.h"
#include "exchange/TBXiPhotoAccessController.h"

#include <QDir>
#include <QMimeDatabase>

namespace {

// Enough refused paths named one by one to show what is wrong with a file.
constexpr int kNamedRefusals = 10;

} // namespace

std::unique_ptr<PhotoLibrary> PhotoLibrary::make(Type type, const QString &path)
{
    switch (type) {
    case Type::IPhoto:
        return std::make_unique<TBXiPhotoAccessController>(path);
    case Type::Photos:
        return std::make_unique<TBXPhotosAppAccessController>(path);
    case Type::Shotwell:
        return std::make_unique<ShotwellPhotoLibrary>(path);
    case Type::Digikam:
        return std::make_unique<DigikamPhotoLibrary>(path);
    }
    // Reached only for a value outside the four listed types.
    return nullptr;
}

QString PhotoLibrary::typeKey(Type type)
{
    switch (type) {
    case Type::IPhoto:
        return QStringLiteral("iphoto");
    case Type::Photos:
        return QStringLiteral("photos");
    case Type::Shotwell:
        return QStringLiteral("shotwell");
    case Type::Digikam:
        return QStringLiteral("digikam");
    }
    return {};
}

QString PhotoLibrary::typeName(Type type)
{
    switch (type) {
    case Type::IPhoto:
        return QStringLiteral("iPhoto");
    case Type::Photos:
        return QStringLiteral("Photos");
    case Type::Shotwell:
        return QStringLiteral("Shotwell");
    case Type::Digikam:
        return QStringLiteral("digiKam");
    }
    return {};
}

QString PhotoLibrary::kindKey(PhotoAlbum::Kind kind)
{
    switch (kind) {
    case PhotoAlbum::Kind::All:
        return QStringLiteral("all");
    case PhotoAlbum::Kind::Album:
        return QStringLiteral("album");
    case PhotoAlbum::Kind::Event:
        return QStringLiteral("event");
    case PhotoAlbum::Kind::Tag:
        return QStringLiteral("tag");
    }
    return {};
}

bool PhotoLibrary::loadPhotoData()
{
    // Everything is reset before read(), so a re-reading never mixes in albums, paths or problems
    // from the one before.
    m_albums.clear();
    m_libraryPaths.clear();
    m_problems.clear();
    m_error.clear();
    m_refused = 0;
    const bool ok = read();
    // A failed reading keeps its problems and error but drops any half-filled albums or paths.
    if (!ok) {
        m_albums.clear();
        m_libraryPaths.clear();
    }
    // For example, 13 refused paths give ten named lines from refusePath(), followed by "3 more
    // picture paths were left out."
    if (m_refused > kNamedRefusals)
        m_problems.append(QStringLiteral("%1 more picture paths were left out.").arg(m_refused - kNamedRefusals));
    return ok;
}

QStringList PhotoLibrary::allAlbums() const
{
    QStringList names;
    for (const PhotoAlbum &album : m_albums)
        names.append(album.name);
    return names;
}

QStringList PhotoLibrary::photoPathsForAlbum(const QString &name) const
{
    // Names can repeat, so only the first album with that name is found;
    // PhotoBrowserController::selectAlbum() goes by row instead.
    for (const PhotoAlbum &album : m_albums)
        if (album.name == name)
            return album.filePaths;
    return {};
}

void PhotoLibrary::addProblem(const QString &problem)
{
    // Identical sentences are kept once; refusePath() adds its lines without this check.
    if (!m_problems.contains(problem))
        m_problems.append(problem);
}

void PhotoLibrary::refusePath(const QString &path, const QString &why)
{
    if (++m_refused <= kNamedRefusals)
        m_problems.append(QStringLiteral("The picture path \"%1\" was left out: %2.").arg(path, why));
}

QString PhotoPaths::resolve(const QString &root, const QString &path, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    if (path.contains(QChar(0)))
        return refuse(QStringLiteral("it holds a NUL character"));
    const QStringList parts = path.split(QLatin1Char('/'));
    // The check is on whole components: "a/../b" is refused, while "a..b" passes.
    if (parts.contains(QStringLiteral("..")))
        return refuse(QStringLiteral("it climbs out of its folder with \"..\""));
    // An absolute path is taken as written; only a relative one is joined to root. cleanPath then
    // removes doubled slashes and "." parts.
    const QString full = QDir::isAbsolutePath(path) ? path : root + QLatin1Char('/') + path;
    return QDir::cleanPath(full);
}

QString PhotoPaths::resolveMedia(const QString &root, const QString &path, QString *why)
{
    const QString full = resolve(root, path, why);
    if (full.isEmpty())
        return full;
    // A library names pictures and videos; any other file it names (a key, a
    // password file) is not taken into a record.
    const QString type = QMimeDatabase().mimeTypeForFile(full, QMimeDatabase::MatchExtension).name();
    if (type.startsWith(QLatin1String("image/")) || type.startsWith(QLatin1String("video/")))
        return full;
    if (why)
        *why = QStringLiteral("it is not named as a picture or video");
    return {};
}
