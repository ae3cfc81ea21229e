/*
 * Locates the first-generation library folder. It first tries the root path read from the old
 * preferences file, with a leading "~/" expanded against the home folder, and falls back to the
 * application-support folder; either is accepted only when it holds the old store file and the
 * repository folder.
 */
#include "exchange/Stashly1DBLocator.h"

#include "base/PlatformPaths.h"
#include "base/PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A preferences file is a few kilobytes; anything much larger is not one.
constexpr qint64 kMaxPreferencesSize = 4 * 1024 * 1024;

QString rootPathFromPreferences(const QString &path)
{
    // An unreadable or oversized file, or one whose top level is not a dictionary, yields an empty
    // root, which isOldLibraryFolder refuses.
    const std::optional<QVariant> plist = PropertyList::readFile(path, kMaxPreferencesSize);
    if (!plist)
        return {};
    QString root = plist->toMap().value(Stashly1DBLocator::libraryRootPathKey).toString();
    if (root.startsWith(QLatin1String("~/")))
        root = QDir(PlatformPaths::homeDirectory()).filePath(root.mid(2));
    return root;
}

} // namespace

QString Stashly1DBLocator::userLibraryDirectory()
{
    return QDir(PlatformPaths::homeDirectory()).filePath(QStringLiteral("Library"));
}

bool Stashly1DBLocator::isOldLibraryFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    return QFileInfo(dir.filePath(storeFileName)).isFile() && QFileInfo(dir.filePath(repositoryName)).isDir();
}

QString Stashly1DBLocator::checkForPreviousStashly1Data()
{
    const QDir library(userLibraryDirectory());
    const QString root
        = rootPathFromPreferences(library.filePath(QStringLiteral("Preferences/") + preferencesFileName));
    // The preferences path is returned cleaned, since it may hold redundant separators or dots;
    // the fallback is already built by QDir.
    if (isOldLibraryFolder(root))
        return QDir::cleanPath(root);
    const QString support = library.filePath(QStringLiteral("Application Support/Stashly"));
    if (isOldLibraryFolder(support))
        return support;
    return {};
}
