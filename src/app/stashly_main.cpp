/*
 * Starts the desktop application. It sets up the Qt application and the alert presenter, then
 * builds the main window and the app delegate. The delegate's host callbacks cover committing
 * edits, first-run setup, the welcome sheet, quitting, redrawing the detail card and keeping the
 * record selection. When the delegate has a store context, the panes and commands are made against
 * it before the window is shown. The launch sequence runs next, then the event loop.
 */
#include "UnixSignalQuit.h"
#include "base/Log.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Stashly2_AppDelegate.h"
#include "core/TBXFirstRunSetup.h"
#include "navigation/VisibleAssetController.h"
#include "records/RecordController.h"
#include "store/ManagedObjectContext.h"
#include "ui/AttachmentsPane.h"
#include "ui/BackupRestoreCommands.h"
#include "ui/CSVImportCommand.h"
#include "ui/DeleteCommands.h"
#include "ui/EnhancedDetailCard.h"
#include "ui/ImportOldCommand.h"
#include "ui/InboxPane.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/NewRecordCommand.h"
#include "ui/OrganisingPanes.h"
#include "ui/QtAlertPresenter.h"
#include "ui/RecordEditCommands.h"
#include "ui/ScanBarcodesCommand.h"
#include "ui/SummaryReportCommand.h"
#include "ui/TextEditingNotifier.h"
#include "ui/ThumbnailPanes.h"
#include "ui/WebPanes.h"
#include "ui/WelcomeSheet.h"
#include "ui/iPhotoBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    Log::redirectStandardError();
    // The browser's page engine shares its drawing context with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stashly2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Stashly"));
    QApplication::setApplicationVersion(Stashly2_AppDelegate::versionString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/stashly.svg")));
    QApplication::setQuitOnLastWindowClosed(false);

    QtAlertPresenter alerts;
    TBXRunAlertPanel::setPresenter(&alerts);

    TextEditingNotifier editing;
    Stashly2_AppDelegate delegate;
    std::unique_ptr<TBXFirstRunSetup> firstRun;
    MainWindow window(&delegate);
    alerts.setParent(&window);
    // Closing is put off with a zero-delay timer, so the window closes from the event loop and not
    // inside the caller.
    const auto quit = [&window] { QTimer::singleShot(0, &window, &QWidget::close); };
    delegate.setHost({
        [&window] { return window.commitEditing(); },
        [&delegate, &firstRun] {
            // The setup object is kept in firstRun so the welcome-sheet callback can use it later.
            // While it is null, no sheet opens.
            firstRun = std::make_unique<TBXFirstRunSetup>(delegate.managedObjectContext());
            return firstRun->setUpDefaults();
        },
        [&window, &firstRun] {
            if (firstRun)
                (new WelcomeSheet(firstRun.get(), &window))->open();
        },
        quit,
        [&window] {
            // Drawn afresh once the launch has set the library up.
            if (auto *card = window.findChild<EnhancedDetailCard *>())
                card->update();
        },
        [&window]() -> std::function<void(bool)> {
            // Returns the delete command's selection keeper when the window has one, and an empty
            // function otherwise.
            if (auto *deletion = window.findChild<DeleteCommands *>())
                return deletion->keepRecordSelection();
            return nullptr;
        },
    });
    // A signal quits even while an alert waits for an answer (a store that
    // cannot be opened shows one before the window does).
    UnixSignalQuit signalQuit([&alerts, quit] {
        alerts.dismissAll();
        quit();
    });

    // The store opens while the main window loads, before the launch sequence.
    std::unique_ptr<RecordController> records;
    // Without a context, no panes or commands are made and the window is shown bare.
    if (ManagedObjectContext *context = delegate.managedObjectContext()) {
        auto *navigation = new NavigationPanes(&window, context);
        auto *attachments = new AttachmentsPane(context, &window);
        attachments->install(&window);
        // The package is the folder holding the store file. The inbox, the web panes, the record
        // controller and the old-data import all share it.
        const QString package = QFileInfo(context->storePath()).absolutePath();
        (new InboxPane(package, attachments, &window))->install(&window);
        new WebPanes(&window, navigation->recordArea(), context, package);
        // Held by unique_ptr until main returns. The commands below take its raw pointer.
        records = std::make_unique<RecordController>(context, package);
        records->setRecordArrayControllers(&VisibleAssetController::sharedManager().recordArrayController(), nullptr);
        records->setCategoryArrayController(&VisibleAssetController::sharedManager().categoryArrayController());
        new NewRecordCommand(&window, records.get());
        new RecordEditCommands(&window, records.get(), navigation->recordForm());
        new DeleteCommands(&window, context, navigation, attachments);
        new ScanBarcodesCommand(&window);
        new CSVImportCommand(&window, records.get());
        new SummaryReportCommand(&window, &VisibleAssetController::sharedManager().recordArrayController());
        new BackupRestoreCommands(&window, &delegate);
        auto *organising = new OrganisingPanes(&window, context);
        new ThumbnailPanes(&window, context, &organising->categories(), organising->detailSheet());
        iPhotoBrowser::install(&window, QDir::homePath());
        new ImportOldCommand(&window, context, package);
    }
    window.show();
    delegate.applicationDidFinishLaunching();
    const int status = app.exec();
    // Cleared before alerts goes out of scope, so the panel keeps no pointer to a destroyed
    // presenter.
    TBXRunAlertPanel::setPresenter(nullptr);
    return status;
}
