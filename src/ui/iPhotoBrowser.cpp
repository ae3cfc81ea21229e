/*
 * A dockable panel that lists the photo libraries PhotoBrowserController finds, their albums, and
 * the pictures of the chosen album; pictures can be dragged out as copies. The controller holds
 * the state and the widgets mirror it: its sources, albums, pictures and loading signals redraw
 * the combo, album list, picture model and status line. User choices go back through selectSource
 * and selectAlbum. Nothing is read until the dock is first shown, or until the user refreshes or
 * chooses a library; m_loaded records that a read was asked for.
 */
#include "ui/iPhotoBrowser.h"

#include "base/TBXRunAlertPanel.h"
#include "exchange/PhotoBrowserController.h"
#include "ui/MainWindow.h"
#include "ui/PhotoPictureModel.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The zoom slider runs from 0 (small pictures) to 100 (thumbnail size).
constexpr int kSmallestIcon = 64;

} // namespace

iPhotoBrowser::iPhotoBrowser(const QString &home, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::make_unique<PhotoBrowserController>(home))
    , m_model(new PhotoPictureModel(this))
    , m_sources(new QComboBox)
    , m_choose(new QPushButton(tr("Choose Library...")))
    , m_refresh(new QToolButton)
    , m_progress(new QProgressBar)
    , m_albums(new QListWidget)
    , m_pictures(new QListView)
    , m_zoom(new QSlider(Qt::Horizontal))
    , m_status(new QLabel)
{
    setObjectName(QStringLiteral("iPhotoBrowser"));
    m_sources->setObjectName(QStringLiteral("photoSources"));
    m_sources->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_sources->setMinimumContentsLength(30);
    m_refresh->setText(tr("Refresh"));
    m_refresh->setToolTip(tr("Look for photo libraries again and read the one shown"));
    // A range of 0 to 0 turns the bar into a busy indicator, shown only while the controller is
    // loading.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->hide();
    m_albums->setObjectName(QStringLiteral("photoAlbums"));
    m_pictures->setObjectName(QStringLiteral("photoPictures"));
    m_pictures->setModel(m_model);
    m_pictures->setViewMode(QListView::IconMode);
    m_pictures->setResizeMode(QListView::Adjust);
    m_pictures->setMovement(QListView::Static);
    m_pictures->setUniformItemSizes(true);
    m_pictures->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pictures->setDragEnabled(true);
    m_pictures->setDragDropMode(QAbstractItemView::DragOnly);
    m_pictures->setDefaultDropAction(Qt::CopyAction);
    m_zoom->setRange(0, 100);
    m_zoom->setValue(0);
    m_zoom->setMaximumWidth(160);
    m_zoom->setToolTip(tr("Picture size"));
    m_status->setObjectName(QStringLiteral("photoStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Library:")));
    top->addWidget(m_sources, 1);
    top->addWidget(m_choose);
    top->addWidget(m_refresh);
    top->addWidget(m_progress);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_albums);
    split->addWidget(m_pictures);
    split->setStretchFactor(1, 1);
    split->setSizes({ 200, 600 });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_zoom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    const auto zoom = [this](int value) {
        // Interpolates linearly: value 0 gives 64 pixels, 100 gives
        // PhotoPictureModel::thumbnailSize, and 50 gives the midpoint. Multiplying before dividing
        // keeps integer division from rounding small steps to nothing.
        const int side = kSmallestIcon + (PhotoPictureModel::thumbnailSize - kSmallestIcon) * value / 100;
        m_pictures->setIconSize({ side, side });
        // Each grid cell is 24 pixels wider and 28 taller than the icon, leaving room around each
        // picture.
        m_pictures->setGridSize({ side + 24, side + 28 });
    };
    // Applies the smallest size at the start, matching the slider's initial value of 0.
    zoom(0);
    connect(m_zoom, &QSlider::valueChanged, this, zoom);
    connect(m_refresh, &QToolButton::clicked, this, &iPhotoBrowser::refresh);
    connect(m_choose, &QPushButton::clicked, this, &iPhotoBrowser::selectNewPhotosDB);
    // activated fires only for the user's choices, so the controller is not asked again when
    // showSources sets the index.
    connect(m_sources, &QComboBox::activated, this, [this](int index) { m_controller->selectSource(index); });
    connect(m_albums, &QListWidget::currentRowChanged, this, [this](int row) { m_controller->selectAlbum(row); });
    connect(m_controller.get(), &PhotoBrowserController::sourcesChanged, this, &iPhotoBrowser::showSources);
    connect(m_controller.get(), &PhotoBrowserController::albumsChanged, this, &iPhotoBrowser::showAlbums);
    connect(m_controller.get(), &PhotoBrowserController::picturesChanged, this, &iPhotoBrowser::showPictures);
    connect(m_controller.get(), &PhotoBrowserController::loadingChanged, this, [this](bool loading) {
        m_progress->setVisible(loading);
        m_refresh->setEnabled(!loading);
        showStatus();
    });
    showStatus();
}

