#pragma once

#include <QString>
#include <QStringList>

// Removing a record's folder, thumbnail or attached file from the library
// package. The names come from the store, which a damaged or hostile library
// may fill with anything, so every removal is checked to stay inside the
// package: each piece must be one plain name, and no folder on the way may be
// a symbolic link. A symbolic link that is itself the thing removed goes as a
// link; what it points to is never touched.
class PackageTrash
{
public:
    // Why `piece` cannot name an entry of a package folder (empty when it can):
    // empty, "." or "..", or holding a path separator.
    static QString problemWithPiece(const QString &piece);

    // Removes <package>/<folder>/<pieces...> (a folder with everything in it,
    // or a file). True when it is gone afterwards (also when it was never
    // there); false with the reason when it is refused or cannot be removed.
    static bool remove(const QString &package, const QStringList &pieces, QString *why = nullptr);
};
