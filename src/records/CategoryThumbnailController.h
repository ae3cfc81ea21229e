#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ManagedObject;
class ManagedObjectContext;

// Stores category photos: one picture per category, shown in its vehicle or
// building sheet, kept as "categoryImage-<name>" in the library's Files folder
// and named by the category's catPhotoFilename. Observes
// TBXImageViewThumbnailUpdated from the two sheets' picture wells.
class CategoryThumbnailController : public QObject
{
    Q_OBJECT

public:
    static inline const QString vehicleWellIdentifier = QStringLiteral("vehicleThumbnail");
    static inline const QString buildingWellIdentifier = QStringLiteral("buildingThumbnail");
    static inline const QString findPhotoMessage = QStringLiteral("Select a Photo");
    static inline const QString filePrefix = QStringLiteral("categoryImage-");
    static constexpr int photoQuality = 20;
    // findPhoto's file kinds, lower and upper case.
    static const QStringList &photoFileKinds();

    CategoryThumbnailController(ManagedObjectContext *context, const QString &package, QObject *parent = nullptr);
    ~CategoryThumbnailController() override;

    // The wells whose updates make photos (their identifiers work as well).
    void setWells(const void *vehicleWell, const void *buildingWell);

    // A detail sheet became the key window for `category`: its photo shows.
    void showCategory(ManagedObject *category);
    ManagedObject *category() const;
    const QImage &picture() const { return m_picture; }

    // The category photo step: the working picture, fitted within 512 by 512.
    bool storePhoto();
    // findPhoto: the chosen file, as it is.
    bool findPhoto(const QString &path);

    // The photo file of `category` in the library; empty without one or when
    // its stored name would lead out of the Files folder.
    QString photoPath(const ManagedObject *category) const;
    // "categoryImage-<name>" with the name made safe as one file name.
    static QString photoFileName(const QString &categoryName);

    const QString &problem() const { return m_problem; }

signals:
    void pictureChanged();
    // A photo could not be stored; `why` says what went wrong.
    void failed(const QString &why);

private:
    bool writePhoto(const QImage &image);
    bool fail(const QString &why);
    void reloadPicture();

    ManagedObjectContext *m_context;
    QString m_package;
    const void *m_vehicleWell = nullptr;
    const void *m_buildingWell = nullptr;
    ManagedObject *m_category = nullptr;
    QImage m_picture;
    QString m_problem;
};
