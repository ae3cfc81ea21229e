/*
 * Checks the three buttons of the Database preferences pane against a library opened in a
 * temporary folder, with settings redirected to a file there. The pane gets a
 * DatabaseRelocation::Host made of lambdas: chooseFolder returns whatever chosen holds at that
 * moment, currentPackage returns the opened package, and changeDataStoreLocation only records each
 * from and to pair in switches. A copy runs with a progress dialog and a disabled button and ends
 * in one switch to the copy. A second copy into the same folder ends in an "Operation Failed"
 * alert, and the reset button records a switch to the default location.
 */
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Library.h"
#include "ui/DatabaseSettingsPane.h"
#include "ui/PreferencesWindow.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDatabasePane : public QObject
{
    Q_OBJECT

private slots:
    // The buttons start the three operations; a copy shows its progress over
    // the program and ends in the switch to the copy.
    void buttonsCopySwitchAndRefuse()
    {
        QTemporaryDir dir;
        Settings::setFilePath(dir.filePath(QStringLiteral("settings.ini")));
        ScriptedAlertPresenter alerts;
        TBXRunAlertPanel::setPresenter(&alerts);
        const QString package = dir.filePath(QStringLiteral("Old.stashlyd"));
        QString error;
        QVERIFY2(Library::open({ package, Library::Access::Change, 0, {} }, &error), qPrintable(error));

        QString chosen;
        QList<QPair<QString, QString>> switches;
        DatabaseRelocation::Host host;
        // Captures chosen by reference, so each later assignment changes the folder the next
        // button press gets.
        host.chooseFolder = [&](const QString &) { return chosen; };
        host.currentPackage = [&] { return package; };
        host.changeDataStoreLocation = [&](const QString &from, const QString &to) { switches.append({ from, to }); };

        PreferencesWindow window;
        auto *pane = new DatabaseSettingsPane(host);
        window.setPane(PreferenceController::Pane::Database, pane);
        window.openWindow();
        window.controller().changePreferenceView(PreferenceController::Pane::Database);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(pane->findChild<QLabel *>(QStringLiteral("locationField"))->text(), package);

        chosen = dir.filePath(QStringLiteral("disk"));
        // Made before the click, so the copy's end cannot be missed.
        QSignalSpy finished(&pane->relocation(), &DatabaseRelocation::copyFinished);
        QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("copyAndMoveButton")), Qt::LeftButton);
        QVERIFY(pane->relocation().isCopying());
        QVERIFY(window.findChild<QProgressDialog *>(QStringLiteral("relocationProgress")));
        QVERIFY(!pane->findChild<QPushButton *>(QStringLiteral("chooseAnotherButton"))->isEnabled());
        QVERIFY(finished.wait(10000));
        // The copy is expected as "Stashly Library.stashlyd" inside the chosen folder.
        const QString copy = chosen + QStringLiteral("/Stashly Library.stashlyd");
        QCOMPARE(switches, (QList<QPair<QString, QString>> { { package, copy } }));
        QTRY_VERIFY(!window.findChild<QProgressDialog *>(QStringLiteral("relocationProgress")));

        // The same folder again, where the copy now exists; the press is expected to raise one
        // failure alert.
        chosen = dir.filePath(QStringLiteral("disk"));
        QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("chooseAnotherButton")), Qt::LeftButton);
        QCOMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QStringLiteral("Operation Failed"));

        QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("resetToDefaultButton")), Qt::LeftButton);
        QCOMPARE(switches.size(), 2);
        // The default location ends in a "Stashly2" folder holding a library of the same file
        // name.
        QVERIFY(switches.last().second.endsWith(QStringLiteral("/Stashly2/Stashly Library.stashlyd")));
        // Detached before the local presenter goes out of scope.
        TBXRunAlertPanel::setPresenter(nullptr);
    }
};

QTEST_MAIN(TestDatabasePane)
#include "tst_databasepane.moc"
