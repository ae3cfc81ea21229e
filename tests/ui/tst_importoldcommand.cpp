/*
 * Checks the Stashly 1 import command end to end, starting from an old-format library written
 * where Stashly1DBLocator looks. The command must be the only entry in the Import menu. Its menu
 * item raises a found-data alert, and the scripted Yes starts the import behind a progress dialog.
 * The test waits for the record and for the action to be enabled again, checks that first-run
 * setup finds the same folder, then corrupts the store to get Import Failed.
 */
#include "../exchange/OldLibraryWriter.h"
#include "../navigation/NavigationTestSupport.h"

#include "base/ScriptedAlertPresenter.h"
#include "base/TBXRunAlertPanel.h"
#include "core/TBXFirstRunSetup.h"
#include "exchange/Stashly1DBLocator.h"
#include "ui/ImportOldCommand.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QTest>

using namespace NavigationTestSupport;
using OldLibraryWriter::Object;

// File > Import > Stashly 1 Data...: the found library offered in an alert, the
// import behind a progress sheet, a failure told in "Import Failed".
class TestImportOldCommand : public QObject
{
    Q_OBJECT

private slots:
    void importsTheFoundLibrary()
    {
        TestLibrary lib;
        ScriptedAlertPresenter alerts;
        TBXRunAlertPanel::setPresenter(&alerts);
        const QString folder
            = Stashly1DBLocator::userLibraryDirectory() + QStringLiteral("/Application Support/Stashly");
        // One RECORD object with a record id and item Kettle, written as the old store's XML in
        // the folder under the user library directory.
        QVERIFY(OldLibraryWriter::writeLibrary(
            folder,
            OldLibraryWriter::storeXml({ Object(QStringLiteral("RECORD"), QStringLiteral("z102"))
                                             .attr("recordid", "double", "300000000")
                                             .attr("item", "string", "Kettle") })));

        MainWindow window;
        auto *command = new ImportOldCommand(&window, lib.context.get(), lib.package);
        QMenu *import = window.menuNamed(QStringLiteral("fileMenu"))->findChild<QMenu *>("importMenu");
        QVERIFY(import);
        QCOMPARE(import->actions(), QList<QAction *> { command->action() });

        alerts.queueAnswer(TBXRunAlertPanel::DefaultReturn); // "Yes"
        command->importStashlyMenuItem();
        QCOMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QStringLiteral("Old Stashly Data Found"));
        QVERIFY(alerts.alerts().first().message.contains(folder));
        QVERIFY(window.findChild<QProgressDialog *>());
        // The import finishes later; QTRY keeps polling for up to 30 seconds until the single
        // record exists.
        QTRY_COMPARE_WITH_TIMEOUT(lib.context->executeFetchRequest({ QStringLiteral("Record"), {}, {}, 0 }).size(), 1,
                                  30000);
        // Waiting for the action to be enabled again keeps the second import from starting before
        // the first has ended.
        QTRY_VERIFY(command->action()->isEnabled());
        QCOMPARE(alerts.alerts().size(), 1); // no problems, no further alert

        // The welcome sheet asks the same locator and imports through the same command.
        TBXFirstRunSetup setup(lib.context.get());
        setup.sheetDidLoad();
        QCOMPARE(setup.oldLibraryPath(), folder);

        // A store that cannot be read stops the import with the alert.
        OldLibraryWriter::writeFile(folder + QStringLiteral("/Stashly.xml"), "not a store");
        alerts.queueAnswer(TBXRunAlertPanel::DefaultReturn);
        command->importStashlyMenuItem();
        // Three alerts in all: the first offer, the second offer and Import Failed.
        QTRY_COMPARE_WITH_TIMEOUT(alerts.alerts().size(), 3, 30000);
        QCOMPARE(alerts.alerts().last().title, QStringLiteral("Import Failed"));
        QVERIFY(alerts.alerts().last().message.contains(QStringLiteral("could not be read")));
        // Removes the presenter before the local one goes out of scope.
        TBXRunAlertPanel::setPresenter(nullptr);
    }
};

QTEST_MAIN(TestImportOldCommand)
#include "tst_importoldcommand.moc"
