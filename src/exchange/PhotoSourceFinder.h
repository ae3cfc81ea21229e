#pragma once

#include "exchange/PhotoLibrary.h"

#include <QList>
#include <QString>

#include <optional>

// A photo library on disk: its type and the path its reader takes (iPhoto:
// the AlbumData.xml file; Photos: the ".photoslibrary" folder; Shotwell and
// digiKam: the database file).
struct PhotoSource
{
    PhotoLibrary::Type type;
    QString path;

    bool operator==(const PhotoSource &other) const = default;
};

// Where photo libraries are: the usual places of each program in the user's
// home folder, and what a path chosen by hand is. Finding only looks: nothing
// is opened for writing, no setting is written.
namespace PhotoSourceFinder {

// Every library found under `home` (XDG folders taken from the environment,
// as the programs themselves do), each once, in a fixed order: the library
// chosen by hand (setting photosAppDBPath) first, then iPhoto, Photos,
// Shotwell, digiKam.
QList<PhotoSource> findSources(const QString &home);

// What `path` (a library folder, an AlbumData.xml file or a database file) is;
// none, with the reason in `why`, when it is no photo library this program reads.
std::optional<PhotoSource> sourceAt(const QString &path, QString *why);

} // namespace PhotoSourceFinder
