/*
 * Runs the application's launch, store and quit lifecycle around one library package. It resolves
 * the package path from an override, the stored setting or the platform default, then opens the
 * library and hands out its object context lazily. After launch it checks and writes the package's
 * lock file, runs first-run setup through host callbacks, and tracks undo and redo availability.
 * On quit it removes its own lock, writing back another user's lock if it found one, then commits
 * and saves. A cancelled quit takes the lock again. Host actions live in m_host and are skipped
 * when unset.
 */
#include "core/Stashly2_AppDelegate.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/PlatformPaths.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "base/Workspace.h"
#include "core/CurrencyLabel.h"
#include "core/DatabaseTools.h"
#include "core/MessageOfTheDay.h"
#include "core/Record.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/Stashly2_DataModel.h"
#include "store/UndoManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Set by each constructor. The destructor clears it only if it still points at that instance.
Stashly2_AppDelegate *g_shared = nullptr;

QString downloadsFolder()
{
    return PlatformPaths::downloadsDirectory();
}

} // namespace

Stashly2_AppDelegate::Stashly2_AppDelegate(QObject *parent)
    : QObject(parent)
{
    g_shared = this;
}

Stashly2_AppDelegate::~Stashly2_AppDelegate()
{
    // Unregisters the observers added at launch, whose callbacks capture this.
    EventBus::instance().remove(this);
    if (g_shared == this)
        g_shared = nullptr;
}

Stashly2_AppDelegate *Stashly2_AppDelegate::shared()
{
    return g_shared;
}

QString Stashly2_AppDelegate::versionString()
{
    return QStringLiteral(STASHLY_VERSION_STRING);
}

int Stashly2_AppDelegate::buildNumber()
{
    return STASHLY_BUILD_NUMBER;
}

QString Stashly2_AppDelegate::quickStartVideoUrl()
{
    return QStringLiteral("https://stashly.app/quick-start");
}

QString Stashly2_AppDelegate::applicationSupportDirectory() const
{
    return PlatformPaths::applicationSupportDirectory();
}

const ManagedObjectModel *Stashly2_AppDelegate::managedObjectModel() const
{
    return &Stashly2_DataModel::model();
}

QString Stashly2_AppDelegate::userDBDirectory() const
{
    // Once the library is open, its package wins. Before that, the path resolved at launch is
    // used, else the read-only lookup, which never alerts or writes settings.
    if (m_library)
        return m_library->packagePath();
    return m_resolved.isEmpty() ? packagePathForReading() : m_resolved;
}

// The order is: the override, returned without touching settings; then a stored path that exists
// or equals the default; otherwise the default path is written and returned. For example, a stored
// path whose package is gone brings a warning and resets DatabasePath to the default.
QString Stashly2_AppDelegate::resolveLibraryLocation()
{
    if (!m_override.isEmpty())
        return m_override;
    const QString stored = Settings::text(Settings::DatabasePath);
    if (!stored.isEmpty()) {
        // The default package is named in the settings before it is made;
        // not finding it yet is nothing to warn about.
        if (QFileInfo::exists(stored) || stored == PlatformPaths::defaultLibraryPath())
            return stored;
        // After the warning, control falls through to the reset to the default below.
        TBXRunAlertPanel::runWarning(
            QStringLiteral("Can't Find Database"),
            QStringLiteral("The database at '%1' cannot be found. Resetting to the default location.").arg(stored),
            QStringLiteral("OK"));
    } else {
        // Nothing stored counts as a first launch. The default-currency setting takes the currency
        // marked isDefault, else the first one fetched; with no currencies it is left alone.
        if (m_context) {
            FetchRequest request { QStringLiteral("Currency"), {}, {}, 0 };
            const QList<ManagedObject *> currencies = m_context->executeFetchRequest(request);
            if (!currencies.isEmpty()) {
                const ManagedObject *chosen = currencies.first();
                for (const ManagedObject *c : currencies)
                    if (c->valueForKey(QStringLiteral("isDefault")).toBool()) {
                        chosen = c;
                        break;
                    }
                // The long form of a currency is "symbol - code", as everywhere else.
                Settings::setValue(Settings::defaultCurrencySymbol, CurrencyLabel::longCurrency(*chosen));
            }
        }
        Settings::setValue(Settings::DownloadPath, downloadsFolder());
    }
    // Every case other than the override and an acceptable stored path ends here, storing the
    // default.
    const QString path = PlatformPaths::defaultLibraryPath();
    Settings::setValue(Settings::DatabasePath, path);
    return path;
}

