/*
 * Opens a new library package in a temporary folder, builds the main window with the backup and
 * restore commands, and checks where their two menu items sit and what they say. It then runs a
 * real backup to out.zip through the commands' controller. While the job runs, the progress sheet
 * shows "Compressing..." with Cancel enabled and Back Up is disabled. After the finished signal
 * carries true, the sheet is hidden, Back Up is enabled again and the zip exists.
 */
#include "core/Library.h"
#include "core/Stashly2_AppDelegate.h"
#include "exchange/BackupAndRestore.h"
#include "ui/BackupRestoreCommands.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// File > Back Up Library... and Restore from Backup...: in the File menu above
// Quit, and a progress sheet that follows the job and goes when it ends.
class TestBackupCommands : public QObject
{
    Q_OBJECT

private slots:
    void menuAndSheet()
    {
        QTemporaryDir dir;
        const QString package = dir.filePath("Sheet.stashlyd");
        QString why;
        // Opened with Change access; on failure the reason left in why becomes the failure
        // message.
        QVERIFY2(Library::open({ package, Library::Access::Change, 0, {} }, &why), qPrintable(why));
        Stashly2_AppDelegate delegate;
        // Points the delegate at the package just opened, so the commands work on it.
        delegate.setLibraryPathOverride(package);
        MainWindow window;
        BackupRestoreCommands commands(&window, &delegate);

        const QList<QAction *> file = window.menuNamed(QStringLiteral("fileMenu"))->actions();
        const qsizetype backup = file.indexOf(commands.backupAction());
        QVERIFY(backup >= 0);
        QCOMPARE(file.indexOf(commands.restoreAction()), backup + 1);
        // No action before Back Up may have the Quit role, which keeps both items above Quit.
        for (qsizetype i = 0; i < backup; ++i)
            QVERIFY(file.at(i)->menuRole() != QAction::QuitRole);
        QCOMPARE(commands.backupAction()->text(), QString("Back Up Library..."));
        QCOMPARE(commands.restoreAction()->text(), QString("Restore from Backup..."));

        window.show();
        auto *sheet = window.findChild<BackupProgressSheet *>();
        QVERIFY(sheet);
        // Made before the backup starts, so a quick finish cannot be missed.
        QSignalSpy finished(commands.controller(), &BackupAndRestore::finished);
        QVERIFY(commands.controller()->backup(dir.filePath("out.zip")));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>("statusLabel")->text(), QString("Compressing..."));
        QVERIFY(sheet->findChild<QPushButton *>("cancelButton")->isEnabled());
        QVERIFY(!commands.backupAction()->isEnabled());
        // Allows up to 60 seconds for the archive to be written.
        QVERIFY(finished.wait(60000));
        // The first argument of the first emission reports success.
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!sheet->isVisible());
        QVERIFY(commands.backupAction()->isEnabled());
        QVERIFY(QFileInfo::exists(dir.filePath("out.zip")));
    }
};

QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
