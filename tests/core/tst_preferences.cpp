/*
 * Tests the preferences and troubleshooting controllers. Pane indexes map to a pane, window title
 * and toolbar identifier, and out-of-range indexes fall back to the first pane. Each format setter
 * stores its index and posts an event with the controller as sender, and first-run defaults depend
 * on the locale. A failed save alerts only after the current operation, and the troubleshooting
 * log is read, refreshed, cleared and has its level set. init points settings at a new numbered
 * file in one shared temporary folder, so no test sees values stored by an earlier one.
 */
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/SidebarFavorites.h"
#include "base/TBXRunAlertPanel.h"
#include "core/PreferenceController.h"
#include "core/TroubleshootingController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each data row too, so every row gets its own empty file: s1.ini, s2.ini and
    // so on.
    void init() { Settings::setFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_n))); }

    void paneTitles_data()
    {
        using Pane = PreferenceController::Pane;
        QTest::addColumn<int>("index");
        QTest::addColumn<Pane>("pane");
        QTest::addColumn<QString>("title");
        // The toolbar identifier is the pane's index as text.
        QTest::addColumn<QString>("identifier");
        QTest::newRow("0") << 0 << Pane::PaymentMethods << "Payment Methods"
                           << "0";
        QTest::newRow("1") << 1 << Pane::Insurance << "Insurance Settings"
                           << "1";
        QTest::newRow("2") << 2 << Pane::Locations << "Locations"
                           << "2";
        QTest::newRow("3") << 3 << Pane::Currencies << "Currencies"
                           << "3";
        QTest::newRow("4") << 4 << Pane::Websites << "Websites"
                           << "4";
        QTest::newRow("5") << 5 << Pane::Database << "Database Selection"
                           << "5";
        QTest::newRow("6") << 6 << Pane::Misc << "Misc Settings"
                           << "6";
        QTest::newRow("7") << 7 << Pane::Lookup << "Lookup"
                           << "7";
        // Indexes outside the pane range fall back to PaymentMethods and identifier "0".
        QTest::newRow("8 falls back") << 8 << Pane::PaymentMethods << "Payment Methods"
                                      << "0";
        QTest::newRow("-1 falls back") << -1 << Pane::PaymentMethods << "Payment Methods"
                                       << "0";
    }

    void paneTitles()
    {
        QFETCH(int, index);
        QFETCH(PreferenceController::Pane, pane);
        QFETCH(QString, title);
        QFETCH(QString, identifier);
        QCOMPARE(PreferenceController::paneFromIndex(index), pane);
        PreferenceController c;
        c.changePreferenceView(PreferenceController::paneFromIndex(index));
        QCOMPARE(c.currentPane(), pane);
        QCOMPARE(c.windowTitle(), title);
        QCOMPARE(c.selectedToolbarIdentifier(), identifier);
        // panes() is indexed only within range, since 8 and -1 have no entry.
        if (index >= 0 && index < PreferenceController::PaneCount)
            QCOMPARE(PreferenceController::panes().at(index), pane);
    }

    void startStoresMissingIndexes()
    {
        // Only the date index is preset. The start must keep it and store the missing decimal (0)
        // and colour scheme (1) defaults.
        Settings::setValue(Settings::dateFormatIndex, 2);
        PreferenceController c;
        c.startPreferencesWindow();
        QCOMPARE(c.selectedDateFormatIndex(), 2);
        QCOMPARE(Settings::value(Settings::decFormatIndex).toInt(), 0);
        QCOMPARE(Settings::value(Settings::colorSchemeIndex).toInt(), 1);
        QCOMPARE(c.currentPane(), PreferenceController::Pane::PaymentMethods);
    }

    void changesStoreAndPost_data()
    {
        // which picks the setter. Each one stores 2 under key and posts event.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("event");
        QTest::newRow("date") << 0 << Settings::dateFormatIndex << Events::TBXDateFormatUpdated;
        QTest::newRow("decimal") << 1 << Settings::decFormatIndex << Events::TBXDecimalFormatUpdated;
        QTest::newRow("colour") << 2 << Settings::colorSchemeIndex << Events::TBXColorSchemeUpdated;
    }

    void changesStoreAndPost()
    {
        QFETCH(int, which);
        QFETCH(QString, key);
        QFETCH(QString, event);
        PreferenceController c;
        const void *sender = nullptr;
        // The observer copies the event's sender into a local variable.
        EventBus::instance().observe(this, event, [&](const Event &e) { sender = e.object; });
        if (which == 0)
            c.changeDateFormatIndex(2);
        else if (which == 1)
            c.changeDecFormatIndex(2);
        else
            c.changeColorSchemeIndex(2);
        // Removed before the local variable goes out of scope, since the observer refers to it.
        EventBus::instance().remove(this);
        QCOMPARE(Settings::integer(key), 2);
        // The sender is the controller's own address.
        QCOMPARE(sender, static_cast<const void *>(&c));
    }

    void firstRunFormatsFollowDecimalSeparator_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("dec");
        QTest::addColumn<int>("date");
        // A "." decimal separator gives decimal index 0 and date index 1. German's "," gives 1 and
        // 0.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << 0 << 1;
        // British English writes day first but uses "." decimals: month first it is.
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << 0 << 1;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << 1 << 0;
    }

    void firstRunFormatsFollowDecimalSeparator()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, dec);
        QFETCH(int, date);
        SidebarFavorites::add(QStringLiteral("/home/me/Documents"));
        SidebarFavorites::add(QStringLiteral("/old/lib.stashlyd/StashInbox"));
        // Two inbox favourites. The first-run event removes only the first one.
        SidebarFavorites::add(QStringLiteral("/other/StashInbox"));
        PreferenceController c;
        c.setLocale(locale);
        // The checks follow directly, so the first-run handling is done by the time post returns.
        EventBus::instance().post(Events::TBXStashly2FirstRun);
        QCOMPARE(Settings::integer(Settings::decFormatIndex), dec);
        QCOMPARE(Settings::integer(Settings::dateFormatIndex), date);
        // Only the first inbox favourite goes.
        QCOMPARE(SidebarFavorites::paths(),
                 QStringList({ QStringLiteral("/home/me/Documents"), QStringLiteral("/other/StashInbox") }));
        // Favourites are kept in their own bookmarks file, which is removed so later tests start
        // without them.
        QFile::remove(SidebarFavorites::bookmarksPath());
    }

    void failedSaveAlertsLater()
    {
        ScriptedAlertPresenter alerts;
        TBXRunAlertPanel::setPresenter(&alerts);
        PreferenceController c;
        c.setSaver([](QString *error) {
            *error = QStringLiteral("disk full");
            return false;
        });
        QString error;
        // The save fails and its error is handed back at once.
        QVERIFY(!c.commitChanges(&error));
        QCOMPARE(error, QStringLiteral("disk full"));
        // The alert waits for the event loop. QTRY_COMPARE keeps the loop running until it
        // appears.
        QVERIFY(alerts.alerts().isEmpty()); // shown after the current operation
        QTRY_COMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QStringLiteral("Database Save Error"));
        QVERIFY(alerts.alerts().first().message.endsWith(QLatin1String("Error: disk full")));
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void troubleshootingReadsClearsAndSetsLevel()
    {
        TroubleshootingController t;
        // The log's folder may not exist yet.
        QDir().mkpath(QFileInfo(t.logPath()).absolutePath());
        QFile log(t.logPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("line one\n");
        log.close();
        QVERIFY(!t.isOpen());
        t.openWindow();
        QVERIFY(t.isOpen());
        QCOMPARE(t.logText(), QStringLiteral("line one\n"));
        // Appended after the window opened, so only the timed refresh can pick it up.
        QVERIFY(log.open(QIODevice::Append));
        log.write("line two\n");
        log.close();
        QSignalSpy changed(&t, &TroubleshootingController::logTextChanged);
        // 2500 ms leaves room over the refresh interval.
        QVERIFY(changed.wait(2500)); // the one-second refresh
        QVERIFY(t.copyLog().endsWith(QLatin1String("line two\n")));
        QVERIFY(t.clearLog());
        // Clearing empties the file on disk as well as the text shown.
        QCOMPARE(QFileInfo(t.logPath()).size(), 0);
        QCOMPARE(t.logText(), QString());
        // Popup entry 2 is stored as log level 2.
        t.logLevelPopupClicked(2);
        QCOMPARE(Settings::integer(Settings::logLevel), 2);
        t.closeTSWindow();
        QVERIFY(!t.isOpen());
        QFile::remove(t.logPath());
        t.updateLogData(); // a missing log shows as empty text
        QCOMPARE(t.logText(), QString());
    }

private:
    // One folder for all tests. The counter keeps settings files apart.
    QTemporaryDir m_dir;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
