#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class ManagedObject;
class ManagedObjectContext;
class Record;

// Stores record thumbnails: the working picture (dropped or pasted on the
// record's picture well, or taken with the camera), fitted within 512 by 512
// and written as a JPEG of quality 0.2 under each selected record's recordID
// in Thumbnails. Several selected records all receive the same thumbnail.
//
// Observes TBXImageViewThumbnailUpdated from the record well, and the record
// views' selection events; posts TBXThumbnailControllerReqRefresh after a
// thumbnail was stored.
class RecordThumbnailController : public QObject
{
    Q_OBJECT

public:
    static constexpr int thumbnailQuality = 20;
    // The identifier of the record's picture well.
    static inline const QString recordWellIdentifier = QStringLiteral("recordThumbnail");

    RecordThumbnailController(ManagedObjectContext *context, const QString &package, QObject *parent = nullptr);
    ~RecordThumbnailController() override;

    // The well whose updates make thumbnails (its identifier works as well).
    void setRecordWell(const void *well) { m_well = well; }

    QList<Record *> selectedRecords() const;
    void setSelectedRecords(const QList<Record *> &records);

    // The record thumbnail step for the selected records, or the given ones.
    // True when every thumbnail was written; a record whose thumbnail cannot
    // be written keeps its picture, and problem() says why.
    bool storeThumbnail();
    bool storeThumbnail(const QList<Record *> &records);
    // As the picture well does with a file: the picture becomes the working
    // picture, then the thumbnail of `records`.
    bool setThumbnailFromFile(const QList<Record *> &records, const QString &imagePath);
    bool setThumbnailFromImage(const QList<Record *> &records, const QImage &picture);

    // takePhoto: the camera sheet ended with a picture, mirrored as its
    // preview showed it. It is turned the right way round and stored.
    bool photoTaken(const QImage &asShown);
    // The camera could not be opened: logged, and the user is told.
    void cameraUnavailable(const QString &why);

    const QString &problem() const { return m_problem; }

signals:
    void thumbnailStored();
    // A picture could not be stored; `why` says what went wrong.
    void failed(const QString &why);

private:
    void handleSelection(const QVariantMap &payload);
    bool fail(const QString &why);

    ManagedObjectContext *m_context;
    QString m_package;
    const void *m_well = nullptr;
    QList<ManagedObject *> m_selected;
    QString m_problem;
};
