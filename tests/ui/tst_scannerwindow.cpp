// The scanner window offscreen, its camera tab fed by a picture sequence: a
// code held in front of the "camera" becomes one record through a lookup
// served on 127.0.0.1.

#include "barcode/scanner/ImageSequenceSource.h"
#include "barcode/scanner/LocalHttpServer.h"
#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "ui/BarcodeScannerWindow.h"
#include "ui/LookupSettingsPane.h"
#include "ui/MainWindow.h"
#include "ui/MiscSettingsPane.h"
#include "ui/PreferencesWindow.h"
#include "ui/ScanBarcodesCommand.h"

#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// Two tests: the scanner command and the lookup pane reached from the main window, and the camera
// tab turning one repeated picture into exactly one record through a local lookup server.
class TestScannerWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Collects alerts instead of showing them, once cameraTabMakesOneRecord installs it as the
    // presenter.
    ScriptedAlertPresenter m_alerts;

private slots:
    void toolsMenuAndLookupPane()
    {
        // A settings file of its own keeps this test's settings separate from the other test's.
        Settings::setFilePath(m_dir.filePath(QStringLiteral("menu.ini")));
        MainWindow window;
        // Built with the window; the checks below expect Scan Barcodes to appear in the Tools
        // menu.
        auto *command = new ScanBarcodesCommand(&window);
        QMenu *tools = window.menuNamed(QStringLiteral("toolsMenu"));
        QVERIFY(tools);
        QAction *scan = tools->findChild<QAction *>(QStringLiteral("scanBarcodesAction"));
        QVERIFY(scan && tools->actions().contains(scan));
        QCOMPARE(scan->text(), QStringLiteral("Scan &Barcodes..."));
        scan->trigger();
        QVERIFY(command->scannerWindow()->isVisible());
        // Opening the scanner shows the List tab and does not start capture.
        QCOMPARE(command->controller()->selectedTab(), TBXBarcodeScannerController::Tab::List);
        QVERIFY(!command->controller()->isCaptureRunning());
        command->scannerWindow()->close();

        PreferencesWindow *preferences = window.preferencesWindow();
        QVERIFY(qobject_cast<LookupSettingsPane *>(preferences->pane(PreferenceController::Pane::Lookup)));
        // Switching to the Lookup pane sets the window title to that pane's name.
        preferences->controller().changePreferenceView(PreferenceController::Pane::Lookup);
        QCOMPARE(preferences->windowTitle(), QStringLiteral("Lookup"));
        QVERIFY(qobject_cast<MiscSettingsPane *>(preferences->pane(PreferenceController::Pane::Misc)));
    }

    void cameraTabMakesOneRecord()
    {
        const QString photo = QStringLiteral(STASHLY_SHARED_DIR "/testdata/barcodes/zxing-ean13-1/4.webp");
        // Skips rather than fails when the picture or the recorded lookup reply is missing.
        if (!QFile::exists(photo) || LocalHttpServer::recorded("upcitemdb_found.json").isEmpty())
            QSKIP("the shared test data is not available");
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        TBXRunAlertPanel::setPresenter(&m_alerts);
        LocalHttpServer server;
        // The lookup request for the code in the picture is answered with the recorded reply.
        server.route("/prod/trial/lookup?upc=5449000039231", 200, LocalHttpServer::recorded("upcitemdb_found.json"));
        Settings::setValue(Settings::lookupProviders, QStringLiteral("upcitemdb"));
        // Points the upcitemdb provider at the local server.
        Settings::setValue(Settings::lookupBaseURLPrefix + QStringLiteral("upcitemdb"), server.base());

        QList<Event> made;
        bool onMainThread = true;
        // Records each new-record event and whether it ran on the test object's thread; a single
        // call from another thread makes onMainThread false for good.
        EventBus::instance().observe(this, Events::TBXNewRecordFromBarcode, [&](const Event &e) {
            onMainThread = onMainThread && QThread::currentThread() == thread();
            made << e;
        });

        TBXBarcodeScannerController controller;
        auto *source = new ImageSequenceSource;
        source->setImages({ QImageReader(photo).read() });
        // Held in front of the camera for about 2.5 seconds.
        source->setRepeat(64);
        source->setInterval(40);
        controller.setFrameSource(source);
        BarcodeScannerWindow window(&controller);
        window.openScanner();
        // This is the window width while the List tab is shown.
        QCOMPARE(window.width(), 275);

        // Index 1 is the camera tab: switching to it widens the window, raises the lighting alert
        // once and starts capture.
        window.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
        QCOMPARE(window.width(), 715);
        QCOMPARE(m_alerts.alerts().size(), 1);
        QVERIFY(m_alerts.alerts().first().title.startsWith(QLatin1String("Ensure you have good lighting.")));
        QCOMPARE(m_alerts.alerts().first().buttons,
                 QStringList({ QStringLiteral("OK"), QStringLiteral("More about USB barcode scanners") }));
        QVERIFY(controller.isCaptureRunning());

        QSignalSpy finished(source, &ImageSequenceSource::finished);
        // Waits up to 20 seconds for the sequence to run out.
        QVERIFY(finished.wait(20000));
        // The lookup may still be running after the last frame, so the test waits until the
        // controller is idle.
        QTRY_VERIFY(!controller.isBusy());
        // The frames after the lookup fall in its pause: one record.
        QCOMPARE(made.size(), 1);
        QVERIFY(onMainThread);
        QCOMPARE(made.first().userInfo.value("barcode").toString(), QStringLiteral("5449000039231"));
        QCOMPARE(made.first().userInfo.value("title").toString(),
                 QStringLiteral("Apple iPhone 6, Space Gray, 64 GB (T-Mobile)"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("detailLabel"))->text(),
                 QStringLiteral("Record created for: 5449000039231"));
        // At least three frames reached the pipeline.
        QVERIFY(controller.pipeline().framesTaken() >= 3);

        window.close();
        // Closing the window stops capture.
        QVERIFY(!controller.isCaptureRunning());
        // Unhooks the observer and the presenter so that neither outlives this test's local
        // variables.
        EventBus::instance().remove(this);
        TBXRunAlertPanel::setPresenter(nullptr);
    }
};

QTEST_MAIN(TestScannerWindow)
#include "tst_scannerwindow.moc"