iPhotoBrowser::~iPhotoBrowser() = default;

iPhotoBrowser *iPhotoBrowser::install(MainWindow *window, const QString &home)
{
    auto *browser = new iPhotoBrowser(home);
    auto *dock = new QDockWidget(tr("Photo Libraries"), window);
    dock->setObjectName(QStringLiteral("photoLibrariesDock"));
    dock->setWidget(browser);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    // The dock starts hidden, and its first showing triggers the single read through loadOnce.
    dock->hide();
    connect(dock, &QDockWidget::visibilityChanged, browser, [browser](bool visible) {
        if (visible)
            browser->loadOnce();
    });
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(QStringLiteral("photoLibrariesAction"));
    toggle->setText(tr("Photo Libraries"));
    toggle->setToolTip(tr("Show the albums of your photo libraries, to drag pictures in"));
    if (QMenu *view = window->menuNamed(QStringLiteral("viewMenu"))) {
        view->addSeparator();
        view->addAction(toggle);
    }
    return browser;
}

void iPhotoBrowser::loadOnce()
{
    // Later showings of the dock keep what was read; refresh reads again when asked.
    if (m_loaded)
        return;
    m_loaded = true;
    m_controller->refresh();
}

void iPhotoBrowser::refresh()
{
    // Counts as loaded even if the read finds nothing, so showStatus can say that no library was
    // found.
    m_loaded = true;
    m_controller->refresh();
    // If the refresh finds no source, the user is told and offered the file dialog to pick a
    // library by hand.
    if (m_controller->sources().isEmpty()) {
        TBXRunAlertPanel::runInformational(
            tr("Photos.app Integration"),
            tr("To integrate with Apple's Photos introduced in OS X 10.10.3, you need to select your Photos library"),
            tr("OK"));
        selectNewPhotosDB();
    }
}

void iPhotoBrowser::selectNewPhotosDB()
{
    QFileDialog dialog(window(), tr("Select Photos library to use"), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ tr("Photo libraries (AlbumData.xml *.db *.apdb)"), tr("All files (*)") });
    // Cancelling, or selecting no file, changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    useLibrary(dialog.selectedFiles().first());
}

bool iPhotoBrowser::useLibrary(const QString &path)
{
    m_loaded = true;
    QString why;
    // On failure the controller fills why, and that text becomes the warning.
    if (m_controller->chooseLibrary(path, &why))
        return true;
    TBXRunAlertPanel::runWarning(tr("This is not a photo library"), why, tr("OK"));
    return false;
}

void iPhotoBrowser::showSources()
{
    const QSignalBlocker block(m_sources);
    m_sources->clear();
    for (const PhotoSource &source : m_controller->sources())
        m_sources->addItem(QStringLiteral("%1 — %2").arg(PhotoLibrary::typeName(source.type), source.path));
    m_sources->setCurrentIndex(m_controller->currentSource());
    showStatus();
}

void iPhotoBrowser::showAlbums()
{
    // Without the blocker, clear and setCurrentRow would emit currentRowChanged and send
    // selectAlbum back to the controller for a row it already chose.
    const QSignalBlocker block(m_albums);
    m_albums->clear();
    m_albums->addItems(m_controller->albumNames());
    m_albums->setCurrentRow(m_controller->selectedAlbum());
    showStatus();
}

void iPhotoBrowser::showPictures()
{
    m_model->setPaths(m_controller->pictures());
    // The album row is reset only when it differs, with signals blocked, so a picture change never
    // reselects an album.
    if (m_albums->currentRow() != m_controller->selectedAlbum()) {
        const QSignalBlocker block(m_albums);
        m_albums->setCurrentRow(m_controller->selectedAlbum());
    }
    showStatus();
}

void iPhotoBrowser::showStatus()
{
    QString text;
    // The checks run in order: loading wins over problems, and problems win over the no-library
    // hint. The picture count shows only when an album is selected; otherwise the line is empty.
    if (m_controller->isLoading())
        text = tr("Reading the library...");
    else if (!m_controller->problems().isEmpty())
        text = m_controller->problems().first();
    else if (m_loaded && m_controller->sources().isEmpty())
        text = tr("No photo library was found. Choose one with Choose Library...");
    else if (m_controller->selectedAlbum() >= 0)
        text = tr("%n picture(s)", nullptr, int(m_controller->pictures().size()));
    m_status->setText(text);
    // The tooltip lists every problem, one per line, while the status line shows only the first.
    m_status->setToolTip(m_controller->problems().join(QLatin1Char('\n')));
}
