#pragma once

#include "exchange/PhotoLibrary.h"

#include <QVariantMap>

// The reader of an iPhoto library: its album property list "AlbumData.xml".
// Albums come from "List of Albums" in file order; an album's pictures are the
// "ImagePath" of each "KeyList" key in the "Master Image List". A library
// copied from another computer still works: image paths under the file's
// "Archive Path" are taken under the folder the file is in now.
class TBXiPhotoAccessController : public PhotoLibrary
{
public:
    // `albumDataPath`: the AlbumData.xml file (or the library folder holding it).
    explicit TBXiPhotoAccessController(const QString &albumDataPath);

    // The album file iPhoto's preferences (under `home`/Library/Preferences)
    // name, tried as iPhoto itself does; empty when there is none.
    static QString albumDataPathFromPreferences(const QString &home);

    // Picture key to picture record, as read.
    const QVariantMap &photoMasterImagePathList() const { return m_master; }

protected:
    bool read() override;

private:
    QString imagePath(const QVariantMap &picture, const QString &libraryFolder, const QString &archivePath);

    QVariantMap m_master;
};
