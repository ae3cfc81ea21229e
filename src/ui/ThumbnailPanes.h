#pragma once

#include <QObject>

#include <memory>

class CameraPhotoSheet;
class CategoryController;
class CategoryDetailSheet;
class CategoryThumbnailController;
class ManagedObjectContext;
class QWidget;
class RecordThumbnailController;
class TBXImageViewThumbnail;

// Puts pictures into the main window: the record form's picture well with
// the record thumbnail controller (drop, paste, choose, take a photo), and the
// category photo well of the vehicle and building sheet with the category
// photo controller. Failures to store a picture are told to the user.
class ThumbnailPanes : public QObject
{
    Q_OBJECT

public:
    // `window` holds the record form; `sheet` may be none.
    ThumbnailPanes(QWidget *window, ManagedObjectContext *context, CategoryController *categories,
                   CategoryDetailSheet *sheet);
    ~ThumbnailPanes() override;

    RecordThumbnailController &recordThumbnails() const { return *m_records; }
    CategoryThumbnailController &categoryPhotos() const { return *m_categoryPhotos; }
    TBXImageViewThumbnail *recordWell() const { return m_recordWell; }
    TBXImageViewThumbnail *categoryWell() const { return m_categoryWell; }

    // takePhoto: the camera sheet, or a message that no camera can be opened.
    void takePhoto();
    // findPhoto: asks for a picture file and makes it the category's photo.
    void findPhoto();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installCategoryWell(CategoryDetailSheet *sheet);
    void tell(const QString &why);

    QWidget *m_window;
    CategoryController *m_categories;
    std::unique_ptr<RecordThumbnailController> m_records;
    std::unique_ptr<CategoryThumbnailController> m_categoryPhotos;
    TBXImageViewThumbnail *m_recordWell = nullptr;
    TBXImageViewThumbnail *m_categoryWell = nullptr;
};
