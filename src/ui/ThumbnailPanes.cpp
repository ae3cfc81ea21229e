/*
 * Wires the record picture well and the category sheet's photo well to their thumbnail
 * controllers, both working in the folder that holds the store file. The record well is found by
 * object name in the window, while the category well is built into the sheet's photo area and
 * refreshed by a Show event filter on the sheet. Controller failures appear as warnings queued on
 * the main queue, and a camera request opens a camera sheet whose photo goes to the record
 * controller.
 */
#include "ui/ThumbnailPanes.h"

#include "base/MainQueue.h"
#include "base/TBXRunAlertPanel.h"
#include "records/CategoryController.h"
#include "records/CategoryThumbnailController.h"
#include "records/RecordThumbnailController.h"
#include "store/ManagedObjectContext.h"
#include "ui/CameraPhotoSheet.h"
#include "ui/CategoryDetailSheet.h"
#include "ui/TBXImageViewThumbnail.h"

#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ThumbnailPanes::ThumbnailPanes(QWidget *window, ManagedObjectContext *context, CategoryController *categories,
                               CategoryDetailSheet *sheet)
    : QObject(window)
    , m_window(window)
    , m_categories(categories)
{
    // The package is the directory containing the store file.
    const QString package = QFileInfo(context->storePath()).absolutePath();
    m_records = std::make_unique<RecordThumbnailController>(context, package);
    m_categoryPhotos = std::make_unique<CategoryThumbnailController>(context, package);
    connect(m_records.get(), &RecordThumbnailController::failed, this, &ThumbnailPanes::tell);
    connect(m_categoryPhotos.get(), &CategoryThumbnailController::failed, this, &ThumbnailPanes::tell);

    // With no child named "recordPicture", the record well is not set up and takePhoto is never
    // connected.
    m_recordWell = window->findChild<TBXImageViewThumbnail *>(QStringLiteral("recordPicture"));
    if (m_recordWell) {
        m_recordWell->setPackagePath(package);
        m_recordWell->setOffersCamera(true);
        m_records->setRecordWell(m_recordWell);
        connect(m_recordWell, &TBXImageViewThumbnail::takePhotoRequested, this, &ThumbnailPanes::takePhoto);
    }
    // Without a sheet m_categoryWell stays null, which eventFilter and findPhoto check.
    if (sheet) {
        installCategoryWell(sheet);
        m_categoryWell->setPackagePath(package);
    }
}

ThumbnailPanes::~ThumbnailPanes() = default;

void ThumbnailPanes::installCategoryWell(CategoryDetailSheet *sheet)
{
    QWidget *place = sheet->photoWell();
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(2, 2, 2, 2);
    // The well gets its parent when the layout adds it to the photo area.
    m_categoryWell = new TBXImageViewThumbnail;
    m_categoryWell->setObjectName(QStringLiteral("categoryPicture"));
    m_categoryWell->setMinimumSize(96, 96);
    layout->addWidget(m_categoryWell, 1);
    auto *choose = new QPushButton(tr("Choose..."));
    choose->setObjectName(QStringLiteral("findPhotoButton"));
    layout->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, &ThumbnailPanes::findPhoto);
    // The same well is passed for both roles.
    m_categoryPhotos->setWells(m_categoryWell, m_categoryWell);
    connect(m_categoryPhotos.get(), &CategoryThumbnailController::pictureChanged, m_categoryWell,
            [this] { m_categoryWell->setPicture(m_categoryPhotos->picture()); });
    sheet->installEventFilter(this);
}

bool ThumbnailPanes::eventFilter(QObject *watched, QEvent *event)
{
    // Runs on every Show, so each opening names the well for the current sheet and shows the
    // selected category's photo.
    if (event->type() == QEvent::Show && m_categoryWell && m_categories) {
        // The sheet opens: its well names the sheet and shows the category's photo.
        const bool vehicle = m_categories->sheet() == CategoryController::Sheet::Vehicle;
        m_categoryWell->setIdentifier(vehicle ? CategoryThumbnailController::vehicleWellIdentifier
                                              : CategoryThumbnailController::buildingWellIdentifier);
        m_categoryPhotos->showCategory(m_categories->selectedCategory());
    }
    return QObject::eventFilter(watched, event);
}

void ThumbnailPanes::takePhoto()
{
    auto *sheet = new CameraPhotoSheet(m_window);
    // Deleted on close; when the camera fails to start it is deleted at once, since it was never
    // shown.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QString why;
    if (!sheet->startCamera(&why)) {
        delete sheet;
        // The reason is passed to the record controller to report.
        m_records->cameraUnavailable(why);
        return;
    }
    connect(sheet, &CameraPhotoSheet::photoTaken, m_records.get(), &RecordThumbnailController::photoTaken);
    sheet->open();
}

void ThumbnailPanes::findPhoto()
{
    // The dialog is parented to the category well's window when there is one, else to the main
    // window.
    const QString path = TBXImageViewThumbnail::askForPictureFile(m_categoryWell ? m_categoryWell->window() : m_window);
    if (!path.isEmpty())
        m_categoryPhotos->findPhoto(path);
}

void ThumbnailPanes::tell(const QString &why)
{
    // The warning is queued rather than shown inside the controller's signal.
    MainQueue::async([why] { TBXRunAlertPanel::runWarning(tr("Picture Not Stored"), why, tr("OK")); });
}
