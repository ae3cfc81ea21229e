/*
 * Tests stashly-cli web-group, website and keep-page on a library shared by all the test
 * functions, with pages served by a LocalHttpServer on 127.0.0.1. initTestCase points the settings
 * at a temporary file and registers the page /order/1 with its title and body; the keep-page tests
 * fetch that page and check the saved web archive or the record made from it. Because the library
 * is shared, each function builds on what the earlier ones left. main creates a QGuiApplication,
 * with OpenGL contexts shared, and runs the tests through QTest::qExec.
 */
#include "../web/LocalHttpServer.h"
#include "CliTestSupport.h"

#include "base/PropertyList.h"
#include "base/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli web-group, website and keep-page on a library of the test's own,
// pages served from 127.0.0.1.
class TestWebCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;
    LocalHttpServer m_server;

    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

    QByteArray packageDigest() const { return ::packageDigest(m_library); }

private slots:
    void initTestCase()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Web.stashlyd"));
        // The title contains a slash, which turns into a hyphen in the saved file's name.
        m_server.page(QStringLiteral("/order/1"), QStringLiteral("Order 1/2: Drill"), QStringLiteral("<p>Thanks</p>"));
    }

    void websitesAndGroups()
    {
        QString out, err;
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("add"), QStringLiteral("Bolts"),
                       QStringLiteral("bolts.example"), QStringLiteral("--referral"),
                       QStringLiteral("https://bolts.example/?ref=stash") },
                     &out, &err),
                 0);
        QCOMPARE(out, QStringLiteral("http://bolts.example\n"));
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("add"), QStringLiteral("Nuts"),
                       QStringLiteral("https://nuts.example") }),
                 0);
        // Names are unique, addresses are web addresses.
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("add"), QStringLiteral("Nuts"),
                       QStringLiteral("https://other.example") },
                     nullptr, &err),
                 1);
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("add"), QStringLiteral("Evil"),
                       QStringLiteral("javascript:alert(1)") },
                     nullptr, &err),
                 2);
        // The refused address is quoted in the message.
        QVERIFY(err.contains(QStringLiteral("javascript:alert(1)")));
        // A referral address is checked in the same way: a data: address is refused even when the
        // main address is valid.
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("add"), QStringLiteral("Evil"),
                       QStringLiteral("https://ok.example"), QStringLiteral("--referral"),
                       QStringLiteral("data:text/html,x") },
                     nullptr, &err),
                 2);

        QCOMPARE(run({ QStringLiteral("web-group"), QStringLiteral("add"), QStringLiteral("Hardware"),
                       QStringLiteral("Nuts"), QStringLiteral("Bolts") },
                     &out),
                 0);
        // The new group contains the two websites, and stdout prints the group's name.
        QCOMPARE(out, QStringLiteral("Hardware\n"));
        QCOMPARE(run({ QStringLiteral("web-group"), QStringLiteral("add"), QStringLiteral("Hardware") }, &out), 0);
        // A second group asked for as Hardware is named "Hardware 1"; a group with no websites is
        // allowed.
        QCOMPARE(out, QStringLiteral("Hardware 1\n"));
        // A group naming a website that does not exist is refused with status 1.
        QCOMPARE(
            run({ QStringLiteral("web-group"), QStringLiteral("add"), QStringLiteral("X"), QStringLiteral("Missing") },
                nullptr, &err),
            1);

        // Listing reads without writing a byte.
        const QByteArray before = packageDigest();
        QCOMPARE(run({ QStringLiteral("web-group"), QStringLiteral("list") }, &out), 0);
        // The members are listed as "Bolts, Nuts", although they were given as Nuts, Bolts.
        QVERIFY2(out.contains(QStringLiteral("Hardware\tBolts, Nuts\n")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Hardware 1\t\n")));
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("list") }, &out), 0);
        QVERIFY(out.contains(QStringLiteral("Bolts\thttp://bolts.example\thttps://bolts.example/?ref=stash\n")));
        QCOMPARE(packageDigest(), before);

        // One line per website, so the count is compared after the group is removed.
        const qsizetype websites = out.count(u'\n');
        QCOMPARE(run({ QStringLiteral("web-group"), QStringLiteral("remove"), QStringLiteral("Hardware 1") }), 0);
        // A second removal of the same group fails with status 1, since the group is already gone.
        QCOMPARE(run({ QStringLiteral("web-group"), QStringLiteral("remove"), QStringLiteral("Hardware 1") }), 1);
        QCOMPARE(run({ QStringLiteral("website"), QStringLiteral("list") }, &out), 0);
        QCOMPARE(out.count(u'\n'), websites); // websites stay when a group goes
    }

    void keepPageInInbox()
    {
        QString out, err;
        QCOMPARE(run({ QStringLiteral("keep-page"), m_server.url(QStringLiteral("/order/1")).toString(),
                       QStringLiteral("--inbox") },
                     &out, &err),
                 0);
        const QString path = out.trimmed();
        // With --inbox the page is saved in StashInbox under its title, slash turned into a
        // hyphen, as a .webarchive file.
        QCOMPARE(path, QDir(m_library).filePath(QStringLiteral("StashInbox/Order 1-2: Drill.webarchive")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The web archive is a property list whose main resource data holds the page body.
        const std::optional<QVariant> plist = PropertyList::read(file.readAll());
        QVERIFY(plist);
        QVERIFY(plist->toMap()
                    .value(QStringLiteral("WebMainResource"))
                    .toMap()
                    .value(QStringLiteral("WebResourceData"))
                    .toByteArray()
                    .contains("Thanks"));
    }

    void keepPageAsRecord()
    {
        QString out, err;
        // A host name (the engine sends every *.localhost to this machine), so
        // the vendor is named after it.
        QUrl url = m_server.url(QStringLiteral("/order/1"));
        // Only the host changes, so the port and path still reach the local server.
        url.setHost(QStringLiteral("drillshop.localhost"));
        QVERIFY2(run({ QStringLiteral("keep-page"), url.toString() }, &out, &err) == 0, qPrintable(err));
        const QString id = out.trimmed();
        QVERIFY2(!id.isEmpty(), qPrintable(err));
        QCOMPARE(run({ QStringLiteral("show"), id }, &out), 0);
        const QJsonObject record = QJsonDocument::fromJson(out.toUtf8()).object();
        // The record gets a default item name, the host's first label capitalised as its vendor,
        // and the Unfiled category.
        QCOMPARE(record.value(QStringLiteral("item")).toString(), QStringLiteral("New Online Purchase"));
        QCOMPARE(record.value(QStringLiteral("vendorName")).toString(), QStringLiteral("Drillshop"));
        QCOMPARE(record.value(QStringLiteral("category")).toString(), QStringLiteral("Unfiled"));
        QCOMPARE(run({ QStringLiteral("files"), id }, &out), 0);
        // The files listing starts with the saved web archive's name, followed by a tab.
        QVERIFY2(out.startsWith(QStringLiteral("Order 1-2: Drill.webarchive\t")), qPrintable(out));
    }

    void keepPageRefusesOtherSchemes()
    {
        QString err;
        // file: and javascript: addresses are usage errors, status 2, with or without --inbox.
        QCOMPARE(run({ QStringLiteral("keep-page"), QStringLiteral("file:///etc/passwd") }, nullptr, &err), 2);
        QCOMPARE(run({ QStringLiteral("keep-page"), QStringLiteral("javascript:alert(1)"), QStringLiteral("--inbox") },
                     nullptr, &err),
                 2);
        // An unknown option is a usage error, status 2.
        QCOMPARE(run({ QStringLiteral("keep-page"), m_server.url(QStringLiteral("/missing")).toString(),
                       QStringLiteral("--bogus") },
                     nullptr, &err),
                 2);
    }
};

int main(int argc, char *argv[])
{
    // The attribute has to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestWebCli test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webcli.moc"
