/*
 * Tests how FileViewerController decides how to show a file from its content and name, and how it
 * reports files that are damaged or gone from disk. Also tests WebSearchController's search
 * addresses, its window state, and saving a PDF found on the web into the selected record. Alerts
 * go to a ScriptedAlertPresenter set in init, so the tests read each alert's title, message and
 * buttons instead of showing it. cleanup removes the presenter before the library is dropped.
 * Record selection reaches the controllers through events on the EventBus.
 */
#include "NavigationTestSupport.h"

#include "base/Events.h"
#include "base/PropertyList.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/TBXRunAlertPanel.h"
#include "navigation/FileController.h"
#include "navigation/FileViewerController.h"
#include "navigation/SelectedAssets.h"
#include "navigation/WebSearchController.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace NavigationTestSupport;

// The file viewer's choice of what to show, damaged and vanished files, saved
// web pages, and the web search for manuals and photos.
class TestFileViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    // Collects every alert raised through TBXRunAlertPanel while it is the presenter; it is
    // cleared in init so counts start at zero in each test.
    ScriptedAlertPresenter m_alerts;

    // Writes data at an absolute path, making its folders first; any failure ends the run.
    QString write(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Builds a saved web page as a property list whose main resource holds the page bytes, type,
    // encoding and address. showsByKind expects the bytes and address back from webPage().
    static QByteArray webArchive(const QByteArray &html)
    {
        QVariantMap main { { "WebResourceData", html },
                           { "WebResourceMIMEType", "text/html" },
                           { "WebResourceTextEncodingName", "UTF-8" },
                           { "WebResourceURL", "https://shop.example/item" } };
        return PropertyList::toXml(QVariantMap { { "WebMainResource", main } });
    }

private slots:
    void init()
    {
        m_lib = std::make_unique<TestLibrary>();
        m_alerts.clear();
        TBXRunAlertPanel::setPresenter(&m_alerts);
    }
    void cleanup()
    {
        TBXRunAlertPanel::setPresenter(nullptr);
        m_lib.reset();
    }

    // Each row gives a file name, its bytes, the expected kind, and whether pages can be added. A
    // cut-short JPEG header and a PDF with no body are damaged, and so is a web archive without a
    // readable main resource. An mp3 is audio by name alone and plain text is other. Only the
    // picture row takes pages.
    void showsByKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pages");
        using Kind = FileViewerController::Kind;
        QByteArray png;
        {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        QTest::newRow("picture") << "photo.png" << png << int(Kind::Image) << true;
        QTest::newRow("damaged picture") << "photo.jpg" << QByteArray("\xff\xd8\xff\xe0 broken", 12)
                                         << int(Kind::Damaged) << false;
        QTest::newRow("damaged PDF") << "manual.pdf" << QByteArray("%PDF-1.4\n%%EOF") << int(Kind::Damaged) << false;
        QTest::newRow("web archive") << "page.webarchive" << webArchive("<p>Lamp</p>") << int(Kind::WebArchive)
                                     << false;
        QTest::newRow("not a web archive")
            << "page.webarchive" << QByteArray("bplist00garbage") << int(Kind::Damaged) << false;
        QTest::newRow("archive without page")
            << "page.webarchive" << PropertyList::toXml(QVariantMap { { "WebMainResource", QVariantMap {} } })
            << int(Kind::Damaged) << false;
        QTest::newRow("other") << "notes.txt" << QByteArray("hello") << int(Kind::Other) << false;
        QTest::newRow("audio by name") << "song.mp3" << QByteArray("ID3") << int(Kind::Audio) << false;
    }
    void showsByKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(int, kind);
        QFETCH(bool, pages);
        FileViewerController viewer(m_lib->context.get());
        const QString path = write(m_lib->dir.filePath(name), data);
        // In these rows openFileAtPath fails just when the file is damaged, and then the message
        // names the file.
        QCOMPARE(viewer.openFileAtPath(path), kind != int(FileViewerController::Kind::Damaged));
        QCOMPARE(int(viewer.kind()), kind);
        QCOMPARE(viewer.canAddPages(), pages);
        if (viewer.kind() == FileViewerController::Kind::Damaged)
            QVERIFY(viewer.message().contains(name));
        if (viewer.kind() == FileViewerController::Kind::WebArchive) {
            QCOMPARE(viewer.webPage().data, QByteArray("<p>Lamp</p>"));
            QCOMPARE(viewer.webPage().url, QUrl("https://shop.example/item"));
        }
    }

    void openFileFollowsSelectionAndReportsVanishedFiles()
    {
        Record *record = Record::from(m_lib->record({ { "item", "Lamp" } }));
        const QDir folder(FileController::recordFolder(record));
        QDir().mkpath(folder.path());
        FileController files(m_lib->context.get());
        FileViewerController viewer(m_lib->context.get());
        // The viewer follows the record selection through this event, so pathToRecordFolder names
        // the record's folder.
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, SelectedAssets::toVariant({ record }) } });
        const QString source = write(m_lib->dir.filePath("in/receipt.txt"), "paid");
        QVERIFY(files.addFiles({ { EventKeys::filePathArray, QStringList { source } }, { EventKeys::source, "web" } }));
        QCOMPARE(viewer.pathToRecordFolder(), folder.path());
        // Selecting row 0 in the file controller lets openFile find the file with no path given.
        files.setSelectedFileRows({ 0 });
        QVERIFY(viewer.openFile());
        QCOMPARE(viewer.path(), folder.filePath("receipt.txt"));

        QVERIFY(QFile::remove(folder.filePath("receipt.txt")));
        // Once the file is removed, openFile fails, the viewer shows nothing, and one alert names
        // the file with a single OK button.
        QVERIFY(!viewer.openFile());
        QCOMPARE(viewer.kind(), FileViewerController::Kind::None);
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("File Open Error"));
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("The file 'receipt.txt' cannot be found."));
        QCOMPARE(m_alerts.alerts().first().buttons, QStringList { "OK" });
    }

    void inboxFilesTakeNoPages()
    {
        Record *record = Record::from(m_lib->record({}));
        FileViewerController viewer(m_lib->context.get());
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, SelectedAssets::toVariant({ record }) } });
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString inbox = m_lib->package + "/StashInbox";
        QDir().mkpath(inbox);
        QVERIFY(image.save(inbox + "/scan.png"));
        // An image in the package's StashInbox opens, but pages cannot be added to it, while the
        // picture row in showsByKind can take pages.
        QVERIFY(viewer.openFileAtPath(inbox + "/scan.png"));
        QVERIFY(!viewer.canAddPages());
    }

    // Option 3 searches maker and model, option 6 adds the item, and an unknown option falls back
    // to maker and model. Empty fields are left out, so "nothing" gives an empty query. Values are
    // joined by %20 and percent-encoded as UTF-8, so & becomes %26 and ü becomes %C3%BC. A manual
    // search appends +manual+filetype:pdf and a photo search &tbm=isch.
    void searchAddresses_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("address");
        const QVariantMap full { { "manufacturer", "Acme & Sons" }, { "model", "X-1" }, { "item", "Kettle" } };
        QTest::newRow("manual, maker and model")
            << full << 3 << true << "https://engine.test/m/search?q=Acme%20%26%20Sons%20X-1+manual+filetype:pdf";
        QTest::newRow("photo, everything")
            << full << 6 << false << "https://engine.test/m/search?q=Acme%20%26%20Sons%20X-1%20Kettle&tbm=isch";
        QTest::newRow("unknown option is maker and model")
            << full << 42 << false << "https://engine.test/m/search?q=Acme%20%26%20Sons%20X-1&tbm=isch";
        QTest::newRow("model alone") << QVariantMap { { "model", "X-1" } } << 3 << true
                                     << "https://engine.test/m/search?q=X-1+manual+filetype:pdf";
        QTest::newRow("nothing") << QVariantMap {} << 0 << true
                                 << "https://engine.test/m/search?q=+manual+filetype:pdf";
        QTest::newRow("UTF-8") << QVariantMap { { "item", QString::fromUtf8("Tür") } } << 2 << false
                               << "https://engine.test/m/search?q=T%C3%BCr&tbm=isch";
    }
    void searchAddresses()
    {
        QFETCH(QVariantMap, values);
        QFETCH(int, option);
        QFETCH(bool, manual);
        QFETCH(QString, address);
        const Record *record = Record::from(m_lib->record(values));
        const QUrl url = WebSearchController::searchAddress(
            record, option, manual ? WebSearchController::Kind::Manual : WebSearchController::Kind::Photo,
            "https://engine.test");
        // Compared as encoded text, so the exact escaping counts.
        QCOMPARE(QString::fromUtf8(url.toEncoded()), address);
    }

    void searchWindowState()
    {
        const Record *record = Record::from(m_lib->record({ { "model", "X-1" } }));
        WebSearchController search;
        // With no record there is no address.
        QVERIFY(search.findManual(nullptr).isEmpty());
        QVERIFY(search.findManual(record).toString().contains("manual"));
        // While a manual search is current, the save button shows for a .pdf address in any letter
        // case and not for other pages.
        QVERIFY(search.saveButtonVisible(QUrl("https://maker.test/docs/x1.PDF")));
        QVERIFY(!search.saveButtonVisible(QUrl("https://maker.test/docs/x1.html")));
        // Another option repeats the manual search.
        QVERIFY(search.setOption(1, record).toString().contains("manual"));
        QVERIFY(search.findPhoto(record).toString().contains("tbm=isch"));
        // After a photo search the button is hidden even for a PDF.
        QVERIFY(!search.saveButtonVisible(QUrl("https://maker.test/docs/x1.pdf")));
        search.findManual(record);
        search.windowClosed();
        // Closing the window hides it too, although the last search was for a manual.
        QVERIFY(!search.saveButtonVisible(QUrl("https://maker.test/docs/x1.pdf")));
    }

    void savePdfFromTheWeb()
    {
        Record *record = Record::from(m_lib->record({ { "model", "X-1" } }));
        QDir().mkpath(FileController::recordFolder(record));
        FileController files(m_lib->context.get());
        files.setSelectedRecords({ record });
        // A local server answers with a PDF once, then with a 404.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int served = 0;
        // Each request gets one answer and the connection is closed. The first request across all
        // connections gets a short PDF with 200, and every later one gets a 404.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&served, socket] {
                socket->readAll();
                const QByteArray body = "%PDF-1.4 manual";
                socket->write(served++ == 0 ? "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body
                                            : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                                         "Connection: close\r\n\r\n"));
                socket->disconnectFromHost();
            });
        });
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        WebSearchController search;
        QSignalSpy finished(&search, &WebSearchController::saveFinished);
        // The %20 in the address becomes a space in the stored name "x1 manual.pdf".
        search.saveFromWeb(QUrl(base + "/docs/x1%20manual.pdf"), m_lib->package);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(valuesOf(files.files(), "fileName"), QStringList { "x1 manual.pdf" });
        // The package's Temp folder is left with no files after a save.
        QCOMPARE(QDir(m_lib->package + "/Temp").entryList(QDir::Files), QStringList {});

        // A 404 reports false, raises a PDF Save Failure alert, and leaves the record with its one
        // file.
        search.saveFromWeb(QUrl(base + "/docs/gone.pdf"), m_lib->package);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toBool(), false);
        // QTRY_COMPARE retries until the alert count reaches one or it times out.
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("PDF Save Failure"));
        QCOMPARE(files.files().size(), 1);
    }
};

QTEST_MAIN(TestFileViewer)
#include "tst_fileviewer.moc"
