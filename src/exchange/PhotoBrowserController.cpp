/*
 * Keeps the browser's view of photo libraries. refresh() and chooseLibrary() rebuild the source
 * list, and each change of source ends in loadPhotoData(). That call clears the shown state, reads
 * the chosen library on a pool thread and hands the result back through MainQueue to
 * finishLoading(). A generation counter ties each result to the reading that asked for it, so only
 * the latest one is shown. finishLoading() fills album names and pictures and then calls
 * selectAlbum(0), which has nothing to select until a library has finished loading.
 */
#include "exchange/PhotoBrowserController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "exchange/TBXPhotosAppAccessController.h"

#include <QPointer>
#include <QThreadPool>

PhotoBrowserController::PhotoBrowserController(const QString &home, QObject *parent)
    : QObject(parent)
    , m_home(home)
{
    // Sources are first looked for once first-run setup is complete; the destructor removes this
    // observer, so the lambda's captured this is not called after the object is gone.
    EventBus::instance().observe(this, Events::TBXAppDelegateFirstRunSetupComplete,
                                 [this](const Event &) { refresh(); });
}

PhotoBrowserController::~PhotoBrowserController()
{
    EventBus::instance().remove(this);
}

void PhotoBrowserController::refresh()
{
    // Keeps the same library current across a refresh when it is still found. With no current
    // source (m_current -1), value() gives the iPhoto placeholder with an empty path, which no
    // found source matches. indexOf then gives -1, and qMax turns that into 0, the first source.
    const PhotoSource previous = m_sources.value(m_current, PhotoSource { PhotoLibrary::Type::IPhoto, QString() });
    m_sources = PhotoSourceFinder::findSources(m_home);
    m_current = m_sources.isEmpty() ? -1 : qMax(0, int(m_sources.indexOf(previous)));
    emit sourcesChanged();
    loadPhotoData();
}

void PhotoBrowserController::selectSource(int index)
{
    if (index < 0 || index >= m_sources.size() || index == m_current)
        return;
    m_current = index;
    emit sourcesChanged();
    loadPhotoData();
}

bool PhotoBrowserController::chooseLibrary(const QString &path, QString *why)
{
    const std::optional<PhotoSource> source = PhotoSourceFinder::sourceAt(path, why);
    if (!source)
        return false;
    Settings::setValue(Settings::photosAppDBPath, source->path);
    m_sources.removeAll(*source);
    m_sources.prepend(*source);
    m_current = 0;
    emit sourcesChanged();
    loadPhotoData();
    return true;
}

void PhotoBrowserController::loadPhotoData()
{
    // Each reading takes a new number, and finishLoading() drops any result whose number is no
    // longer the latest. For example, reading 3 may still be running when reading 4 starts; its
    // result is then ignored.
    const int generation = ++m_generation;
    m_library.reset();
    m_albumNames.clear();
    m_pictures.clear();
    m_selectedAlbum = -1;
    m_problems.clear();
    emit albumsChanged();
    emit picturesChanged();
    if (m_current < 0) {
        m_loading = false;
        emit loadingChanged(false);
        return;
    }
    m_loading = true;
    emit loadingChanged(true);
    const PhotoSource source = m_sources.at(m_current);
    std::shared_ptr<PhotoLibrary> library = PhotoLibrary::make(source.type, source.path);
    // The worker holds the library by shared pointer, so it lives until the main-thread step runs.
    // It holds the controller only by QPointer, so a result that arrives after the controller is
    // destroyed is dropped.
    QPointer<PhotoBrowserController> self(this);
    QThreadPool::globalInstance()->start([self, library, generation] {
        const bool ok = library->loadPhotoData();
        MainQueue::async([self, library, generation, ok] {
            if (self)
                self->finishLoading(generation, library, ok);
        });
    });
}

void PhotoBrowserController::finishLoading(int generation, std::shared_ptr<PhotoLibrary> library, bool ok)
{
    if (generation != m_generation)
        return; // a later reading replaced this one
    m_loading = false;
    m_library = library;
    m_problems = library->problems();
    if (!ok)
        m_problems.prepend(library->error());
    m_albumNames = library->allAlbums();
    m_pictures = library->libraryPaths();
    EventBus::instance().post(Events::TBXMediaAccessControllerDidLoadData, nullptr,
                              { { EventKeys::albumNames, m_albumNames }, { EventKeys::albumPaths, m_pictures } });
    emit loadingChanged(false);
    emit albumsChanged();
    // Replaces the library-wide pictures just set with those of the first album, when there is
    // one.
    selectAlbum(0);
    if (auto *photos = dynamic_cast<TBXPhotosAppAccessController *>(library.get()); photos && photos->noUserAlbums())
        TBXRunAlertPanel::runInformational(QStringLiteral("Photos.app Integration Error"),
                                           QStringLiteral("There was a problem reading your Photos.app photo albums."),
                                           QStringLiteral("OK"));
}

void PhotoBrowserController::selectAlbum(int row)
{
    // An out-of-range row changes nothing. Only an empty album list still emits picturesChanged,
    // so the view shows the library's own paths set by finishLoading().
    if (!m_library || row < 0 || row >= m_library->albums().size()) {
        if (m_library && m_library->albums().isEmpty())
            emit picturesChanged();
        return;
    }
    m_selectedAlbum = row;
    m_pictures = m_library->albums().at(row).filePaths;
    emit picturesChanged();
}
