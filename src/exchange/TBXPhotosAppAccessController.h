#pragma once

#include "exchange/PhotoLibrary.h"

// The reader of a Photos library (a ".photoslibrary" folder): "All Photos"
// (every file under its "Masters" folder) first, then the user's albums from
// its database, which is opened read-only and asked with bound values. The
// "iPhoto Events" folder is not an album. Picture paths are taken under the
// library's own "Masters" folder, wherever the library now lies.
class TBXPhotosAppAccessController : public PhotoLibrary
{
public:
    static inline const QString libraryAlbumName = QStringLiteral("All Photos");

    explicit TBXPhotosAppAccessController(const QString &libraryPath);

    // The database file inside the library: "database/photos.db" (newer
    // libraries) or "Database/apdb/Library.apdb" (older ones); empty when none.
    static QString databasePath(const QString &libraryPath);
    // Whether the last reading found no user album (the interface tells the user).
    bool noUserAlbums() const { return m_noUserAlbums; }

protected:
    bool read() override;

private:
    void populateLibraryPaths();

    bool m_noUserAlbums = false;
};
