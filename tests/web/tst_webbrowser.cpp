/*
 * Drives WebBrowserController and DownloadPanelController end to end against pages, files and
 * broken transfers served by a local HTTP server, on top of a test library store. initTestCase
 * builds one set of controllers, routes and web groups that every later test shares. QtTest runs
 * the slots in declaration order, and later tests rely on state that earlier ones leave behind:
 * the "Shops" group is selected and tab 0 is loaded with the referral page. Alerts go to a
 * scripted presenter whose queued answers stand for the user's choices. Downloads are checked
 * through panel signals, panel rows and the files left on disk.
 */
#include "../navigation/NavigationTestSupport.h"
#include "LocalHttpServer.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/PropertyList.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "web/DownloadPanelController.h"
#include "web/PolicyDelegate.h"
#include "web/QuickAddController.h"
#include "web/WebBrowserController.h"
#include "web/WebPage.h"
#include "web/WebProfile.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineProfile>

using NavigationTestSupport::TestLibrary;

namespace {
// Upper bound in milliseconds for each QTRY wait on a page load, a download or a kept page; each
// wait ends as soon as its condition holds.
constexpr int kLoadMs = 30000;
}

// The browser against pages served from 127.0.0.1: which tabs load when, what
// they show, where downloads land and how pages are kept.
class TestWebBrowser : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    // Store, package folder and scratch directory that every controller below is built on. Members
    // are destroyed in reverse order of declaration, so this goes after the controllers.
    std::unique_ptr<TestLibrary> m_lib;
    // One routing policy handed to both the panel and the browser, so both send files to the same
    // inbox and downloads folder.
    std::unique_ptr<PolicyDelegate> m_policy;
    // Its model rows are transfers in progress; the tests show finished, failed and cancelled
    // transfers all leave it.
    std::unique_ptr<DownloadPanelController> m_panel;
    std::unique_ptr<WebBrowserController> m_browser;
    // Takes the place of the alert panel: it records each alert shown and answers with the queued
    // return codes in order.
    ScriptedAlertPresenter m_alerts;
    // Downloads folder inside the test directory; it is written to Settings::DownloadPath before
    // the policy and panel exist.
    QString m_downloads;

    // Each site list is name, address and an optional referral address as its third element. Each
    // site becomes a Website in the named web group, and then the store is saved. A failing
    // QVERIFY here returns only from this helper.
    void addGroup(const QString &name, const QList<QStringList> &sites)
    {
        ManagedObject *group = m_lib->webGroup(name);
        for (const QStringList &site : sites) {
            QVariantMap values { { QStringLiteral("websiteName"), site.at(0) },
                                 { QStringLiteral("websiteURL"), site.at(1) } };
            if (site.size() > 2)
                values.insert(QStringLiteral("websiteReferralURL"), site.at(2));
            group->mutableSetValueForKey(QStringLiteral("website"))
                .addObject(m_lib->insert(QStringLiteral("Website"), values));
        }
        QVERIFY(m_lib->context->save());
    }
    // Posts the same selection event the source list sends, so the browser builds or keeps its
    // tabs as it would for a real click. rowType defaults to a web group row.
    void select(const QString &rowName, const QString &rowType = QStringLiteral("WebGroup"))
    {
        EventBus::instance().post(Events::TBXSelectedSourceNameChanged, this,
                                  { { EventKeys::rowName, rowName }, { EventKeys::rowType, rowType } });
    }
    // A tab counts as loaded when it exists, has a web view, is no longer processing and its title
    // differs from the literal "Untitled". A tab that has not been shown yet fails the web-view
    // check.
    bool loaded(int tab) const
    {
        const TBXWebTabViewItemModel *t = m_browser->tab(tab);
        return t && t->wv && !t->isProcessing && t->title != QLatin1String("Untitled");
    }
    // Folder inside the library package where kept pages and inbox-bound downloads land.
    QString inbox() const { return QDir(m_lib->package).filePath(QStringLiteral("StashInbox")); }