QString Stashly2_AppDelegate::packagePathForReading() const
{
    // Follows the same order as resolveLibraryLocation but never alerts or writes; a missing
    // stored package falls back to the default path.
    if (!m_override.isEmpty())
        return m_override;
    const QString stored = Settings::text(Settings::DatabasePath);
    return !stored.isEmpty() && QFileInfo::exists(stored) ? stored : PlatformPaths::defaultLibraryPath();
}

void Stashly2_AppDelegate::notePackageCreated(const QString &packagePath)
{
    Log::always(QStringLiteral("Stashly 2: data package created"));
    // An override is not stored, so it holds for this run only.
    if (m_override.isEmpty())
        Settings::setValue(Settings::DatabasePath, packagePath);
    Settings::setValue(Settings::DownloadPath, downloadsFolder());
    Settings::setValue(Settings::firstRunDate, QDateTime::currentDateTimeUtc());
    Log::always(QStringLiteral("Stashly 2: default prefs set"));
}

bool Stashly2_AppDelegate::openLibrary(Library::Access access, int waitMs,
                                       std::function<bool(const QString &, QString *)> admit)
{
    // A second call returns true without reopening, even when it asks for different access.
    if (m_library)
        return true;
    // Resolved once: the alert and the settings it may write belong to launch.
    if (access == Library::Access::Change && m_resolved.isEmpty())
        m_resolved = resolveLibraryLocation();
    // Read access takes the side-effect-free lookup; Change access takes the path resolved once
    // above.
    const QString packagePath = access == Library::Access::Read ? packagePathForReading() : m_resolved;
    if (access == Library::Access::Change) {
        const QString support = applicationSupportDirectory();
        // XDG data folders may not exist yet on a new account, so parents are made too.
        if (!QFileInfo::exists(support)) {
            if (QDir().mkpath(support))
                Log::always(QStringLiteral("Stashly 2: Application Support folder created"));
            else
                Log::always(QStringLiteral("Error creating Stashly 2 Application Support folder at %1 : %2")
                                .arg(support, QStringLiteral("could not create the folder")));
        }
    }
    QString error;
    m_library = Library::open({ packagePath, access, waitMs, std::move(admit) }, &error);
    if (!m_library) {
        Log::always(QStringLiteral("Stashly 2: the library could not be opened: %1").arg(error));
        // The error is kept for the alert in persistentStoreCoordinator. m_library stays null, so
        // a later call tries again, and m_resolved is kept so the missing-package warning is not
        // repeated.
        m_storeError = error;
        return false;
    }
    m_context = &m_library->context();
    m_storeError.clear();
    if (m_library->isNew())
        notePackageCreated(m_library->packagePath());
    // A library whose defaults never landed gets what a first run gives.
    m_isFirstRun = m_library->needsDefaults();
    return true;
}

// The first use opens the library with Change access and default wait and admit arguments; a
// failure alerts with the kept error and returns null.
ManagedObjectContext *Stashly2_AppDelegate::persistentStoreCoordinator()
{
    if (m_context)
        return m_context;
    if (!openLibrary(Library::Access::Change)) {
        TBXRunAlertPanel::runCritical(QStringLiteral("The library could not be opened."), m_storeError,
                                      QStringLiteral("OK"));
        return nullptr;
    }
    return m_context;
}

ManagedObjectContext *Stashly2_AppDelegate::managedObjectContext()
{
    if (m_context)
        return m_context;
    // When opening fails, two alerts appear: persistentStoreCoordinator's, then this one.
    if (!persistentStoreCoordinator()) {
        TBXRunAlertPanel::runCritical(QStringLiteral("Failed to initialize the store"),
                                      QStringLiteral("There was an error building up the data file."),
                                      QStringLiteral("OK"));
        return nullptr;
    }
    return m_context;
}

