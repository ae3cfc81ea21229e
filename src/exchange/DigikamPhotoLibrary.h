#pragma once

#include "exchange/PhotoLibrary.h"

// The reader of a digiKam database ("digikam4.db"), opened read-only. Its
// physical albums (folders of its collections) come first, then its tags
// ("People/Anna" for a tag below another; digiKam's internal tags left out).
// Only visible pictures are listed; a collection whose disk is not mounted
// is skipped with a note, never guessed.
class DigikamPhotoLibrary : public PhotoLibrary
{
public:
    explicit DigikamPhotoLibrary(const QString &databaseFile);

    static QStringList requiredTables();
    // The folder of a collection: its identifier ("volumeid:?path=...",
    // "volumeid:?uuid=...", "volumeid:?label=...", "volumeid:?mountpath=...",
    // "networkshareid:?mountpath=...") and its path on that volume. Empty
    // when the volume is not mounted or the identifier is not understood.
    static QString rootPath(const QString &identifier, const QString &specificPath);

protected:
    bool read() override;
};