private slots:
    void initTestCase()
    {
        // Set first so that any alert raised while the controllers are built goes to the script
        // and not to a real dialog.
        TBXRunAlertPanel::setPresenter(&m_alerts);
        m_lib = std::make_unique<TestLibrary>();
        m_downloads = m_lib->dir.filePath(QStringLiteral("Downloads"));
        // Must come before the policy and panel are constructed so that they route archives into
        // the test's folder.
        Settings::setValue(Settings::DownloadPath, m_downloads);
        m_policy = std::make_unique<PolicyDelegate>(m_lib->package);
        m_panel = std::make_unique<DownloadPanelController>(WebProfile::shared(), m_policy.get());
        m_browser = std::make_unique<WebBrowserController>(m_lib->context.get(), m_lib->package, WebProfile::shared(),
                                                           m_policy.get());
        // Each tester is parented to the model it checks, so it is deleted with that model. Any
        // break of the item-model rules shows up as a QtTest failure.
        new QAbstractItemModelTester(m_browser.get(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_browser.get());
        new QAbstractItemModelTester(m_panel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_panel.get());

        // /a holds a link to the archive route used by archiveLinkLandsInDownloads.
        m_server.page(QStringLiteral("/a"), QStringLiteral("Alpha Shop"),
                      QStringLiteral("<a id=zip href=\"/files/driver.zip\">driver</a>"));
        m_server.page(QStringLiteral("/a-ref"), QStringLiteral("Alpha via referral"),
                      QStringLiteral("<img src=\"/logo.png\">"));
        // A 4×4 red image encoded as PNG into the reply body through a QBuffer, so the referral
        // page's image request gets real image bytes.
        LocalHttpServer::Reply logo;
        logo.contentType = "image/png";
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&logo.body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        m_server.route(QStringLiteral("/logo.png"), logo);
        // Served with an empty title, to give a page that has none.
        m_server.page(QStringLiteral("/b"), QString());
        m_server.page(QStringLiteral("/c"), QStringLiteral("Gamma"));
        LocalHttpServer::Reply zip;
        zip.contentType = "application/zip";
        zip.body = QByteArray(20000, 'z');
        m_server.route(QStringLiteral("/files/driver.zip"), zip);
        LocalHttpServer::Reply pdf;
        pdf.contentType = "application/pdf";
        // Content-Disposition names the file with a space, and the test expects that space to
        // survive into the inbox file name.
        pdf.body = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
        pdf.extraHeaders = "Content-Disposition: attachment; filename=\"Owner Manual.pdf\"\r\n";
        m_server.route(QStringLiteral("/get?id=7"), pdf);
        LocalHttpServer::Reply text;
        text.contentType = "text/plain";
        text.body = "notes";
        // Sent with no Content-Length and with a type on no download list;
        // unknownAttachmentAsksWhere shows that the panel asks where to save it.
        text.sendLength = false;
        text.extraHeaders = "Content-Disposition: attachment; filename=notes.txt\r\n";
        m_server.route(QStringLiteral("/notes"), text);
        LocalHttpServer::Reply cut;
        cut.contentType = "application/zip";
        cut.body = QByteArray(5000, 'c');
        // Announces 50000 bytes but sends only 5000, so the transfer ends short and must be
        // reported as failed.
        cut.declaredLength = 50000;
        m_server.route(QStringLiteral("/files/cut.zip"), cut);
        // A copy of the short reply with no length and the connection held open, so the transfer
        // never completes on its own and can only be cancelled.
        LocalHttpServer::Reply endless = cut;
        endless.declaredLength = -1;
        endless.sendLength = false;
        endless.keepOpen = true;
        m_server.route(QStringLiteral("/files/endless.zip"), endless);

        // Listed out of name order to show that the tabs come out sorted. Only Alpha gets a
        // referral address.
        addGroup(QStringLiteral("Shops"),
                 { { QStringLiteral("Gamma"), m_server.url(QStringLiteral("/c")).toString() },
                   { QStringLiteral("Alpha"), m_server.url(QStringLiteral("/a")).toString(),
                     m_server.url(QStringLiteral("/a-ref")).toString() },
                   { QStringLiteral("Beta"), m_server.url(QStringLiteral("/b")).toString() } });
        // A group whose only website has a script address.
        addGroup(QStringLiteral("Hostile"), { { QStringLiteral("Script"), QStringLiteral("javascript:alert(1)") } });
    }

    void cleanupTestCase()
    {
        // The controllers are destroyed while the scripted presenter is still installed, so any
        // alert raised during their teardown still reaches the script.
        m_browser.reset();
        m_panel.reset();
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    // Sorted by name; only the tab in front loads; the referral address wins;
    // a page without a title shows "Untitiled" and no address.
    void tabsLoadLazily()
    {
        // No group has been selected yet, so the browser's menu items are off.
        QVERIFY(!m_browser->areBrowserItemsEnabled());
        select(QStringLiteral("Shops"));
        QVERIFY(m_browser->areBrowserItemsEnabled());
        // Three tabs sorted by label, with the first one selected.
        QCOMPARE(m_browser->rowCount(), 3);
        QCOMPARE(m_browser->tab(0)->label, QStringLiteral("Alpha"));
        QCOMPARE(m_browser->tab(1)->label, QStringLiteral("Beta"));
        QCOMPARE(m_browser->tab(2)->label, QStringLiteral("Gamma"));
        QCOMPARE(m_browser->indexOfSelected(), 0);
        // Only the selected tab has a page object; the others get one when they are first shown.
        QVERIFY(m_browser->pageAt(0));
        QVERIFY(!m_browser->pageAt(1));
        QVERIFY(!m_browser->pageAt(2));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(0), kLoadMs);
        // The referral address is used in place of the stored one: the title and URL are those of
        // /a-ref, and /a is never requested.
        QCOMPARE(m_browser->tab(0)->title, QStringLiteral("Alpha via referral"));
        QCOMPARE(m_browser->tab(0)->url, m_server.url(QStringLiteral("/a-ref")).toString());
        QCOMPARE(m_server.requests(QStringLiteral("/a")), 0);
        QCOMPARE(m_server.requests(QStringLiteral("/b")), 0);
        QCOMPARE(m_server.requests(QStringLiteral("/c")), 0);

        // Moving to the next tab creates its page and loads /b; Gamma's /c is still not requested.
        m_browser->nextTab();
        QCOMPARE(m_browser->indexOfSelected(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(1), kLoadMs);
        // /b has an empty title, so the tab shows the controller's untitled title and no address.
        QCOMPARE(m_browser->tab(1)->title, WebBrowserController::untitledTitle);
        QCOMPARE(m_browser->tab(1)->url, QString());
        QCOMPARE(m_server.requests(QStringLiteral("/c")), 0);

        // Another kind of row keeps the tabs but switches the menu items off;
        // the same group again keeps them as they are.
        WebPage *first = m_browser->pageAt(0);
        select(QStringLiteral("Tools"), QStringLiteral("Category"));
        QVERIFY(!m_browser->areBrowserItemsEnabled());
        QCOMPARE(m_browser->rowCount(), 3);
        select(QStringLiteral("Shops"));
        QVERIFY(m_browser->areBrowserItemsEnabled());
        // The same page pointer means reselecting the group did not rebuild the tabs. The
        // selection also stays on Beta.
        QCOMPARE(m_browser->pageAt(0), first);
        QCOMPARE(m_browser->indexOfSelected(), 1);
    }

    void tabCommands()
    {
        select(QStringLiteral("Shops"));
        // Relies on Shops being selected with the three tabs left by tabsLoadLazily; before is
        // also the index the new tab takes.
        const int before = m_browser->rowCount();
        // The new tab is appended, selected and labelled with newTabLabel, and it opens an empty
        // address popover.
        m_browser->newTabButton();
        QCOMPARE(m_browser->rowCount(), before + 1);
        QCOMPARE(m_browser->indexOfSelected(), before);
        QCOMPARE(m_browser->tab(before)->label, WebBrowserController::newTabLabel);
        // Waited for with QTRY_VERIFY rather than checked at once.
        QTRY_VERIFY(m_browser->isAddressPopoverVisible());
        QCOMPARE(m_browser->addressText(), QString());

        // A script address is refused: the popover stays open and addressProblem holds the reason.
        m_browser->URLCommitted(QStringLiteral("javascript:alert(1)"));
        QVERIFY(m_browser->isAddressPopoverVisible());
        QVERIFY(!m_browser->addressProblem().isEmpty());
        // A web address closes the popover and loads in the new tab.
        m_browser->URLCommitted(m_server.url(QStringLiteral("/c")).toString());
        QVERIFY(!m_browser->isAddressPopoverVisible());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(before), kLoadMs);
        QCOMPARE(m_browser->tab(before)->title, QStringLiteral("Gamma"));

        m_browser->previousTab();
        QCOMPARE(m_browser->indexOfSelected(), before - 1);
        // Closing the selected last tab drops the row count back and moves the selection to the
        // tab before it.
        m_browser->selectTab(before);
        QVERIFY(m_browser->closeSelectedTab());
        QCOMPARE(m_browser->rowCount(), before);
        QCOMPARE(m_browser->indexOfSelected(), before - 1);
    }

    // A stored address that is no web address is never opened.
    void storedScriptNotOpened()
    {
        // Hostile holds a single website whose address is a script.
        select(QStringLiteral("Hostile"));
        QCOMPARE(m_browser->rowCount(), 1);
        // The tab still gets a page, but its pending URL is invalid, so nothing is loaded.
        QVERIFY(m_browser->pageAt(0));
        QVERIFY(!m_browser->tab(0)->pendingURL.isValid());
        QVERIFY(!m_browser->closeSelectedTab()); // the only tab stays
        // Back to Shops so that the download tests below find tab 0 loaded with the referral page.
        select(QStringLiteral("Shops"));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(0), kLoadMs);
    }

    // A link to an archive lands in DownloadPath under a new name when the
    // name is taken; the old file stays as it was.
    void archiveLinkLandsInDownloads()
    {
        // A driver.zip already in the folder forces the download onto the name "driver 2.zip".
        QDir().mkpath(m_downloads);
        QFile old(QDir(m_downloads).filePath(QStringLiteral("driver.zip")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("mine");
        old.close();
        // The first argument of downloadFinished is the path the file landed at.
        QSignalSpy finished(m_panel.get(), &DownloadPanelController::downloadFinished);
        m_browser->selectTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(0), kLoadMs);
        // Loading the archive address in the page starts a download instead of replacing the page.
        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/files/driver.zip")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kLoadMs);
        const QString landed = QDir(m_downloads).filePath(QStringLiteral("driver 2.zip"));
        QCOMPARE(finished.first().first().toString(), landed);
        QFile file(landed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // All 20000 bytes the server sent arrived.
        QCOMPARE(file.size(), 20000);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("mine"));
        QCOMPARE(m_panel->messageTitle(), QStringLiteral("File Download Complete"));
        QCOMPARE(m_panel->messageText(), QStringLiteral("driver 2.zip has been downloaded to your Downloads folder"));
        // The finished transfer has left the panel, and the empty panel is hidden.
        QCOMPARE(m_panel->rowCount(), 0);
        QVERIFY(!m_panel->isPanelVisible());
        QCOMPARE(m_browser->tab(0)->title, QStringLiteral("Alpha via referral")); // the page stayed
    }

    // A PDF the server sends as an attachment lands in the library's inbox.
    void attachedPdfLandsInInbox()
    {
        QSignalSpy finished(m_panel.get(), &DownloadPanelController::downloadFinished);
        // The route key includes the query, so only this exact address gets the attachment reply.
        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/get?id=7")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kLoadMs);
        // The name comes from Content-Disposition with its space kept, and the PDF goes to the
        // inbox rather than to Downloads.
        const QString landed = QDir(inbox()).filePath(QStringLiteral("Owner Manual.pdf"));
        QCOMPARE(finished.first().first().toString(), landed);
        QFile file(landed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF-1.4"));
    }

    // A transfer cut short is reported and leaves no partial file; a
    // cancelled one goes from the panel and leaves nothing either.
    void failedAndCancelledDownloads()
    {
        QSignalSpy failed(m_panel.get(), &DownloadPanelController::downloadFailed);
        // The short transfer raises downloadFailed, shows "Download Failed", leaves no cut.zip and
        // removes its row.
        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/files/cut.zip")));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kLoadMs);
        QCOMPARE(m_panel->messageTitle(), QStringLiteral("Download Failed"));
        QVERIFY(m_panel->messageText().startsWith(QLatin1String("Error: ")));
        QVERIFY(!QFile::exists(QDir(m_downloads).filePath(QStringLiteral("cut.zip"))));
        QCOMPARE(m_panel->rowCount(), 0);

        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/files/endless.zip")));
        // The endless transfer shows as one panel row while bytes keep arriving.
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->rowCount(), 1, kLoadMs);
        const DownloadObject *entry
            = m_panel->findDownloadWithURL(m_server.url(QStringLiteral("/files/endless.zip")).toString());
        QVERIFY(entry);
        QCOMPARE(entry->filename, QStringLiteral("endless.zip"));
        // Waits until some bytes have been counted before progress is read.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->entryAt(0)->currProgress > 0, kLoadMs);
        QVERIFY(m_panel->entryAt(0)->indeterminateProgress); // no length announced
        QCOMPARE(m_panel->entryAt(0)->dlSize, 10000);
        QVERIFY(m_panel->isPanelVisible());
        // Cancelling removes the row and hides the panel at once. The 300 ms wait lets pending
        // events run before the test checks that no file was left.
        m_panel->cancelDownload(0);
        QCOMPARE(m_panel->rowCount(), 0);
        QVERIFY(!m_panel->isPanelVisible());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(QDir(m_downloads).filePath(QStringLiteral("endless.zip"))));
        QVERIFY(!m_panel->findDownloadWithURL(m_server.url(QStringLiteral("/files/endless.zip")).toString()));
    }

    // A file of no known kind is asked for; cancelling the question cancels it.
    void unknownAttachmentAsksWhere()
    {
        QStringList asked;
        QString answer;
        // The chooser is given the suggested name and returns answer. While answer is empty the
        // save does not go ahead and no row is added.
        m_panel->setSavePathChooser([&](const QString &suggested) {
            asked << suggested;
            return answer;
        });
        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/notes")));
        // The suggested name is the Content-Disposition filename.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kLoadMs);
        QCOMPARE(asked.first(), QStringLiteral("notes.txt"));
        QCOMPARE(m_panel->rowCount(), 0);

        QSignalSpy finished(m_panel.get(), &DownloadPanelController::downloadFinished);
        // The same address again, now with a path chosen, is downloaded to that path.
        answer = m_lib->dir.filePath(QStringLiteral("kept-notes.txt"));
        m_browser->pageAt(0)->load(m_server.url(QStringLiteral("/notes")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kLoadMs);
        QVERIFY(QFile::exists(answer));
        // The chooser captures locals by reference, so it is cleared before they go out of scope.
        m_panel->setSavePathChooser({});
    }

    void keepPageInInbox()
    {
        m_browser->selectTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(0), kLoadMs);
        QSignalSpy kept(m_browser.get(), &WebBrowserController::pageKept);
        // Earlier tests may have recorded alerts; clearing them makes the single-alert count below
        // exact.
        m_alerts.clear();
        // OtherReturn answers the "Save Web Archive" question by writing the page into the inbox,
        // which is then reported through pageKept.
        m_alerts.queueAnswer(TBXRunAlertPanel::OtherReturn);
        m_browser->saveAsWebArchive();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Save Web Archive"));
        QTRY_COMPARE_WITH_TIMEOUT(kept.size(), 1, kLoadMs);
        const QString path = kept.first().first().toString();
        // The file is named after the page title, here the referral page's title.
        QCOMPARE(path, QDir(inbox()).filePath(QStringLiteral("Alpha via referral.webarchive")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The archive reads back as a property list whose main resource holds the page's bytes and
        // the address the page was loaded from.
        const std::optional<QVariant> plist = PropertyList::read(file.readAll());
        QVERIFY(plist);
        const QVariantMap main = plist->toMap().value(QStringLiteral("WebMainResource")).toMap();
        QVERIFY(main.value(QStringLiteral("WebResourceData")).toByteArray().contains("Alpha via referral"));
        QCOMPARE(main.value(QStringLiteral("WebResourceURL")).toString(),
                 m_server.url(QStringLiteral("/a-ref")).toString());

        // "Don't Save" keeps nothing.
        m_alerts.queueAnswer(TBXRunAlertPanel::AlternateReturn);
        m_browser->saveAsWebArchive();
        // No pageKept arrives within 200 ms, and the quick-add sheet stays closed.
        QTest::qWait(200);
        QCOMPARE(kept.size(), 1);
        QVERIFY(!m_browser->quickAdd().isSheetOpen());
    }

    void quickAddAsksForRecord()
    {
        // Two locations, the second one marked as default; the sheet must preselect that default,
        // Garage.
        m_lib->location(QStringLiteral("Home"));
        m_lib->insert(
            QStringLiteral("Location"),
            { { QStringLiteral("locationName"), QStringLiteral("Garage") }, { QStringLiteral("isDefault"), true } });
        QVERIFY(m_lib->context->save());
        QList<QVariantMap> asked;
        // The lambda captures asked by reference, so the observer is removed below before asked
        // leaves scope.
        EventBus::instance().observe(this, Events::TBXNewRecordFromWebArchive,
                                     [&asked](const Event &e) { asked << e.userInfo; });
        // DefaultReturn opens the quick-add sheet instead of keeping the page in the inbox.
        m_alerts.queueAnswer(TBXRunAlertPanel::DefaultReturn);
        m_browser->saveAsWebArchive();
        QuickAddController &sheet = m_browser->quickAdd();
        QVERIFY(sheet.isSheetOpen());
        QCOMPARE(sheet.location, QStringLiteral("Garage"));
        // The sheet's defaults: condition 5, quantity "1" and no category chosen.
        QCOMPARE(sheet.condition, 5);
        QCOMPARE(sheet.qty, QStringLiteral("1"));
        QCOMPARE(sheet.categoryIndex, -1);
        sheet.model = QStringLiteral("X-1");
        // Submitting closes the sheet and posts TBXNewRecordFromWebArchive with the fields and the
        // archive's path.
        sheet.makeNewRecordFromWebArchive();
        QVERIFY(!sheet.isSheetOpen());
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kLoadMs);
        EventBus::instance().remove(this);
        const QVariantMap info = asked.first();
        QCOMPARE(info.value(QStringLiteral("item")).toString(), QStringLiteral("New Online Purchase"));
        QCOMPARE(info.value(QStringLiteral("model")).toString(), QStringLiteral("X-1"));
        // With no category chosen the record is filed under "Unfiled", and the count below finds
        // exactly one such category in the store.
        QCOMPARE(info.value(QStringLiteral("category")).toString(), QStringLiteral("Unfiled"));
        QCOMPARE(info.value(QStringLiteral("vendor")).toString(), QString()); // 127.0.0.1 names no shop
        QCOMPARE(info.value(QStringLiteral("location")).toString(), QStringLiteral("Garage"));
        const QString path = info.value(EventKeys::filePath).toString();
        // The archive for a new record is written under the package's Temp folder, not into the
        // inbox.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_lib->package).filePath(QStringLiteral("Temp")));
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_lib->context->countForFetchRequest(
                     { QStringLiteral("Category"),
                       Predicate::fromFormat(QStringLiteral("%K == %@"),
                                             { QStringLiteral("categoryName"), QStringLiteral("Unfiled") }),
                       {},
                       0 }),
                 1);
    }

    void profileIsOurs()
    {
        // The shared profile keeps its data on disk under the generic data location, forces
        // persistent cookies, and ends a Mozilla-style user agent with the program's own token.
        QWebEngineProfile *profile = WebProfile::shared();
        QVERIFY(!profile->isOffTheRecord());
        QVERIFY(profile->persistentStoragePath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
        QVERIFY(profile->httpUserAgent().endsWith(QLatin1String(") Stashly")));
        QVERIFY(profile->httpUserAgent().startsWith(QLatin1String("Mozilla/5.0 (")));
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect when it is
    // set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A full GUI application object rather than the GUI-less test main, since the browser's pages
    // are created under it.
    QGuiApplication app(argc, argv);
    TestWebBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webbrowser.moc"
