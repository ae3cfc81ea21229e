/*
 * Moves the program onto another library package in one of three ways. copyTarget and
 * chosenPackage check the user's choice first. copyAndMove saves pending changes, takes the inbox
 * favourite down and runs a PackageCopy on a QThread; progress and the result are posted back to
 * this object's thread. finishCopy then joins the thread, puts the favourite back for whichever
 * package is now in use, and switches only on success. A non-null m_thread is the copying state
 * that blocks the other actions, and m_cancel is shared with the worker. Each Host callback is
 * checked before it is called.
 */
#include "core/DatabaseRelocation.h"

#include "base/Log.h"
#include "base/PlatformPaths.h"
#include "base/SidebarFavorites.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Library.h"
#include "core/LibraryLock.h"
#include "core/Stashly2_AppDelegate.h"
#include "store/ManagedObjectContext.h"
#include "store/Stashly2_DataModel.h"
#include "store/StoreFileCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// Both the package's inbox folder name and the name of the sidebar favourite that is taken down
// and put back.
const QString InboxFolder = QStringLiteral("StashInbox");

// The real path of `path`; the part that does not exist yet is kept as given.
QString resolvedPath(const QString &path)
{
    // Walks up until it reaches an existing ancestor, resolves that ancestor's links, then
    // re-appends the missing tail. For example, with /a/link pointing to /b, "/a/link/new/pkg"
    // becomes "/b/new/pkg". The loop stops at the root, whose parent is itself.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString result = QFileInfo(existing).canonicalFilePath();
    // Falls back to the cleaned path when canonicalisation yields nothing.
    if (result.isEmpty())
        result = existing;
    for (const QString &part : rest)
        result = QDir(result).filePath(part);
    return result;
}

bool isWithin(const QString &path, const QString &folder)
{
    // Adds a trailing slash before the prefix test, so "/lib2" is not counted as inside "/lib".
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool looksLikePackage(const QString &folder)
{
    const QFileInfo store(QDir(folder).filePath(Library::StoreFileName));
    // A dangling store link still counts, because exists() is false for it but isSymLink() is not.
    return folder.endsWith(Library::PackageSuffix) || store.exists() || store.isSymLink();
}

} // namespace

DatabaseRelocation::Host DatabaseRelocation::applicationHost()
{
    // Sets no chooseFolder, so copyAndMove and chooseAnother do nothing until a caller supplies
    // one.
    Host host;
    host.currentPackage = [] {
        Stashly2_AppDelegate *delegate = Stashly2_AppDelegate::shared();
        return delegate ? delegate->userDBDirectory() : QString();
    };
    host.saveChanges = [](QString *error) {
        Stashly2_AppDelegate *delegate = Stashly2_AppDelegate::shared();
        ManagedObjectContext *context = delegate && delegate->library() ? &delegate->library()->context() : nullptr;
        // Succeeds when there is no delegate or library, or when nothing is unsaved.
        return !context || !context->hasChanges() || context->save(error);
    };
    host.changeDataStoreLocation = [](const QString &oldPath, const QString &newPath) {
        if (Stashly2_AppDelegate *delegate = Stashly2_AppDelegate::shared())
            delegate->changeDataStoreLocationFrom(oldPath, newPath);
    };
    return host;
}

