// The lookup services against their recorded answers, served on 127.0.0.1:
// each service's reading, a limited service falling through, the cache, the
// signed catalogue, and stashly-cli lookup and scan.

#include "LocalHttpServer.h"
#include "app/CliTestSupport.h"

#include "barcode/scanner/LookupCascade.h"
#include "barcode/scanner/LookupRecord.h"
#include "base/Settings.h"
#include "records/RecordPackageFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

using Status = LookupCascade::Result::Status;

// Runs `work` on a worker while this thread serves the answers.
static void runOnWorker(const std::function<void()> &work)
{
    QThread *worker = QThread::create(work);
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
    delete worker;
}

class TestLookupServices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    int m_cacheNumber = 0;

    LookupCache freshCache()
    {
        return LookupCache(m_dir.filePath(QStringLiteral("cache%1.sqlite").arg(++m_cacheNumber)));
    }

    void useProviders(const QString &order)
    {
        Settings::setValue(Settings::lookupProviders, order);
        for (const QString &name : LookupCascade::providerNames())
            Settings::setValue(Settings::lookupBaseURLPrefix + name, m_server->base());
    }

    LookupCascade::Result lookup(const QString &code, LookupCascade *cascade)
    {
        LookupCascade::Result result;
        runOnWorker([&] { result = cascade->lookup(code); });
        return result;
    }

    void routeRecordedAnswers()
    {
        LocalHttpServer &s = *m_server;
        s.route("/prod/trial/lookup?upc=0885909950805", 200, LocalHttpServer::recorded("upcitemdb_found.json"));
        s.route("/prod/trial/lookup?upc=9780441018697", 200, LocalHttpServer::recorded("upcitemdb_found_book.json"));
        s.route("/prod/trial/lookup?upc=0999999999993", 400,
                "{\"code\":\"INVALID_UPC\",\"message\":\"Not a valid UPC code.\"}");
        s.route("/prod/trial/lookup", 200, LocalHttpServer::recorded("upcitemdb_notfound.json"));
        s.route("/api/v2/product/3017620422003.json", 200, LocalHttpServer::recorded("off_found.json"));
        s.route("/api/v2/product/9990000000017.json", 404, LocalHttpServer::recorded("off_notfound.json"));
        s.route("/api/v2/product/0000000000000.json", 200, LocalHttpServer::recorded("off_invalid_code.json"));
        s.route("/api/books?bibkeys=ISBN:9780316030571&format=json&jscmd=data", 200,
                LocalHttpServer::recorded("openlibrary_books_data.json"));
        s.route("/api/books", 200, LocalHttpServer::recorded("openlibrary_books_notfound.json"));
    }

