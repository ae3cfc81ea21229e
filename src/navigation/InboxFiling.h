#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Taking files away from where they came from once they are attached (the
// sources "inbox" and "ffSavePDF"). Only the names handed in are removed:
// - a plain file is removed;
// - a folder loses the files found in it (and its ".DS_Store" files, which are
//   never attached), then the folders left empty, itself included;
// - a symbolic link (to a file or to a folder) is removed as a link, once
//   everything reached through it was attached; what it points to is never
//   touched, so a link in the inbox cannot turn filing into moving someone's
//   files out of their own folder;
// - nothing inside `keepInside` (the library's Files folder) is ever removed.
class InboxFiling
{
public:
    // `attached(file)` says whether every target record got its copy of
    // `file` (one of the files that the paths expand to). Failures are logged.
    static void removeFiledSources(const QStringList &paths, const std::function<bool(const QString &)> &attached,
                                   const QString &keepInside);

    // Whether `path` lies inside `folder`, both with links resolved.
    static bool isInside(const QString &path, const QString &folder);
};
