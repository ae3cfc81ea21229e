#pragma once

#include "exchange/PhotoSourceFinder.h"

#include <QObject>
#include <QStringList>

#include <memory>

// The state of the photo library browser: the libraries found, the one
// shown, its album names and the pictures of the chosen album. A library is
// read on a worker thread; its result arrives on the main thread, where the
// controller posts TBXMediaAccessControllerDidLoadData (albumNames,
// albumPaths) and shows the first album. Observes
// TBXAppDelegateFirstRunSetupComplete (read the libraries).
class PhotoBrowserController : public QObject
{
    Q_OBJECT

public:
    explicit PhotoBrowserController(const QString &home, QObject *parent = nullptr);
    ~PhotoBrowserController() override;

    const QList<PhotoSource> &sources() const { return m_sources; }
    int currentSource() const { return m_current; }
    QStringList albumNames() const { return m_albumNames; }
    int selectedAlbum() const { return m_selectedAlbum; }
    QStringList pictures() const { return m_pictures; }
    bool isLoading() const { return m_loading; }
    // What went wrong or was left out in the last reading, for the status line.
    QStringList problems() const { return m_problems; }

    // Looks for libraries again and reads the current one (refresh:).
    void refresh();
    // Reads the current library again (loadPhotoData).
    void loadPhotoData();
    void selectSource(int index);
    // A library chosen by hand (selectNewPhotosDB:): remembered in the setting
    // photosAppDBPath and read. False, with the reason in `why`, when `path`
    // is no library this program reads.
    bool chooseLibrary(const QString &path, QString *why);
    // The pictures of the album in that row. Every row shows its own album,
    // even where two albums share a name.
    void selectAlbum(int row);

signals:
    void sourcesChanged();
    void loadingChanged(bool loading);
    void albumsChanged();
    void picturesChanged();

private:
    void finishLoading(int generation, std::shared_ptr<PhotoLibrary> library, bool ok);

    QString m_home;
    QList<PhotoSource> m_sources;
    int m_current = -1;
    std::shared_ptr<PhotoLibrary> m_library;
    QStringList m_albumNames;
    int m_selectedAlbum = -1;
    QStringList m_pictures;
    QStringList m_problems;
    bool m_loading = false;
    int m_generation = 0;
};
