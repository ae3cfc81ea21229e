/*
 * Keeps the photo of the selected category in the library package. When one of the two picture
 * wells reports an update, or when a file is chosen, it writes the picture as a JPEG into the
 * package's Files folder, stores that file's name on the category and reloads the shown preview.
 * The category comes from showCategory, and category() hides it once it is deleted, so every store
 * path checks it first. Every failure goes through fail(), which sets problem(), logs and emits
 * failed(). Every success ends in reloadPicture(), which emits pictureChanged().
 */
#include "records/CategoryThumbnailController.h"

#include "base/Clock.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/ImageFileLoader.h"
#include "base/Log.h"
#include "core/SaveFailureConvention.h"
#include "records/RecordPackageFiles.h"
#include "records/TBXFileExtractor.h"
#include "records/WorkingPicture.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kPhotoKey = QStringLiteral("catPhotoFilename");
const QString kNameKey = QStringLiteral("categoryName");

// One plain name inside a folder: no separators, not "." or "..".
bool isPlainName(const QString &name)
{
    // A stored name with a slash, a backslash, a NUL, "." or ".." is refused, so photoPath never
    // resolves to anything outside the Files folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

const QStringList &CategoryThumbnailController::photoFileKinds()
{
    // Built once, on the first call. Each kind is listed in lower and upper case, and
    // QStringList::contains compares case by case, so "photo.jpg" and "photo.JPG" pass but
    // "photo.Jpg" does not.
    static const QStringList kinds = [] {
        QStringList list;
        for (const char *kind : { "gif", "jpeg", "jpg", "png", "tif", "tiff", "bmp" })
            list << QString::fromLatin1(kind) << QString::fromLatin1(kind).toUpper();
        return list;
    }();
    return kinds;
}

CategoryThumbnailController::CategoryThumbnailController(ManagedObjectContext *context, const QString &package,
                                                         QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_package(package)
{
    // An update counts when the event's object is one of the wells given to setWells, or when its
    // identifier names either well. The object is checked for null first, so a sender without an
    // object never matches wells that were never set.
    EventBus::instance().observe(this, Events::TBXImageViewThumbnailUpdated, [this](const Event &e) {
        const QString identifier = e.userInfo.value(EventKeys::identifier).toString();
        const bool fromWell = (e.object && (e.object == m_vehicleWell || e.object == m_buildingWell))
            || identifier == vehicleWellIdentifier || identifier == buildingWellIdentifier;
        if (fromWell)
            storePhoto();
    });
}

CategoryThumbnailController::~CategoryThumbnailController()
{
    // The observing lambda captures this, so it is removed before the controller goes away.
    EventBus::instance().remove(this);
}

void CategoryThumbnailController::setWells(const void *vehicleWell, const void *buildingWell)
{
    m_vehicleWell = vehicleWell;
    m_buildingWell = buildingWell;
}

ManagedObject *CategoryThumbnailController::category() const
{
    // A deleted category counts as none, so storePhoto and findPhoto fail rather than write to it.
    return m_category && !m_category->isDeleted() ? m_category : nullptr;
}

void CategoryThumbnailController::showCategory(ManagedObject *category)
{
    m_category = category;
    reloadPicture();
}

void CategoryThumbnailController::reloadPicture()
{
    // Cleared first, so a category without a readable photo shows an empty picture rather than the
    // previous category's; pictureChanged is emitted either way.
    m_picture = QImage();
    const QString path = photoPath(category());
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        ImageFileLoader::Options options;
        options.fitWithin = QSize(WorkingPicture::previewSide, WorkingPicture::previewSide);
        m_picture = ImageFileLoader::load(path, options).image;
    }
    emit pictureChanged();
}

QString CategoryThumbnailController::photoPath(const ManagedObject *category) const
{
    if (!category)
        return {};
    const QString name = category->valueForKey(kPhotoKey).toString();
    if (!isPlainName(name))
        return {};
    // For example, package "/lib" and stored name "categoryImage-Truck" give
    // "/lib/Files/categoryImage-Truck".
    return QDir(m_package).filePath(QStringLiteral("Files/") + name);
}

QString CategoryThumbnailController::photoFileName(const QString &categoryName)
{
    // Within the usual limit of 255 bytes, with room for a time stamp.
    return filePrefix + TBXFileExtractor::safeFileName(categoryName, 180);
}

bool CategoryThumbnailController::fail(const QString &why)
{
    // m_problem keeps the last reason until the next storePhoto or findPhoto clears it.
    m_problem = why;
    Log::always(QStringLiteral("CategoryThumbnailController: %1").arg(why));
    emit failed(why);
    return false;
}

bool CategoryThumbnailController::storePhoto()
{
    m_problem.clear();
    if (!category())
        return fail(QStringLiteral("no category is selected"));
    // The picture comes from the package's working picture, not from a file; a null image leaves
    // the reason in preview.error.
    const ImageFileLoader::Result preview = WorkingPicture::preview(m_package);
    if (preview.image.isNull())
        return fail(preview.error);
    return writePhoto(preview.image);
}

bool CategoryThumbnailController::findPhoto(const QString &path)
{
    m_problem.clear();
    if (!category())
        return fail(QStringLiteral("no category is selected"));
    // The suffix is checked before the file is read, so any other extension is refused without
    // opening the file.
    if (!photoFileKinds().contains(QFileInfo(path).suffix()))
        return fail(QStringLiteral("%1 is not a GIF, JPEG, PNG, TIFF or BMP picture").arg(path));
    const ImageFileLoader::Result picture = WorkingPicture::readFile(path);
    if (picture.image.isNull())
        return fail(picture.error);
    return writePhoto(picture.image);
}

bool CategoryThumbnailController::writePhoto(const QImage &image)
{
    ManagedObject *target = category();
    const QDir files(QDir(m_package).filePath(QStringLiteral("Files")));
    // mkpath(".") makes Files and any missing parent, and succeeds when the folder already exists.
    if (!files.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("the folder Files of the library cannot be made"));
    QString name = photoFileName(target->valueForKey(kNameKey).toString());
    QString why;
    // The photo replaces the old one in one step: until the new one is
    // written, the old one stays.
    if (!RecordPackageFiles::writeJpeg(image, files.filePath(name), photoQuality, &why)) {
        // A name that cannot be replaced (a folder of that name, say): a new name.
        name += QString::number(Clock::timeIntervalSinceReferenceDate(), 'f', 6);
        if (!RecordPackageFiles::writeJpeg(image, files.filePath(name), photoQuality, &why))
            return fail(QStringLiteral("the photo could not be written to %1: %2").arg(files.filePath(name), why));
    }
    // Only a changed name is set and committed, so rewriting the same file leaves the store
    // untouched. Without a context, the name is set but not saved here.
    if (target->valueForKey(kPhotoKey).toString() != name) {
        target->setValue(kPhotoKey, name);
        if (m_context)
            SaveFailureConvention::commitChanges(*m_context, target);
    }
    // Reading back from disk shows the JPEG as written at photoQuality, not the image held in
    // memory.
    reloadPicture();
    return true;
}