void Stashly2_AppDelegate::applicationDidFinishLaunching()
{
    // Without an open library there is nothing to lock, and the lock file
    // there may be a running holder's.
    const QString package = m_library ? m_library->packagePath() : QString();

    // Lock check: a lock of this user on this machine is our own leftover.
    if (m_library && DatabaseTools::isDatabaseLockedAtPath(package)) {
        // An unreadable lock becomes an empty map. The log shows "key = value" pairs in key order
        // joined by "; ", e.g. {a: x, b: y} gives "a = x; b = y".
        const std::optional<QVariantMap> lock = DatabaseTools::lockDataAtPath(package);
        const QVariantMap data = lock.value_or(QVariantMap());
        QStringList shown;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            shown << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
        Log::always(QStringLiteral("Lock Data exists: {%1}").arg(shown.join(QStringLiteral("; "))));
        // A lock that could not be read is never treated as our own. The warning is queued so
        // launching finishes first.
        if (lock && DatabaseTools::isOwnLock(*lock)) {
            Log::always(QStringLiteral("Existing Lock Data matches current user and machine. Continuing..."));
        } else {
            MainQueue::async([this, data] { showInUseWarning(data); });
        }
    }
    // Our lock is written even over another user's lock; showInUseWarning keeps that lock so
    // quitting can write it back.
    if (m_library && !DatabaseTools::lockDatabaseAtPath(package))
        Log::always(QStringLiteral("Stashly2: the lock file of %1 could not be written").arg(package));
    Log::always(QStringLiteral("Stashly2: Finished launching"));

    if (m_isFirstRun) {
        Log::always(QStringLiteral("Stashly2: First run detected. Setting up database defaults..."));
        // With no setUpDefaults the setup counts as a success, so the welcome sheet still shows.
        // Both events below are posted whether or not setup succeeded.
        const bool ok = m_host.setUpDefaults ? m_host.setUpDefaults() : true;
        if (ok) {
            Log::always(QStringLiteral("Stashly2: First run setup succeeded. Proceeding..."));
            if (m_host.showWelcomeSheet)
                m_host.showWelcomeSheet();
        } else {
            Log::always(QStringLiteral("Stashly2: First run setup failed."));
        }
        EventBus::instance().post(Events::TBXRefreshRequestOfSourceColumn, this,
                                  { { EventKeys::sender, QStringLiteral("AppDelegate") } });
        EventBus::instance().post(Events::TBXStashly2FirstRun, this);
    }

    if (m_context && m_context->undoManager())
        m_context->undoManager()->setGroupsByEvent(true); // levels are unlimited

    // These observers stay until the destructor removes them.
    EventBus::instance().observe(this, Events::ManagedObjectContextObjectsDidChange,
                                 [this](const Event &) { objectsChangedInContext(); });
    EventBus::instance().observe(this, QStringLiteral("TBXDidEndFirstRunSetupSheet"),
                                 [this](const Event &) { finishSetup(); });

    // An empty message-center setting means nothing is fetched. An arriving message is shown from
    // the main queue.
    const QUrl motdAddress(Settings::text(Settings::messageCenterURL));
    if (!motdAddress.isEmpty()) {
        m_motd = new MessageOfTheDay(this);
        connect(m_motd, &MessageOfTheDay::arrived, this, [this](const MessageOfTheDay::Message &m) {
            MainQueue::async([this, m] { showMessageOfTheDay(m.text, m.link.toString()); });
        });
        m_motd->fetch(motdAddress, buildNumber());
    }

    if (m_host.redrawDetailView)
        m_host.redrawDetailView();
    // Cleared so that code reading m_isFirstRun later does not take this run for a first run.
    m_isFirstRun = false;
    // Observers hear that launching has finished 500 ms after this method returns.
    MainQueue::after(500, [this] { EventBus::instance().post(Events::TBXApplicationFinishedLaunching, this); });
}

