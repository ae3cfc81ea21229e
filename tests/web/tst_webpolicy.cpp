/*
 * Checks the browser rules that run without a page engine. These are PolicyDelegate's routing of
 * addresses and responses, SafeFileName's names and QuickAddController::vendorFromHost. They also
 * include WebArchive's written form and MhtmlReader's parsing. Downloads the policy starts itself
 * are seen as TBXMediaDownloadStarted events collected in m_started, which is cleared before each
 * test. The package path and the downloads folder sit side by side in one temporary directory, and
 * the downloads folder is set once through Settings. Table-driven tests take their rows from the
 * matching _data slot.
 */
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/PropertyList.h"
#include "base/Settings.h"
#include "web/MhtmlReader.h"
#include "web/PolicyDelegate.h"
#include "web/QuickAddController.h"
#include "web/SafeFileName.h"
#include "web/WebArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The rules of the browser that need no page engine: where downloads go, the
// names files get, the vendor of a kept page, and the archive's layout.
class TestWebPolicy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Package path in the temporary directory; the inbox lies inside it.
    QString m_package;
    // Downloads folder beside the package, under the same temporary directory.
    QString m_downloads;
    // The userInfo of each download-started event, in the order they were posted.
    QList<QVariantMap> m_started;

private slots:
    void initTestCase()
    {
        m_package = m_dir.filePath(QStringLiteral("Lib.stashlyd"));
        m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
        Settings::setValue(Settings::DownloadPath, m_downloads);
        // Registered once; collects every download the policy starts on its own.
        EventBus::instance().observe(this, Events::TBXMediaDownloadStarted,
                                     [this](const Event &e) { m_started << e.userInfo; });
    }
    void init() { m_started.clear(); }

    void downloadRequestedURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("expected"); // "" nothing; else folder/name

        // Document kinds go to the inbox. The extension is matched without regard to case, and the
        // name is kept as given.
        QTest::newRow("pdf to inbox") << "http://shop.example/r/receipt.pdf"
                                      << ""
                                      << "StashInbox/receipt.pdf";
        QTest::newRow("PDF in capitals") << "http://shop.example/R.PDF"
                                         << ""
                                         << "StashInbox/R.PDF";
        QTest::newRow("mixed case") << "http://shop.example/manual.Docx"
                                    << ""
                                    << "StashInbox/manual.Docx";
        // When a filename is given, it decides the kind instead of the address.
        QTest::newRow("doc") << "http://x.example/a"
                             << "letter.doc"
                             << "StashInbox/letter.doc";
        // Archives and disk images go to the downloads folder.
        QTest::newRow("zip to downloads") << "http://x.example/driver.zip"
                                          << ""
                                          << "Downloads/driver.zip";
        QTest::newRow("DMG") << "http://x.example/App.DMG"
                             << ""
                             << "Downloads/App.DMG";
        QTest::newRow("7z") << "http://x.example/a"
                            << "pack.7z"
                            << "Downloads/pack.7z";
        QTest::newRow("torrent") << "http://x.example/t"
                                 << "f.torrent"
                                 << "Downloads/f.torrent";
        // The quotes around a given name are stripped.
        QTest::newRow("quoted name") << "http://x.example/get?id=3"
                                     << "\"Manual V2.pdf\""
                                     << "StashInbox/Manual V2.pdf";
        // Pages, addresses with no extension, extensions on neither list and empty names start no
        // download.
        QTest::newRow("html shown") << "http://x.example/index.html"
                                    << ""
                                    << "";
        QTest::newRow("no extension") << "http://x.example/shop"
                                      << ""
                                      << "";
        QTest::newRow("unknown list") << "http://x.example/a.exe"
                                      << ""
                                      << "";
        QTest::newRow("empty name, empty path") << "http://x.example/"
                                                << ""
                                                << "";
        // Path parts and leading dots are dropped, so ../../.bashrc.pdf becomes bashrc.pdf, which
        // is still routed by its .pdf.
        QTest::newRow("traversal in name") << "http://x.example/a"
                                           << "../../.bashrc.pdf"
                                           << "StashInbox/bashrc.pdf";
        // A quoted name that holds separators keeps only its last component.
        QTest::newRow("separator in quoted name") << "http://x.example/a"
                                                  << "\"a/b/../c.zip\""
                                                  << "Downloads/c.zip";
        QTest::newRow("leading dot") << "http://x.example/.hidden.zip"
                                     << ""
                                     << "Downloads/hidden.zip";
    }

    void downloadRequestedURL()
    {
        QFETCH(QString, url);
        QFETCH(QString, filename);
        QFETCH(QString, expected);
        PolicyDelegate policy(m_package);
        // Returns true only when it started a download; exactly one event is expected in that case
        // and none otherwise.
        const bool started = policy.downloadRequestedURL(QUrl(url), filename);
        QCOMPARE(started, !expected.isEmpty());
        QCOMPARE(m_started.size(), started ? 1 : 0);
        if (!started)
            return;
        // expected is relative to the folder that holds its first part: the package for
        // StashInbox, and the temporary directory for Downloads, which lies inside it.
        const QString folder = expected.startsWith(QLatin1String("StashInbox")) ? m_package : m_dir.path();
        QCOMPARE(m_started.first().value(EventKeys::filePath).toString(), QDir(folder).filePath(expected));
        // The event carries the address in fully encoded form.
        QCOMPARE(m_started.first().value(EventKeys::reqURL).toString(), QUrl(url).toString(QUrl::FullyEncoded));
        // handleDownload holds the string "NO".
        QCOMPARE(m_started.first().value(EventKeys::handleDownload).toString(), QStringLiteral("NO"));
    }

    void decidePolicyForMIMEType_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("canShow");
        // The decision is stored as an int for the QTest column.
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("started"); // name of the started download, "" none
        using D = PolicyDelegate::Decision;

        // A page the engine can show is used as is.
        QTest::newRow("page shown") << "http://s.example/"
                                    << "text/html"
                                    << "" << true << int(D::Use) << "";
        // An attachment of a listed kind: the policy starts the download itself and answers
        // Ignore. The name comes from the header, quotes stripped and capitals kept.
        QTest::newRow("quoted attachment")
            << "http://s.example/get"
            << "application/pdf"
            << "attachment; filename=\"Invoice 7.PDF\"" << false << int(D::Ignore) << "Invoice 7.PDF";
        QTest::newRow("unquoted attachment")
            << "http://s.example/get"
            << "application/zip"
            << "attachment; filename=driver.zip" << false << int(D::Ignore) << "driver.zip";
        // An attachment of no listed kind is left to the engine as Download, and the policy starts
        // nothing.
        QTest::newRow("attachment of no list")
            << "http://s.example/get"
            << "text/plain"
            << "attachment; filename=\"notes.txt\"" << true << int(D::Download) << "";
        // With no disposition, a generic type is routed by the extension in the address.
        QTest::newRow("octet stream by address") << "http://s.example/files/fw.gz"
                                                 << "application/octet-stream"
                                                 << "" << false << int(D::Ignore) << "fw.gz";
        // When the engine cannot show the PDF, it is downloaded even though it is marked inline.
        QTest::newRow("inline pdf not shown") << "http://s.example/m"
                                              << "application/pdf"
                                              << "inline; filename=\"m.pdf\"" << false << int(D::Ignore) << "m.pdf";
        // A script attachment the engine can show is used, and no download starts.
        QTest::newRow("user script is no attachment")
            << "http://s.example/a.user.js"
            << "text/javascript"
            << "attachment; filename=\"a.user.js\"" << true << int(D::Use) << "";
    }

    void decidePolicyForMIMEType()
    {
        QFETCH(QString, url);
        QFETCH(QString, contentType);
        QFETCH(QString, disposition);
        QFETCH(bool, canShow);
        QFETCH(int, decision);
        QFETCH(QString, started);
        PolicyDelegate policy(m_package);
        // Header names are keyed in lower case.
        PolicyDelegate::Response response;
        response.url = QUrl(url);
        response.canShowMIMEType = canShow;
        response.headers.insert(QStringLiteral("content-type"), contentType);
        if (!disposition.isEmpty())
            response.headers.insert(QStringLiteral("content-disposition"), disposition);
        QCOMPARE(int(policy.decidePolicyForMIMEType(response)), decision);
        QCOMPARE(m_started.size(), started.isEmpty() ? 0 : 1);
        if (!started.isEmpty())
            QCOMPARE(QFileInfo(m_started.first().value(EventKeys::filePath).toString()).fileName(), started);
    }

    void navigation()
    {
        PolicyDelegate policy(m_package);
        // A navigation to a PDF address starts its download and is ignored; an HTML address is
        // used and starts nothing, so exactly one event is seen in all.
        QCOMPARE(policy.decidePolicyForNavigation(QUrl(QStringLiteral("http://s.example/a/manual.pdf"))),
                 PolicyDelegate::Decision::Ignore);
        QCOMPARE(policy.decidePolicyForNavigation(QUrl(QStringLiteral("http://s.example/a/manual.html"))),
                 PolicyDelegate::Decision::Use);
        QCOMPARE(m_started.size(), 1);
    }

    void safeNames_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Title names keep punctuation and non-ASCII characters.
        QTest::newRow("title kept") << true << "Receipt #42 – Shop"
                                    << "Receipt #42 – Shop";
        // Empty or blank titles both become "Untitled".
        QTest::newRow("title empty") << true << ""
                                     << "Untitled";
        QTest::newRow("title blanks") << true << "  \t "
                                      << "Untitled";
        // Both slash and backslash become dashes.
        QTest::newRow("title separators") << true << "a/b\\c"
                                          << "a-b-c";
        // Separators become dashes, giving ..-..-etc-passwd, and the leading dots then go, leaving
        // -..-etc-passwd.
        QTest::newRow("title traversal") << true << "../../etc/passwd"
                                         << "-..-etc-passwd";
        // Each control character becomes a dash: the line break and the \x01 give "line-break-".
        QTest::newRow("title controls") << true << "line\nbreak\x01"
                                        << "line-break-";
        QTest::newRow("title hidden") << true << ".profile"
                                      << "profile";
        // A 300-character title is cut to 120 characters.
        QTest::newRow("title long") << true << QString(300, u'x') << QString(120, u'x');
        QTest::newRow("download plain") << false << "manual.pdf"
                                        << "manual.pdf";
        // Download names keep only their last path component, whether separated by slashes or
        // backslashes.
        QTest::newRow("download path") << false << "/etc/cron.d/evil.zip"
                                       << "evil.zip";
        QTest::newRow("download backslashes") << false << "..\\..\\win.ini.zip"
                                              << "win.ini.zip";
        // Runs of dots collapse to a single dot.
        QTest::newRow("download dots") << false << "a..b...pdf"
                                       << "a.b.pdf";
        QTest::newRow("download leading dot") << false << ".bashrc"
                                              << "bashrc";
        // A name with nothing left after cleaning becomes "download".
        QTest::newRow("download only dots") << false << ".."
                                            << "download";
        QTest::newRow("download empty") << false << ""
                                        << "download";
    }

    void safeNames()
    {
        QFETCH(bool, title);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(title ? SafeFileName::forPageTitle(input) : SafeFileName::forDownload(input), expected);
    }

    void unusedPathNeverOverwrites()
    {
        QTemporaryDir dir;
        // A free name comes back unchanged.
        QCOMPARE(SafeFileName::unusedPathIn(dir.path(), QStringLiteral("a.pdf")),
                 dir.filePath(QStringLiteral("a.pdf")));
        // With a.pdf and a 2.pdf taken, the next number is 3. The number goes before the whole
        // compound extension, giving b 2.tar.gz.
        for (const char *name : { "a.pdf", "a 2.pdf", "b.tar.gz" }) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(SafeFileName::unusedPathIn(dir.path(), QStringLiteral("a.pdf")),
                 dir.filePath(QStringLiteral("a 3.pdf")));
        QCOMPARE(SafeFileName::unusedPathIn(dir.path(), QStringLiteral("b.tar.gz")),
                 dir.filePath(QStringLiteral("b 2.tar.gz")));
    }

    void vendorFromHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("two parts") << "shopname.com"
                                   << "Shopname";
        QTest::newRow("three parts") << "www.shopname.com"
                                     << "Shopname";
        QTest::newRow("four parts") << "store.www.BigShop.de"
                                    << "Bigshop";
        QTest::newRow("capitals") << "WWW.ACME.COM"
                                  << "Acme";
        // A single label is capitalised on its own.
        QTest::newRow("single label") << "localhost"
                                      << "Localhost";
        // Address literals and an empty host give no vendor.
        QTest::newRow("IPv4 address") << "192.168.1.20"
                                      << "";
        QTest::newRow("IPv6 address") << "::1"
                                      << "";
        QTest::newRow("no host") << ""
                                 << "";
        // A trailing dot is ignored before the labels are counted.
        QTest::newRow("trailing dot") << "www.shop.com."
                                      << "Shop";
    }

    void vendorFromHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, vendor);
        QCOMPARE(QuickAddController::vendorFromHost(host), vendor);
    }

    // Written in the binary layout, read back by the program's property-list
    // reader, and never over an existing archive of the same title.
    void archiveRoundTrip()
    {
        QTemporaryDir dir;
        WebArchive archive;
        // Fields in order: data, MIME type, text encoding name, URL. The subresource has an empty
        // encoding name and a zero byte inside its data.
        archive.mainResource = { QByteArray("<html><title>R</title>\xc3\xa9</html>"), QStringLiteral("text/html"),
                                 QStringLiteral("UTF-8"), QUrl(QStringLiteral("http://shop.example/r?id=1")) };
        archive.subresources.append({ QByteArray("\x89PNG\0\1", 6), QStringLiteral("image/png"), QString(),
                                      QUrl(QStringLiteral("http://shop.example/logo.png")) });
        QString error;
        // writeInto returns the path it wrote: the slash in the title becomes a dash, while the
        // colon stays.
        const QString first = archive.writeInto(dir.path(), QStringLiteral("Order: 1/2"), &error);
        QCOMPARE(first, dir.filePath(QStringLiteral("Order: 1-2.webarchive")));
        // A second write with the same title gets " 2" rather than overwriting the first.
        const QString second = archive.writeInto(dir.path(), QStringLiteral("Order: 1/2"), &error);
        QCOMPARE(second, dir.filePath(QStringLiteral("Order: 1-2 2.webarchive")));

        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // bplist00 is the header of the binary property-list format.
        QVERIFY(bytes.startsWith("bplist00"));
        const std::optional<QVariant> read = PropertyList::read(bytes);
        QVERIFY(read);
        const QVariantMap main = read->toMap().value(QStringLiteral("WebMainResource")).toMap();
        QCOMPARE(main.value(QStringLiteral("WebResourceMIMEType")).toString(), QStringLiteral("text/html"));
        QCOMPARE(main.value(QStringLiteral("WebResourceTextEncodingName")).toString(), QStringLiteral("UTF-8"));
        QCOMPARE(main.value(QStringLiteral("WebResourceURL")).toString(), QStringLiteral("http://shop.example/r?id=1"));
        // fromPropertyList rebuilds the archive, so the data round-trips byte for byte, including
        // the subresource's zero byte.
        const WebArchive back = WebArchive::fromPropertyList(read->toMap());
        QCOMPARE(back.mainResource.data, archive.mainResource.data);
        QCOMPARE(back.subresources.size(), 1);
        QCOMPARE(back.subresources.first().data, archive.subresources.first().data);
        QCOMPARE(back.subresources.first().mimeType, QStringLiteral("image/png"));
    }

    // The page engine's single-file form of a page becomes the archive's
    // main resource and subresources.
    void mhtmlParts()
    {
        // A multipart/related message with one quoted-printable HTML part and one base64 image
        // part, separated by boundary lines; the final boundary ends with two extra dashes.
        const QByteArray message = "From: <Saved by the engine>\r\n"
                                   "Snapshot-Content-Location: http://shop.example/r\r\n"
                                   "MIME-Version: 1.0\r\n"
                                   "Content-Type: multipart/related;\r\n"
                                   "\ttype=\"text/html\";\r\n"
                                   "\tboundary=\"----B--x----\"\r\n"
                                   "\r\n"
                                   "------B--x----\r\n"
                                   "Content-Type: text/html\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n"
                                   "Content-Location: http://shop.example/r\r\n"
                                   "\r\n"
                                   "<html><p class=3D\"a\">caf=C3=A9 and a long li=\r\n"
                                   "ne</p></html>\r\n"
                                   "------B--x----\r\n"
                                   "Content-Type: image/png\r\n"
                                   "Content-Transfer-Encoding: base64\r\n"
                                   "Content-Location: http://shop.example/logo.png\r\n"
                                   "\r\n"
                                   "iVBORw0K\r\n"
                                   "GgoAAA==\r\n"
                                   "------B--x------\r\n";
        const std::optional<WebArchive> archive = MhtmlReader::read(message);
        QVERIFY(archive);
        // Quoted-printable is decoded: =3D becomes '=', =C3=A9 becomes two bytes, and the soft
        // break "=\r\n" joins "li" and "ne".
        QCOMPARE(archive->mainResource.data, QByteArray("<html><p class=\"a\">caf\xc3\xa9 and a long line</p></html>"));
        QCOMPARE(archive->mainResource.mimeType, QStringLiteral("text/html"));
        // The main resource gets UTF-8 as its encoding name even though the part declares no
        // charset.
        QCOMPARE(archive->mainResource.textEncodingName, QStringLiteral("UTF-8"));
        QCOMPARE(archive->mainResource.url, QUrl(QStringLiteral("http://shop.example/r")));
        QCOMPARE(archive->subresources.size(), 1);
        // The two base64 lines are joined and decoded into these ten bytes.
        QCOMPARE(archive->subresources.first().data, QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
        QCOMPARE(archive->subresources.first().mimeType, QStringLiteral("image/png"));
        // The image part gets no text encoding name.
        QVERIFY(archive->subresources.first().textEncodingName.isEmpty());

        // Input that is not multipart, multipart input with no parts, and empty input all give no
        // archive.
        QVERIFY(!MhtmlReader::read("Content-Type: text/html\r\n\r\n<html></html>"));
        QVERIFY(!MhtmlReader::read("Content-Type: multipart/related; boundary=\"x\"\r\n\r\nno parts"));
        QVERIFY(!MhtmlReader::read(QByteArray()));
    }

    void archiveWriteFailureReported()
    {
        QTemporaryDir dir;
        // A plain file at this path means no folder can be created below it.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        WebArchive archive;
        archive.mainResource.data = "x";
        QString error;
        // The failed write returns an empty path and fills error.
        QVERIFY(archive.writeInto(blocker.fileName() + QStringLiteral("/sub"), QStringLiteral("t"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

// Builds a QCoreApplication and runs the slots in declaration order.
QTEST_GUILESS_MAIN(TestWebPolicy)
#include "tst_webpolicy.moc"