private slots:
    void initTestCase()
    {
        if (LocalHttpServer::recorded("upcitemdb_found.json").isEmpty())
            QSKIP("the recorded lookup answers are not available");
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        // Record creation fetches product pictures: never from the internet here.
        RecordPackageFiles::setFetcher([](const QUrl &) { return QByteArray(); });
    }

    void init()
    {
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->isListening());
        routeRecordedAnswers();
    }

    void recordedAnswers_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariantMap>("record"); // empty: not found
        QTest::newRow("UPCitemdb: found")
            << "upcitemdb"
            << "0885909950805"
            << QVariantMap { { "title", "Apple iPhone 6, Space Gray, 64 GB (T-Mobile)" },
                             { "brand", "Apple" },
                             { "model", "MG5A2LL/A" },
                             { "category", "Unlocked Mobile Phones" },
                             { "imagePath", "http://img1.r10.io/PIC/112231913/0/1/250/112231913.jpg" } };
        QTest::newRow("UPCitemdb: a book has a publisher")
            << "upcitemdb"
            << "9780441018697"
            << QVariantMap { { "title", "The Lost Fleet: Victorious - by Jack Campbell (Paperback)" },
                             { "brand", "Ace" },
                             { "category", "Books" },
                             { "imagePath",
                               "https://covers2.booksamillion.com/covers/bam/0/44/101/869/0441018696.jpg" } };
        QTest::newRow("UPCitemdb: no items") << "upcitemdb"
                                             << "4006381333931" << QVariantMap {};
        QTest::newRow("UPCitemdb: its own check refuses the code") << "upcitemdb"
                                                                   << "0999999999993" << QVariantMap {};
        QTest::newRow("Open Food Facts: found")
            << "openfoodfacts"
            << "3017620422003"
            << QVariantMap { { "title", "Nutella" },
                             { "brand", "Ferrero" },
                             { "category", "Produits à tartiner" },
                             { "imagePath",
                               "https://images.openfoodfacts.org/images/products/301/762/042/2003/"
                               "front_en.399.400.jpg" } };
        QTest::newRow("Open Food Facts: 404 with status 0") << "openfoodfacts"
                                                            << "9990000000017" << QVariantMap {};
        QTest::newRow("Open Food Facts: invalid code") << "openfoodfacts"
                                                       << "0000000000000" << QVariantMap {};
        QTest::newRow("Open Library: found")
            << "openlibrary"
            << "9780316030571"
            << QVariantMap { { "title", "Use of Weapons" },
                             { "brand", "Orbit" },
                             { "category", "Books" },
                             { "imagePath", "https://covers.openlibrary.org/b/id/2379038-L.jpg" } };
        QTest::newRow("Open Library: {}") << "openlibrary"
                                          << "9780000000002" << QVariantMap {};
    }

    void recordedAnswers()
    {
        QFETCH(QString, provider);
        QFETCH(QString, code);
        QFETCH(QVariantMap, record);
        useProviders(provider);
        LookupCascade cascade({}, freshCache());
        const LookupCascade::Result result = lookup(code, &cascade);
        QCOMPARE(m_server->requests.size(), 1);
        QVERIFY(m_server->requests.first().headers.value("user-agent").startsWith("Stashly/"));
        if (record.isEmpty()) {
            QCOMPARE(result.status, Status::NotFound);
            QCOMPARE(result.record, QVariantMap({ { "barcode", code } }));
            QVERIFY(result.provider.isEmpty());
            return;
        }
        QCOMPARE(result.status, Status::Found);
        QCOMPARE(result.provider, provider);
        record.insert(LookupRecord::barcode, code);
        record.insert(LookupRecord::provider, provider);
        QCOMPARE(result.record, record);
    }

    void limitedServiceFallsThrough_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QByteArray>("limitedPath");
        QTest::addColumn<QByteArray>("limitedBody");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("answering");
        QTest::newRow("UPCitemdb's daily limit")
            << "upcitemdb,openfoodfacts" << QByteArray("/prod/trial/lookup?upc=3017620422003")
            << LocalHttpServer::recorded("upcitemdb_429.json") << QByteArray("application/json") << "openfoodfacts";
        QTest::newRow("Open Food Facts' front end")
            << "openfoodfacts,upcitemdb" << QByteArray("/api/v2/product/3017620422003.json")
            << LocalHttpServer::recorded("off_429.html") << QByteArray("text/html") << "upcitemdb";
    }

    void limitedServiceFallsThrough()
    {
        QFETCH(QString, order);
        QFETCH(QByteArray, limitedPath);
        QFETCH(QByteArray, limitedBody);
        QFETCH(QByteArray, type);
        QFETCH(QString, answering);
        m_server->route("/prod/trial/lookup?upc=3017620422003", 200, LocalHttpServer::recorded("upcitemdb_found.json"));
        m_server->route(limitedPath, { 429, limitedBody, { { "Content-Type", type }, { "Retry-After", "25173" } } });
        useProviders(order);
        LookupCascade cascade({}, freshCache());
        const LookupCascade::Result result = lookup(QStringLiteral("3017620422003"), &cascade);
        QCOMPARE(result.status, Status::Found);
        QCOMPARE(result.provider, answering);
        QCOMPARE(result.skipped.size(), 1);
        QVERIFY2(result.skipped.first().contains(QLatin1String("limited until")), qPrintable(result.skipped.first()));
        // The limit is remembered: the next code does not ask the limited service.
        QCOMPARE(m_server->requestsTo(limitedPath.split('?').first()), 1);
        lookup(QStringLiteral("4006381333931"), &cascade);
        QCOMPARE(m_server->requestsTo(limitedPath.split('?').first()), 1);
    }

    void cacheKeepsAnswers()
    {
        useProviders(QStringLiteral("upcitemdb"));
        const QString path = m_dir.filePath(QStringLiteral("kept.sqlite"));
        LookupCascade cascade({}, LookupCache(path));
        QCOMPARE(lookup(QStringLiteral("0885909950805"), &cascade).status, Status::Found);
        QCOMPARE(lookup(QStringLiteral("4006381333931"), &cascade).status, Status::NotFound);
        QCOMPARE(m_server->requests.size(), 2);
        // Both answers come from the cache now, also for another lookup.
        LookupCascade again({}, LookupCache(path));
        const LookupCascade::Result cached = lookup(QStringLiteral("0885909950805"), &again);
        QCOMPARE(cached.status, Status::Found);
        QCOMPARE(cached.provider, QStringLiteral("upcitemdb"));
        QCOMPARE(cached.record.value("brand").toString(), QStringLiteral("Apple"));
        QCOMPARE(lookup(QStringLiteral("4006381333931"), &again).status, Status::NotFound);
        QCOMPARE(m_server->requests.size(), 2);

        // A "not found" older than a day is asked again; a found answer stays.
        LookupCache cache(path);
        const QString origin = m_server->base();
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-LookupCache::notFoundLifetimeSecs - 60);
        cache.storeAnswer(QStringLiteral("upcitemdb"), origin, QStringLiteral("4006381333931"), { false, {}, old });
        cache.storeAnswer(QStringLiteral("upcitemdb"), origin, QStringLiteral("0885909950805"),
                          { true, { { "title", "Kept" } }, old.addDays(-400) });
        QCOMPARE(lookup(QStringLiteral("4006381333931"), &again).status, Status::NotFound);
        QCOMPARE(m_server->requests.size(), 3);
        QCOMPARE(lookup(QStringLiteral("0885909950805"), &again).record.value("title").toString(),
                 QStringLiteral("Kept"));
        QCOMPARE(m_server->requests.size(), 3);

        // Another address is another service: its answers are its own.
        LocalHttpServer other;
        other.route("/prod/trial/lookup", 200, LocalHttpServer::recorded("upcitemdb_found.json"));
        Settings::setValue(Settings::lookupBaseURLPrefix + QStringLiteral("upcitemdb"), other.base());
        LookupCascade elsewhere({}, LookupCache(path));
        QCOMPARE(lookup(QStringLiteral("4006381333931"), &elsewhere).status, Status::Found);
        QCOMPARE(other.requests.size(), 1);
    }

    void catalogue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("price");
        QTest::newRow("hundredths") << "US"
                                    << "19.99";
        QTest::newRow("whole yen") << "JP"
                                   << "1999";
    }

    void catalogue()
    {
        QFETCH(QString, locale);
        QFETCH(QString, price);
        useProviders(QStringLiteral("catalogue,upcitemdb"));
        Settings::setValue(Settings::catalogueAccessKey, QStringLiteral("AKIAIOSFODNN7EXAMPLE"));
        Settings::setValue(Settings::catalogueSecretKey, QStringLiteral("1234567890"));
        Settings::setValue(Settings::catalogueAssociateTag, QStringLiteral("tag-20"));
        Settings::setValue(Settings::catalogueLocale, locale);
        m_server->handler = [](const LocalHttpServer::Request &r) -> std::optional<LocalHttpServer::Response> {
            if (!r.target.startsWith("/onca/xml?"))
                return std::nullopt;
            const QByteArray attributes = "<ItemSearchResponse><Items><Item><ItemAttributes><Title>Desk Lamp</Title>"
                                          "<ProductGroup>Home</ProductGroup><Brand>Lumo</Brand><ListPrice><Amount>1999"
                                          "</Amount></ListPrice></ItemAttributes></Item></Items></ItemSearchResponse>";
            const QByteArray images = "<ItemSearchResponse><Items><Item><LargeImage><URL>http://img.invalid/l.jpg</URL>"
                                      "</LargeImage></Item></Items></ItemSearchResponse>";
            return LocalHttpServer::Response { 200,
                                               r.target.contains("ResponseGroup=Images") ? images : attributes,
                                               { { "Content-Type", "text/xml" } } };
        };
        LookupCascade cascade({}, freshCache());
        const LookupCascade::Result result = lookup(QStringLiteral("036000291452"), &cascade);
        QCOMPARE(result.provider, QStringLiteral("catalogue"));
        QCOMPARE(result.record,
                 QVariantMap({ { "title", "Desk Lamp" },
                               { "category", "Home" },
                               { "brand", "Lumo" },
                               { "listPrice", price },
                               { "imagePath", "http://img.invalid/l.jpg" },
                               { "barcode", "036000291452" },
                               { "provider", "catalogue" } }));
        QCOMPARE(m_server->requests.size(), 2);
        for (const LocalHttpServer::Request &r : m_server->requests) {
            const QUrlQuery query(QString::fromLatin1(r.target.split('?').last()));
            QCOMPARE(query.queryItemValue(QStringLiteral("Keywords")), QStringLiteral("036000291452"));
            QCOMPARE(query.queryItemValue(QStringLiteral("AWSAccessKeyId")), QStringLiteral("AKIAIOSFODNN7EXAMPLE"));
            QVERIFY(query.hasQueryItem(QStringLiteral("Timestamp")));
            QVERIFY(query.hasQueryItem(QStringLiteral("Signature")));
        }

        // Without a secret the catalogue is not asked at all.
        Settings::setValue(Settings::catalogueSecretKey, QString());
        m_server->requests.clear();
        LookupCascade unsigned_({}, freshCache());
        QCOMPARE(lookup(QStringLiteral("036000291452"), &unsigned_).status, Status::NotFound);
        QCOMPARE(m_server->requestsTo("/onca/xml"), 0);
        QCOMPARE(m_server->requestsTo("/prod/trial/lookup"), 1);
    }

    void cliLookup_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("json");
        QTest::newRow("found")
            << QStringList { "lookup", "3017620422003" } << 0
            << "{\"barcode\":\"3017620422003\",\"brand\":\"Ferrero\",\"category\":\"Produits à tartiner\","
               "\"imageURL\":\"https://images.openfoodfacts.org/images/products/301/762/042/2003/"
               "front_en.399.400.jpg\",\"listPrice\":null,\"model\":null,\"provider\":\"openfoodfacts\","
               "\"title\":\"Nutella\"}";
        QTest::newRow("one provider")
            << QStringList { "lookup", "0885909950805", "--provider", "upcitemdb" } << 0
            << "{\"barcode\":\"0885909950805\",\"brand\":\"Apple\",\"category\":\"Unlocked Mobile Phones\","
               "\"imageURL\":\"http://img1.r10.io/PIC/112231913/0/1/250/112231913.jpg\",\"listPrice\":null,"
               "\"model\":\"MG5A2LL/A\",\"provider\":\"upcitemdb\",\"title\":\"Apple iPhone 6, Space Gray, 64 GB "
               "(T-Mobile)\"}";
        QTest::newRow("nobody knows it")
            << QStringList { "lookup", "9990000000017" } << 3
            << "{\"barcode\":\"9990000000017\",\"brand\":null,\"category\":null,\"imageURL\":null,\"listPrice\":null,"
               "\"model\":null,\"provider\":null,\"title\":null}";
        QTest::newRow("not a code") << QStringList { "lookup", "12345" } << 2 << "";
        QTest::newRow("no such provider") << QStringList { "lookup", "3017620422003", "--provider", "x" } << 2 << "";
    }

    void cliLookup()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, json);
        useProviders(QStringLiteral("openfoodfacts"));
        QString out, err;
        int code = -1;
        runOnWorker([&] { code = runCliCaptured(args, &out, &err); });
        QCOMPARE(code, status);
        QCOMPARE(out.trimmed(), json);
    }

    void cliScan()
    {
        useProviders(QStringLiteral("upcitemdb,openfoodfacts"));
        const QString library = m_dir.filePath(QStringLiteral("Scan.stashlyd"));
        const auto run = [&](const QStringList &args, QString *out, QString *err) {
            int code = -1;
            runOnWorker([&] { code = runCliOn(library, args, out, err); });
            return code;
        };
        QString out, err;
        // A typed list: two known codes, one unknown, one invalid piece.
        QCOMPARE(run({ "scan", "--codes", "0885909950805, 3017620422003, 4006381333932, nonsense" }, &out, &err), 3);
        QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QLatin1String("\t0885909950805")));
        QVERIFY(lines.at(1).endsWith(QLatin1String("\t3017620422003")));
        QVERIFY2(err.contains(QLatin1String("The check digit of 4006381333932 is wrong: it should be 1.")),
                 qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("1 barcodes were invalid.")), qPrintable(err));
        QString shown;
        QCOMPARE(runCliOn(library, { "show", lines.at(1).section(QLatin1Char('\t'), 0, 0) }, &shown), 0);
        const QJsonObject record = QJsonDocument::fromJson(shown.toUtf8()).object();
        QCOMPARE(record.value("item").toString(), QStringLiteral("Nutella"));
        QCOMPARE(record.value("manufacturer").toString(), QStringLiteral("Ferrero"));
        QVERIFY2(record.value("notes").toString().contains(QLatin1String("openfoodfacts")), qPrintable(shown));

        // Pictures: three frames of one code make one record (accurate rule).
        const QString photo = QStringLiteral(STASHLY_SHARED_DIR "/testdata/barcodes/zxing-ean13-1/4.webp");
        if (!QFile::exists(photo))
            QSKIP("the shared barcode photos are not available");
        const QString frames = m_dir.filePath(QStringLiteral("frames"));
        QVERIFY(QDir().mkpath(frames));
        for (const char *name : { "1.webp", "2.webp", "3.webp" })
            QVERIFY(QFile::copy(photo, QDir(frames).filePath(QLatin1String(name))));
        QCOMPARE(run({ "scan", "--frames", frames, "--no-lookup" }, &out, &err), 0);
        lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QLatin1String("\t5449000039231")), qPrintable(out));
        // Fast rule: two frames suffice, and the third begins a new pair.
        QCOMPARE(run({ "scan", "--segment", "1", photo, photo, photo }, &out, &err), 3);
        QVERIFY2(err.contains(QLatin1String("5449000039231: no lookup service knows this code")), qPrintable(err));
        QCOMPARE(run({ "scan", "--frames", m_dir.filePath("none") }, &out, &err), 2);
    }
};

QTEST_GUILESS_MAIN(TestLookupServices)
#include "tst_lookupservices.moc"