void Stashly2_AppDelegate::showInUseWarning(const QVariantMap &lock)
{
    const QString title = QStringLiteral("Warning: Database In Use");
    // Force Continue must be chosen twice. The second choice removes the package's lock file and
    // keeps running; choosing Quit at either step terminates.
    const int first = TBXRunAlertPanel::runWarning(
        title,
        QStringLiteral("User '%1' on '%2', is using this database. Only one user can access the database at a time. "
                       "It is recommended that you quit.")
            .arg(lock.value(DatabaseTools::userNameKey).toString(),
                 lock.value(DatabaseTools::machineNameKey).toString()),
        QStringLiteral("Quit"), QStringLiteral("Force Continue"));
    int answer = first;
    if (first == TBXRunAlertPanel::AlternateReturn) {
        answer = TBXRunAlertPanel::runWarning(
            title,
            QStringLiteral("Forcing Stashly to continue may permanently corrupt the database. Any errors will be "
                           "irrecoverable."),
            QStringLiteral("Quit"), QStringLiteral("Force Continue"));
        if (answer == TBXRunAlertPanel::AlternateReturn) {
            DatabaseTools::unlockDatabaseAtPath(userDBDirectory());
            Log::always(QStringLiteral("User %1 forced continue").arg(DatabaseTools::currentUserName()));
            return;
        }
    }
    // Quitting leaves the other user's lock as we found it.
    if (!lock.isEmpty())
        m_foreignLock = lock;
    if (m_host.terminate)
        m_host.terminate();
}

void Stashly2_AppDelegate::showMessageOfTheDay(const QString &text, const QString &link)
{
    const int answer = TBXRunAlertPanel::runInformational(QStringLiteral("Stashly Message Center"), text,
                                                          QStringLiteral("Tell me more"), QStringLiteral("OK"));
    // DefaultReturn is the first button, "Tell me more"; without a link it does nothing.
    if (answer == TBXRunAlertPanel::DefaultReturn && !link.isEmpty())
        Workspace::openUrl(QUrl(link));
}

void Stashly2_AppDelegate::finishSetup()
{
    // There is no applications folder to offer a copy into on this platform;
    // the quick-start offer follows at once.
    MainQueue::async([] {
        const int answer = TBXRunAlertPanel::runInformational(
            QStringLiteral("Quick Start Video"), QStringLiteral("Would you like to watch a short quick-start video?"),
            QStringLiteral("Yes, watch now"), QStringLiteral("Maybe later"));
        if (answer == TBXRunAlertPanel::DefaultReturn)
            Workspace::openUrl(QUrl(quickStartVideoUrl()));
        else
            TBXRunAlertPanel::runInformational(QStringLiteral("Quick Start Video"),
                                               QStringLiteral("The video can be found at any time in the Help menu"),
                                               QStringLiteral("Thanks"));
        // Posted once both dialogs have closed, whichever answer was given.
        EventBus::instance().post(QStringLiteral("TBXAppDelegateFirstRunSetupComplete"));
    });
}

Stashly2_AppDelegate::TerminateReply Stashly2_AppDelegate::applicationShouldTerminate()
{
    Log::always(QStringLiteral("Quitting..."));
    // Only the program that holds the library takes its lock file away.
    const QString package = m_library ? m_library->packagePath() : QString();
    // Our lock goes first and any foreign lock is written back before observers hear of quitting.
    if (m_library) {
        DatabaseTools::unlockDatabaseAtPath(package);
        if (m_foreignLock)
            DatabaseTools::writeLockData(package, *m_foreignLock);
    }
    EventBus::instance().post(Events::TBXApplicationIsQuitting, this);
    // Without a context there is nothing to commit or save.
    if (!m_context) {
        Log::always(QStringLiteral("moc is gone"));
        return TerminateReply::Now;
    }
    // A cancelled quit keeps running: it must hold the lock again.
    const auto cancel = [&] {
        if (!m_foreignLock)
            DatabaseTools::lockDatabaseAtPath(package);
        return TerminateReply::Cancel;
    };
    // An edit that cannot be committed cancels the quit.
    if (m_host.commitEditing && !m_host.commitEditing()) {
        Log::always(
            QStringLiteral("Stashly2_AppDelegate:applicationShouldTerminate: unable to commit editing to terminate"));
        return cancel();
    }
    // With no changes the app quits at once, and Temp is left as it is.
    if (!m_context->hasChanges())
        return TerminateReply::Now;
    QString error;
    if (!m_context->save(&error)) {
        Log::always(QStringLiteral("Could not save changes while quitting: %1").arg(error));
        const int answer = TBXRunAlertPanel::runWarning(
            QStringLiteral("Could not save changes while quitting.  Quit anyway?"),
            QStringLiteral("Quitting now will lose any changes you have made since the last successful save"),
            QStringLiteral("Quit anyway"), QStringLiteral("Cancel"));
        // Cancel keeps the app running. "Quit anyway" falls through, so unsaved changes are lost.
        if (answer == TBXRunAlertPanel::AlternateReturn)
            return cancel();
    }
    emptyTempFolder();
    return TerminateReply::Now;
}