DatabaseRelocation::DatabaseRelocation(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DatabaseRelocation::~DatabaseRelocation()
{
    if (m_thread) {
        // The copy takes back what it made when it stops.
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

QString DatabaseRelocation::invalidPackageText()
{
    return QStringLiteral("The file you selected does not appear to be a valid Stashly database. Please try again.");
}

// `why` is written on every refusal, so it must not be null. On success the result is the resolved
// folder joined with PackageName.
std::optional<QString> DatabaseRelocation::copyTarget(const QString &currentPackage, const QString &folder,
                                                      QString *why)
{
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty()) {
        *why = QStringLiteral("No folder was given.");
        return std::nullopt;
    }
    if (info.isSymLink() && !info.exists()) {
        *why = QStringLiteral("%1 is a symbolic link to nothing.").arg(folder);
        return std::nullopt;
    }
    if (info.exists() && !info.isDir()) {
        *why = QStringLiteral("%1 is a file, not a folder.").arg(folder);
        return std::nullopt;
    }
    // Both sides are resolved, so a folder reached through a link still compares equal to the
    // library.
    const QString target = resolvedPath(folder);
    const QString library = resolvedPath(currentPackage);
    const QString package = QDir(target).filePath(PackageName);
    if (package == library) {
        *why = QStringLiteral("The library is already in %1.").arg(target);
        return std::nullopt;
    }
    // Copying the library into itself would never end, and its own files
    // would be removed with a record's.
    if (isWithin(target, library)) {
        *why = QStringLiteral("%1 lies inside the library in use; choose a folder outside it.").arg(target);
        return std::nullopt;
    }
    // Refuses a package chosen as the destination, which would nest one package inside another.
    if (looksLikePackage(target)) {
        *why = QStringLiteral("%1 is a library package; choose the folder to put the library in.").arg(target);
        return std::nullopt;
    }
    const QFileInfo existing(package);
    // isSymLink also catches a dangling link at the package's name, which exists() misses.
    if (existing.exists() || existing.isSymLink()) {
        *why = QStringLiteral("%1 already holds \"%2\"; choose another folder, or switch to that library.")
                   .arg(target, PackageName);
        return std::nullopt;
    }
    return package;
}

// `why` starts as the generic invalid text, so each bare early return reports it. It is cleared
// only on success. The checks run in order: a folder outside the library, the right suffix, a real
// store file, the three folders, a store that opens against the model, and a lock that is not
// Busy.
std::optional<QString> DatabaseRelocation::chosenPackage(const QString &currentPackage, const QString &chosen,
                                                         QString *why)
{
    const QFileInfo info(chosen);
    *why = invalidPackageText();
    if (chosen.trimmed().isEmpty() || !info.isDir())
        return std::nullopt; // nothing, a file, or a link to nothing
    // isDir follows links, and canonicalFilePath resolves them, so the comparisons below use the
    // real location.
    const QString package = info.canonicalFilePath();
    const QString library = resolvedPath(currentPackage);
    if (package == library) {
        *why = QStringLiteral("The library you selected is the one in use.");
        return std::nullopt;
    }
    if (isWithin(package, library)) {
        *why = QStringLiteral("The library you selected lies inside the library in use; choose one outside it.");
        return std::nullopt;
    }
    if (QFileInfo(package).suffix() != QLatin1String("stashlyd"))
        return std::nullopt;
    const QDir dir(package);
    const QFileInfo store(dir.filePath(Library::StoreFileName));
    if (store.isSymLink() || !store.isFile())
        return std::nullopt;
    for (const QString &folder : { QStringLiteral("Files"), InboxFolder, QStringLiteral("Thumbnails") })
        if (!QFileInfo(dir.filePath(folder)).isDir())
            return std::nullopt;
    // Found out now rather than by the relaunch, which would be stuck on it.
    const StoreFileCheck::Result check = StoreFileCheck::check(store.filePath(), Stashly2_DataModel::model());
    if (check.status != StoreFileCheck::Status::Ok) {
        *why = check.message;
        return std::nullopt;
    }
    // Only a Busy status refuses the package; any other lock status lets it through.
    const LibraryLock::Result lock = LibraryLock::acquire(package);
    if (lock.status == LibraryLock::Status::Busy) {
        *why = lock.message;
        return std::nullopt;
    }
    why->clear();
    return package;
}

DatabaseRelocation::Publications DatabaseRelocation::takeDownPublications()
{
    Publications taken;
    // Records whether a favourite named like the inbox was there, so that one is added back only
    // if one was removed.
    taken.sidebar = SidebarFavorites::removeFirstNamed(InboxFolder);
    return taken;
}

void DatabaseRelocation::putBackPublications(const Publications &publications, const QString &packagePath)
{
    // Points the re-added favourite at the inbox inside the given package.
    if (publications.sidebar)
        SidebarFavorites::add(QDir(packagePath).filePath(InboxFolder));
}

void DatabaseRelocation::showCopyFailed(const QString &reason)
{
    TBXRunAlertPanel::runWarning(QStringLiteral("Copy Failed"),
                                 QStringLiteral("The following error has occurred: %1").arg(reason),
                                 QStringLiteral("OK"));
}

// A switch without a copy: the favourite moves to newPath before the host relaunches.
void DatabaseRelocation::switchPackage(const QString &oldPath, const QString &newPath)
{
    const Publications publications = takeDownPublications();
    putBackPublications(publications, newPath);
    if (m_host.changeDataStoreLocation)
        m_host.changeDataStoreLocation(oldPath, newPath);
}

void DatabaseRelocation::copyAndMove()
{
    // Does nothing while a copy runs or when no panel is available.
    if (isCopying() || !m_host.chooseFolder)
        return;
    const QString folder = m_host.chooseFolder(QStringLiteral("Select new database location"));
    if (folder.isEmpty())
        return;
    const QString oldPath = currentPackage();
    QString why;
    const std::optional<QString> newPath = copyTarget(oldPath, folder, &why);
    if (!newPath) {
        showCopyFailed(why);
        return;
    }
    // Changes still in memory would be saved into the old library at quit.
    if (m_host.saveChanges && !m_host.saveChanges(&why)) {
        showCopyFailed(why);
        return;
    }
    // Taken down before the copy starts; finishCopy puts it back for the old or the new package.
    const Publications publications = takeDownPublications();
    m_cancel = false;
    m_progress = 0;
    m_progressMaximum = 1;
    // Copied so the worker keeps these operations even if setFileOperations is called during the
    // copy.
    const PackageCopy::FileOperations operations = m_operations;
    m_thread = QThread::create([this, oldPath, path = *newPath, operations, publications] {
        // Runs on the worker and posts each update to this object's thread, so m_progress is only
        // written there.
        const auto progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    m_progress = done;
                    m_progressMaximum = total;
                    emit stateChanged();
                },
                Qt::QueuedConnection);
        };
        // The worker reads m_cancel through the pointer; cancelCopy and the destructor set it.
        const PackageCopy::Result result = PackageCopy(oldPath, path, operations).run(progress, &m_cancel);
        // Queued after every progress post, so finishCopy runs last, on the owner thread.
        QMetaObject::invokeMethod(
            this, [this, result, oldPath, path, publications] { finishCopy(result, oldPath, path, publications); },
            Qt::QueuedConnection);
    });
    m_thread->start();
    // Lets the pane see isCopying() turn true.
    emit stateChanged();
}

