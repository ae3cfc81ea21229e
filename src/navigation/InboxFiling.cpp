/*
 * Removes the sources of attached files once filing is done. Each handed-in path is expanded into
 * its files, and only those the attached predicate accepts (or ".DS_Store" files) are deleted;
 * emptied folders are then swept away. Links go only as links, and only when everything reached
 * through them was attached. Anything whose resolved path lies inside keepInside stays.
 */
#include "navigation/InboxFiling.h"

#include "base/Log.h"
#include "navigation/FileController.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A failed deletion is only logged, and the caller carries on with the remaining paths.
void removeOne(const QString &path)
{
    if (!QFile::remove(path))
        Log::always(QStringLiteral("FileController-addFiles: %1 could not be removed after attaching it").arg(path));
}

// The folders under `root` (deepest first), then `root`: each goes when empty.
void removeEmptyFolders(const QString &root)
{
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        // Linked folders are left out, so rmdir is never aimed at a link.
        if (!QFileInfo(folder).isSymLink())
            folders.append(folder);
    }
    // Sorting by slash count puts deeper folders first, so a child such as root/a/b is tried
    // before root/a and the parent can be empty by its turn.
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
    folders.append(root);
    for (const QString &folder : folders)
        QDir().rmdir(folder); // fails, as it should, while anything is left inside
}

} // namespace

bool InboxFiling::isInside(const QString &path, const QString &folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The trailing slash keeps a sibling such as /lib/Files2 from matching /lib/Files, and a path
    // equal to the folder itself is not inside it. A path that does not resolve gives an empty
    // canonical path and never counts as inside.
    return !canonical.isEmpty() && !root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

void InboxFiling::removeFiledSources(const QStringList &paths, const std::function<bool(const QString &)> &attached,
                                     const QString &keepInside)
{
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        const QStringList files = FileController::expandFilePaths({ path });
        // ".DS_Store" files are never attached, and never keep a folder or link in place.
        const auto done = [&attached](const QString &file) {
            return QFileInfo(file).fileName() == QLatin1String(".DS_Store") || attached(file);
        };
        // An empty expansion counts as nothing attached, so nothing is removed for that path.
        const bool all = !files.isEmpty() && std::all_of(files.begin(), files.end(), done);
        if (info.isSymLink()) {
            // The link itself is what was filed; its target stays where it is.
            if (all && !isInside(info.absolutePath(), keepInside)
                && QFileInfo(info.absolutePath()) != QFileInfo(keepInside))
                removeOne(path);
            continue;
        }
        if (isInside(path, keepInside))
            continue;
        for (const QString &file : files)
            if (done(file) && !isInside(file, keepInside))
                removeOne(file);
        // Only a folder handed in is swept; where unattached files remain, the rmdir calls simply
        // fail.
        if (info.isDir())
            removeEmptyFolders(path);
    }
}