void Stashly2_AppDelegate::emptyTempFolder()
{
    if (!m_library)
        return;
    // Top-level entries are handled one at a time. Every entry inside a directory gets owner write
    // permission before removeRecursively, and a symlink to a directory is removed as a link, not
    // followed.
    const QString temp = QDir(m_library->packagePath()).filePath(QStringLiteral("Temp"));
    QDirIterator it(temp, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Read-only entries would refuse deletion; errors are ignored.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        if (info.isDir() && !info.isSymLink()) {
            QDirIterator inner(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDirIterator::Subdirectories);
            while (inner.hasNext()) {
                const QString p = inner.next();
                QFile::setPermissions(p, QFile::permissions(p) | QFile::WriteOwner);
            }
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }
}

void Stashly2_AppDelegate::saveAction()
{
    // A failed commit is only logged; the save still runs with whatever was committed.
    if (m_host.commitEditing && !m_host.commitEditing())
        Log::always(QStringLiteral("Stashly2_AppDelegate:saveAction: unable to commit editing before saving"));
    if (!m_context)
        return;
    QString error;
    if (!m_context->save(&error))
        TBXRunAlertPanel::runWarning(QStringLiteral("The library could not be saved."), error, QStringLiteral("OK"));
}

void Stashly2_AppDelegate::undoAction()
{
    // The host returns a restore callable before the step, which is called afterwards with true
    // for undo and false for redo; it is absent when the host supplies none.
    const auto restore = m_host.keepRecordSelection ? m_host.keepRecordSelection() : nullptr;
    if (m_context && m_context->undoManager() && m_context->undoManager()->canUndo())
        m_context->undoManager()->undo();
    if (restore)
        restore(true);
    // Re-reads undo and redo availability right after the step.
    objectsChangedInContext();
}

void Stashly2_AppDelegate::redoAction()
{
    const auto restore = m_host.keepRecordSelection ? m_host.keepRecordSelection() : nullptr;
    if (m_context && m_context->undoManager() && m_context->undoManager()->canRedo())
        m_context->undoManager()->redo();
    if (restore)
        restore(false);
    objectsChangedInContext();
}

void Stashly2_AppDelegate::objectsChangedInContext()
{
    const UndoManager *undo = m_context ? m_context->undoManager() : nullptr;
    const bool canUndo = undo && undo->canUndo();
    const bool canRedo = undo && undo->canRedo();
    // Emits only on a change. For example, the first undoable edit flips canUndo from false to
    // true and sends one signal; further edits send none.
    if (canUndo == m_canUndo && canRedo == m_canRedo)
        return;
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    emit undoStateChanged();
}

void Stashly2_AppDelegate::changeDataStoreLocationFrom(const QString &oldPath, const QString &newPath)
{
    Log::always(QStringLiteral("changeDataStoreLocationFrom: %1 to: %2").arg(oldPath, newPath));
    // The old package is unlocked before the setting moves, because the relaunched process opens
    // the new path.
    DatabaseTools::unlockDatabaseAtPath(oldPath);
    Settings::setValue(Settings::DatabasePath, newPath);
    relaunch();
}

bool Stashly2_AppDelegate::relaunch()
{
    // The helper next to the executable gets the executable path and this process's id. The app
    // terminates whether or not the helper started, and the result is returned.
    const QString companion = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("relaunch"));
    const bool started = QProcess::startDetached(
        companion, { QCoreApplication::applicationFilePath(), QString::number(QCoreApplication::applicationPid()) });
    if (!started)
        Log::always(QStringLiteral("Could not start %1").arg(companion));
    if (m_host.terminate)
        m_host.terminate();
    return started;
}