void DatabaseRelocation::finishCopy(const PackageCopy::Result &result, const QString &oldPath, const QString &newPath,
                                    Publications publications)
{
    // The worker body is ending once this is posted, so the wait is short. The thread is freed
    // here, which ends the copying state.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit stateChanged();
    if (!result.ok) {
        // The library stays where it was, and so does its inbox favourite.
        putBackPublications(publications, oldPath);
        Log::always(result.logLine);
        // A cancelled copy is only logged; there is no alert.
        if (result.failedStep != PackageCopy::Step::Cancelled)
            showCopyFailed(result.reason);
        emit copyFinished(false);
        return;
    }
    putBackPublications(publications, newPath);
    // Emitted before the switch, because the host's switch relaunches the program.
    emit copyFinished(true);
    // The old package stays on disk as it was, less its lock file.
    if (m_host.changeDataStoreLocation)
        m_host.changeDataStoreLocation(oldPath, newPath);
}

void DatabaseRelocation::chooseAnother()
{
    if (isCopying() || !m_host.chooseFolder)
        return;
    const QString chosen = m_host.chooseFolder(QStringLiteral("Select new Stashly database"));
    if (chosen.isEmpty())
        return;
    const QString oldPath = currentPackage();
    QString why;
    const std::optional<QString> package = chosenPackage(oldPath, chosen, &why);
    if (!package) {
        // Shows the reason chosenPackage gave, or the generic invalid-package text.
        TBXRunAlertPanel::runWarning(QStringLiteral("Operation Failed"), why, QStringLiteral("OK"));
        return;
    }
    switchPackage(oldPath, *package);
}

void DatabaseRelocation::resetToDefault()
{
    if (isCopying())
        return;
    // Even on the default package already: the relaunch is what the user asked for.
    switchPackage(currentPackage(), PlatformPaths::defaultLibraryPath());
}
