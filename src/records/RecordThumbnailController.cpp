/*
 * Turns the working picture in a library package into a JPEG thumbnail for each chosen record,
 * then saves the records whose photo value changed. The constructor subscribes to the event bus:
 * an update from the record's picture well runs storeThumbnail() for the selected records, and
 * either selection event replaces m_selected. A picture can arrive as a file, an image or a camera
 * photo, and each of these first writes the working picture and then reads it back as a fitted
 * preview inside storeThumbnail. Every failure goes through fail(), which sets problem(), logs and
 * emits failed(); the destructor removes the bus observers so no callback reaches a destroyed
 * object.
 */
#include "records/RecordThumbnailController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "records/RecordPackageFiles.h"
#include "records/WorkingPicture.h"
#include "store/ManagedObjectContext.h"

#include <QDir>

RecordThumbnailController::RecordThumbnailController(ManagedObjectContext *context, const QString &package,
                                                     QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_package(package)
{
    EventBus &bus = EventBus::instance();
    // An update counts as the record well's when its sender is the well given to setRecordWell or
    // its identifier matches recordWellIdentifier, so other image views posting the same event
    // leave thumbnails alone; with no well set, only the identifier can match.
    bus.observe(this, Events::TBXImageViewThumbnailUpdated, [this](const Event &e) {
        const bool fromWell = (m_well && e.object == m_well)
            || e.userInfo.value(EventKeys::identifier).toString() == recordWellIdentifier;
        if (fromWell)
            storeThumbnail();
    });
    for (const QString &name : { Events::TBXRecordListSelectionChanged, Events::TBXImageBrowserSelectionChanged })
        bus.observe(this, name, [this](const Event &e) { handleSelection(e.userInfo); });
}

RecordThumbnailController::~RecordThumbnailController()
{
    EventBus::instance().remove(this);
}

void RecordThumbnailController::handleSelection(const QVariantMap &payload)
{
    // The selection is replaced, not merged: entries that are not ManagedObject pointers are
    // dropped, and a missing or empty list leaves nothing selected.
    m_selected.clear();
    for (const QVariant &v : payload.value(EventKeys::selectedAssets).toList())
        if (auto *object = v.value<ManagedObject *>())
            m_selected.append(object);
}

QList<Record *> RecordThumbnailController::selectedRecords() const
{
    QList<Record *> records;
    // Records are resolved when asked, so objects deleted since the selection event, and objects
    // for which Record::from gives null, are skipped.
    for (ManagedObject *object : m_selected)
        if (Record *record = Record::from(object); record && !record->isDeleted())
            records.append(record);
    return records;
}

void RecordThumbnailController::setSelectedRecords(const QList<Record *> &records)
{
    // Kept as plain ManagedObject pointers, the form the selection events give; selectedRecords
    // converts them back and filters them.
    m_selected = QList<ManagedObject *>(records.cbegin(), records.cend());
}

// Always returns false so that callers can end with return fail(...).
bool RecordThumbnailController::fail(const QString &why)
{
    m_problem = why;
    Log::always(QStringLiteral("RecordThumbnailController: %1").arg(why));
    emit failed(why);
    return false;
}

bool RecordThumbnailController::storeThumbnail()
{
    return storeThumbnail(selectedRecords());
}

bool RecordThumbnailController::storeThumbnail(const QList<Record *> &records)
{
    // Cleared first so that problem() speaks only of this call.
    m_problem.clear();
    // The preview is read from the working picture on disk, so it must have been stored before; a
    // missing or unreadable file stops here before any folder is made or record touched.
    const ImageFileLoader::Result preview = WorkingPicture::preview(m_package);
    if (preview.image.isNull())
        return fail(preview.error);
    if (!QDir().mkpath(QDir(m_package).filePath(QStringLiteral("Thumbnails"))))
        return fail(QStringLiteral("the folder Thumbnails of the library cannot be made"));
    // A record whose file cannot be written is reported but does not stop the others, and its
    // photo value is left as it was; with an empty list nothing is written, yet the refresh event
    // and thumbnailStored still go out.
    QStringList problems;
    bool changed = false;
    for (Record *record : records) {
        const QString idText = record->recordIDText();
        QString why;
        if (!RecordPackageFiles::writeJpeg(preview.image, RecordPackageFiles::thumbnailPath(m_package, idText),
                                           thumbnailQuality, &why)) {
            problems.append(QStringLiteral("the thumbnail of record %1 could not be written: %2").arg(idText, why));
            continue;
        }
        // The results of setPhoto are ORed together so one commit covers every changed record;
        // when none changed, or there is no context, nothing is committed.
        changed |= record->setPhoto(idText);
    }
    if (changed && m_context)
        SaveFailureConvention::commitChanges(*m_context);
    // Posted and signalled even when some records failed, since the ones written still need a
    // fresh view; the failures then reach fail() as one line each.
    EventBus::instance().post(Events::TBXThumbnailControllerReqRefresh, this);
    emit thumbnailStored();
    if (!problems.isEmpty())
        return fail(problems.join(QLatin1Char('\n')));
    return true;
}

bool RecordThumbnailController::setThumbnailFromFile(const QList<Record *> &records, const QString &imagePath)
{
    m_problem.clear();
    // Reading the file comes before any write, so an unreadable file leaves the previous working
    // picture in place.
    const ImageFileLoader::Result picture = WorkingPicture::readFile(imagePath);
    if (picture.image.isNull())
        return fail(picture.error);
    return setThumbnailFromImage(records, picture.image);
}

bool RecordThumbnailController::setThumbnailFromImage(const QList<Record *> &records, const QImage &picture)
{
    m_problem.clear();
    QString why;
    // The picture is written as the working picture first and storeThumbnail reads it back, so the
    // thumbnail is made from that recompressed JPEG, not from `picture` itself.
    if (!WorkingPicture::store(picture, m_package, &why))
        return fail(
            QStringLiteral("the picture could not be written to %1: %2").arg(WorkingPicture::path(m_package), why));
    return storeThumbnail(records);
}

bool RecordThumbnailController::photoTaken(const QImage &asShown)
{
    m_problem.clear();
    if (asShown.isNull())
        return fail(QStringLiteral("the camera gave no picture"));
    // The preview is a mirror; the photo is not.
    const QImage photo = asShown.mirrored(true, false);
    QString why;
    if (!WorkingPicture::store(photo, m_package, &why))
        return fail(
            QStringLiteral("the photo could not be written to %1: %2").arg(WorkingPicture::path(m_package), why));
    // Unlike the file and image routes, a photo goes to the records selected at this moment, not
    // to a given list.
    return storeThumbnail();
}

void RecordThumbnailController::cameraUnavailable(const QString &why)
{
    // Only reports: problem() is set, but failed is not emitted and no picture changes.
    Log::always(QStringLiteral("capture error: %1").arg(why));
    m_problem = why;
    TBXRunAlertPanel::runWarning(tr("No Camera"),
                                 tr("No camera could be opened (%1). Drop or paste a picture on the picture well, "
                                    "or choose a picture file instead.")
                                     .arg(why),
                                 tr("OK"));
}
