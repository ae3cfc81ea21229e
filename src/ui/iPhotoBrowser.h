#pragma once

#include <QWidget>

#include <memory>

class MainWindow;
class PhotoBrowserController;
class PhotoPictureModel;
class QComboBox;
class QLabel;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;

// The photo library browser: the libraries found (and one chosen by hand),
// the albums of the one shown, and the pictures of the chosen album, which
// can be dragged onto a category (a record per picture) or onto a record
// (attached to it).
class iPhotoBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit iPhotoBrowser(const QString &home, QWidget *parent = nullptr);
    ~iPhotoBrowser() override;

    // Puts the browser in a dock below the window, hidden until View > Photo
    // Libraries shows it; it reads the libraries when first shown.
    static iPhotoBrowser *install(MainWindow *window, const QString &home);

    PhotoBrowserController &controller() const { return *m_controller; }
    PhotoPictureModel *pictureModel() const { return m_model; }
    QListWidget *albumList() const { return m_albums; }
    QListView *pictureView() const { return m_pictures; }
    QComboBox *sourceBox() const { return m_sources; }
    QLabel *statusLabel() const { return m_status; }

    // refresh: looks for libraries and reads the one shown; with none found,
    // asks for one (selectNewPhotosDB:).
    void refresh();
    void selectNewPhotosDB();
    // Reads the library at `path`; an alert says why when it cannot.
    bool useLibrary(const QString &path);
    // Reads the libraries unless that was done already.
    void loadOnce();

private:
    void showSources();
    void showAlbums();
    void showPictures();
    void showStatus();

    std::unique_ptr<PhotoBrowserController> m_controller;
    PhotoPictureModel *m_model;
    QComboBox *m_sources;
    QPushButton *m_choose;
    QToolButton *m_refresh;
    QProgressBar *m_progress;
    QListWidget *m_albums;
    QListView *m_pictures;
    QSlider *m_zoom;
    QLabel *m_status;
    bool m_loaded = false;
};
