// The scanner controller without a window: the code list with its report,
// the record editor's typed code, cancelling, and the Lookup pane's settings.

#include "LocalHttpServer.h"

#include "barcode/scanner/LookupPreferences.h"
#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestScannerController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedAlertPresenter m_alerts;
    QList<Event> m_events;
    std::unique_ptr<LocalHttpServer> m_server;
    int m_n = 0;

    QList<Event> eventsNamed(const QString &name) const
    {
        QList<Event> found;
        for (const Event &e : m_events)
            if (e.name == name)
                found << e;
        return found;
    }

private slots:
    void initTestCase()
    {
        if (LocalHttpServer::recorded("upcitemdb_found.json").isEmpty())
            QSKIP("the recorded lookup answers are not available");
        TBXRunAlertPanel::setPresenter(&m_alerts);
        for (const QString &name : { Events::TBXNewRecordFromBarcode, Events::TBXPopulateRecordWithBarcodeLookupData })
            EventBus::instance().observe(this, name, [this](const Event &e) {
                QCOMPARE(QThread::currentThread(), thread());
                m_events << e;
            });
    }

    void cleanupTestCase()
    {
        EventBus::instance().remove(this);
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_n)));
        m_server = std::make_unique<LocalHttpServer>();
        m_server->route("/prod/trial/lookup?upc=0885909950805", 200, LocalHttpServer::recorded("upcitemdb_found.json"));
        m_server->route("/prod/trial/lookup", 200, LocalHttpServer::recorded("upcitemdb_notfound.json"));
        m_server->route("/api/v2/product/3017620422003.json", 200, LocalHttpServer::recorded("off_found.json"));
        Settings::setValue(Settings::lookupProviders, QStringLiteral("upcitemdb,openfoodfacts"));
        for (const QString &name : { QStringLiteral("upcitemdb"), QStringLiteral("openfoodfacts") })
            Settings::setValue(Settings::lookupBaseURLPrefix + name, m_server->base());
        m_alerts.clear();
        m_events.clear();
    }

    void codeListMakesRecordsAndReports()
    {
        TBXBarcodeScannerController controller;
        controller.setListText(QStringLiteral("0885909950805, 3017620422003, 4006381333932, nonsense, "));
        controller.addNewRecordsFromUPCText();
        QVERIFY(controller.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!m_alerts.alerts().isEmpty(), 20000);
        QVERIFY(!controller.isBusy());
        const QList<Event> made = eventsNamed(Events::TBXNewRecordFromBarcode);
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(0).userInfo.value("title").toString(),
                 QStringLiteral("Apple iPhone 6, Space Gray, 64 GB (T-Mobile)"));
        QCOMPARE(made.at(0).userInfo.value("provider").toString(), QStringLiteral("upcitemdb"));
        QCOMPARE(made.at(1).userInfo.value("title").toString(), QStringLiteral("Nutella"));
        QCOMPARE(made.at(1).userInfo.value("barcode").toString(), QStringLiteral("3017620422003"));
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("New record report"));
        QCOMPARE(
            m_alerts.alerts().first().message,
            QStringLiteral("2 new records were created.\n1 barcodes were invalid.\nThe following barcodes failed to "
                           "be looked up on Amazon: 4006381333932\nThe check digit of 4006381333932 is wrong: it "
                           "should be 1."));
        // The failed code stays to be tried again.
        QCOMPARE(controller.listText(), QStringLiteral("4006381333932"));
    }

    void aWordFirstIsRefused()
    {
        TBXBarcodeScannerController controller;
        controller.setListText(QStringLiteral("hello 0885909950805"));
        controller.addNewRecordsFromUPCText();
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Barcode is invalid"));
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("'hello' is not a barcode."));
        QVERIFY(!controller.isBusy());
        QVERIFY(m_server->requests.isEmpty());
    }

    void typedCodeFillsTheRecord()
    {
        TBXBarcodeScannerController controller;
        controller.userLookupManuallyEnteredBarcode(QStringLiteral("0885909950"));
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Barcode Lookup Failed"));
        QCOMPARE(m_alerts.alerts().first().message,
                 QStringLiteral("The barcode you entered was not valid. Lookup Failed"));

        // Posted whatever the lookup found: here, only the code.
        controller.userLookupManuallyEnteredBarcode(QStringLiteral("4006381333931"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isBusy(), 20000);
        QCOMPARE(eventsNamed(Events::TBXPopulateRecordWithBarcodeLookupData).size(), 1);
        QCOMPARE(m_events.last().userInfo, QVariantMap({ { "barcode", "4006381333931" } }));
        QCOMPARE(controller.picture(), TBXBarcodeScannerController::Picture::Failed);

        controller.userLookupManuallyEnteredBarcode(QStringLiteral("0885909950805"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isBusy(), 20000);
        QCOMPARE(m_events.last().userInfo.value("brand").toString(), QStringLiteral("Apple"));
        QCOMPARE(eventsNamed(Events::TBXNewRecordFromBarcode).size(), 0);
    }

    void cancelKeepsWhatWasNotAsked()
    {
        TBXBarcodeScannerController controller;
        std::atomic_int asked = 0;
        // A lookup that only ends when it is cancelled.
        controller.setLookup([&asked](const QString &code, const CancelFlag &cancel) {
            ++asked;
            while (!cancel->load())
                QThread::msleep(5);
            return LookupCascade::Result { LookupCascade::Result::Status::Cancelled, { { "barcode", code } }, {}, {} };
        });
        controller.setListText(QStringLiteral("0885909950805\n3017620422003\n036000291452"));
        controller.addNewRecordsFromUPCText();
        QTRY_COMPARE(asked.load(), 1);
        QVERIFY(controller.isBusy());
        controller.cancelLookup();
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(asked.load(), 1);
        QCOMPARE(m_alerts.alerts().first().message,
                 QStringLiteral("0 new records were created.\n0 barcodes were invalid."));
        QCOMPARE(controller.listText(), QStringLiteral("0885909950805, 3017620422003, 036000291452"));
        QVERIFY(m_events.isEmpty());
    }

    void lookupPreferences()
    {
        Settings::setValue(Settings::lookupProviders, QStringLiteral("openlibrary, nonsense ,upcitemdb"));
        LookupPreferences p = LookupPreferences::load();
        QStringList order;
        for (const auto &s : p.services)
            order << s.name + (s.enabled ? "+" : "-");
        QCOMPARE(order, QStringList({ "openlibrary+", "upcitemdb+", "catalogue-", "openfoodfacts-" }));
        p.move(1, -1);
        p.move(0, -1); // the top stays the top
        p.services[3].enabled = true;
        p.locale = QStringLiteral("jp");
        QVERIFY(p.save());
        QCOMPARE(Settings::text(Settings::lookupProviders), QStringLiteral("upcitemdb,openlibrary,openfoodfacts"));
        QCOMPARE(Settings::text(Settings::catalogueLocale), QStringLiteral("JP"));
    }
};

QTEST_GUILESS_MAIN(TestScannerController)
#include "tst_scannercontroller.moc"
