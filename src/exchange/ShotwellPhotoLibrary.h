#pragma once

#include "exchange/PhotoLibrary.h"

// The reader of a Shotwell database ("photo.db"), opened read-only. Its events
// come first (in the order Shotwell made them, empty ones left out, then "No
// Event" when pictures have none), then its tags ("Places/Paris" for a tag
// below another). Pictures in Shotwell's trash are left out; paths are the
// absolute ones Shotwell stored.
class ShotwellPhotoLibrary : public PhotoLibrary
{
public:
    explicit ShotwellPhotoLibrary(const QString &databaseFile);

    // The tables that make a database Shotwell's.
    static QStringList requiredTables();

protected:
    bool read() override;
};
