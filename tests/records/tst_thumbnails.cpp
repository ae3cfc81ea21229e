/*
 * Tests record thumbnails, category photos and the fetching of dragged web addresses, with the
 * fixture's folder serving as the record package. Pictures are made here as half-red, half-blue
 * images, so that size, format and left-right order can be checked after scaling. They are written
 * into a second temporary folder outside the package. Thumbnails arrive by file, by the camera, or
 * by a working picture followed by an update event from a well. Each test then reads back the
 * files under Thumbnails, Files or Temp and the controller's problem text, and package writes are
 * also checked against links, second names and leftover temporaries.
 */
#include "OrganisingTestSupport.h"

#include "base/Events.h"
#include "records/CategoryThumbnailController.h"
#include "records/RecordPackageFiles.h"
#include "records/RecordThumbnailController.h"
#include "records/TBXFileExtractor.h"
#include "records/WorkingPicture.h"
#include "web/LocalHttpServer.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

// Record thumbnails, category photos and pictures fetched from dragged web
// addresses: sizes and qualities, several records at once, damaged and
// hostile input, and the camera's mirrored picture.
class TestThumbnails : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrganisingFixture> m_fix;
    // Lives as long as the test object, not one test, so any name written here must differ between
    // data rows.
    QTemporaryDir m_outside;

    QString package() const { return m_fix->dir.path(); }
    // Makes a record and writes the placeholder picture at its photo path, creating the Thumbnails
    // folder first, so every test starts from a known old file.
    Record *newRecord(double id)
    {
        Record *record
            = m_fix->record({ { QStringLiteral("recordID"), id }, { QStringLiteral("item"), QStringLiteral("Lamp") } });
        // New records start with the placeholder picture.
        QDir().mkpath(QDir(package()).filePath(QStringLiteral("Thumbnails")));
        RecordPackageFiles::writeFile(record->photoURL().toLocalFile(), RecordPackageFiles::placeholderImageData(),
                                      nullptr);
        return record;
    }
    // Left half red, right half blue.
    static QImage twoColours(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        // For an odd width the blue right part gets the extra column; the mirror test reads pixels
        // well away from the middle.
        QPainter(&image).fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
        return image;
    }
    QString writeImage(const QString &name, QSize size, const char *format)
    {
        const QString path = m_outside.filePath(name);
        // qFatal ends the whole run, since a test cannot go on without its input file.
        if (!twoColours(size).save(path, format))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString writeBytes(const QString &name, const QByteArray &data)
    {
        const QString path = m_outside.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QByteArray jpegBytes(QSize size)
    {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Encoded in memory at quality 90; callers cut these bytes to make damaged JPEGs.
        twoColours(size).save(&buffer, "JPEG", 90);
        return data;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file under `root`, relative to it.
    static QStringList filesUnder(const QString &root)
    {
        QStringList files;
        // Hidden and system entries are included, so a leftover temporary such as a dot-file is
        // still counted; the sort makes the list comparable.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(root).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

private slots:
    void init() { m_fix = std::make_unique<OrganisingFixture>(); }
    void cleanup() { m_fix.reset(); }

    void severalRecordsShareOneThumbnail()
    {
        Record *lamp = newRecord(420000000.5);
        Record *desk = newRecord(420000100.25);
        RecordThumbnailController thumbnails(m_fix->context.get(), package());
        QObject well;
        // Only update events sent from this object count as drops for the selected records, as the
        // end of the test checks.
        thumbnails.setRecordWell(&well);
        int refreshes = 0;
        EventBus::instance().observe(this, Events::TBXThumbnailControllerReqRefresh,
                                     [&refreshes](const Event &) { ++refreshes; });
        // Both records are selected, so one drop must serve each of them.
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets,
                                      QVariantList { QVariant::fromValue<ManagedObject *>(lamp),
                                                     QVariant::fromValue<ManagedObject *>(desk) } } });

        // A drop on the record well: the working picture, then the event.
        QString why;
        QVERIFY(WorkingPicture::store(twoColours({ 1600, 900 }), package(), &why));
        EventBus::instance().post(Events::TBXImageViewThumbnailUpdated, &well);
        // Stops counting before the checks, so the lambda holding a reference to the local counter
        // is not called after this test ends.
        EventBus::instance().remove(this);
        // One refresh for the whole drop, not one per record.
        QCOMPARE(refreshes, 1);
        QVERIFY2(thumbnails.problem().isEmpty(), qPrintable(thumbnails.problem()));
        // Each thumbnail is named by its record's ID text and written as JPEG; 1600 by 900 brought
        // to a longer side of 512 gives 512 by 288.
        for (Record *record : { lamp, desk }) {
            QCOMPARE(record->photo(), record->recordIDText());
            const QString path = QDir(package()).filePath(QStringLiteral("Thumbnails/") + record->recordIDText());
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), QSize(512, 288));
        }
        // An event from another well is not the record's.
        QObject other;
        // The lamp's bytes are kept to show that the next event leaves the file alone.
        const QByteArray before = readAll(lamp->photoURL().toLocalFile());
        QVERIFY(WorkingPicture::store(QImage(10, 10, QImage::Format_RGB32), package(), &why));
        EventBus::instance().post(Events::TBXImageViewThumbnailUpdated, &other);
        QCOMPARE(readAll(lamp->photoURL().toLocalFile()), before);
    }

    void smallPicturesAreNotEnlarged()
    {
        Record *lamp = newRecord(420000000.5);
        RecordThumbnailController thumbnails(m_fix->context.get(), package());
        QVERIFY(thumbnails.setThumbnailFromFile({ lamp }, writeImage("small.png", { 300, 200 }, "PNG")));
        // 300 by 200 is below the limit and stays as it is.
        QCOMPARE(QImageReader(lamp->photoURL().toLocalFile()).size(), QSize(300, 200));
        // A large JPEG is decoded at the size kept.
        QVERIFY(thumbnails.setThumbnailFromFile({ lamp }, writeImage("tall.jpg", { 3000, 6000 }, "JPEG")));
        // 3000 by 6000 with the longer side brought to 512 gives 256 by 512.
        QCOMPARE(QImageReader(lamp->photoURL().toLocalFile()).size(), QSize(256, 512));
    }

    void thumbnailIsReplacedNotRewritten()
    {
        Record *lamp = newRecord(420000000.5);
        const QString thumbnail = lamp->photoURL().toLocalFile();
        const QString kept = m_outside.filePath(QStringLiteral("kept"));
        // A second name for the old file: writing in place would change it too.
        QCOMPARE(::link(QFile::encodeName(thumbnail).constData(), QFile::encodeName(kept).constData()), 0);
        RecordThumbnailController thumbnails(m_fix->context.get(), package());
        QVERIFY(thumbnails.setThumbnailFromFile({ lamp }, writeImage("new.png", { 64, 64 }, "PNG")));
        // The second name still holds the placeholder, so the new picture went into a new file put
        // at the path rather than through the old one.
        QCOMPARE(readAll(kept), RecordPackageFiles::placeholderImageData());
        QCOMPARE(QImageReader(thumbnail).format(), QByteArray("jpeg"));
        // No half-written files are left beside it.
        QCOMPARE(filesUnder(QDir(package()).filePath(QStringLiteral("Thumbnails"))),
                 QStringList { lamp->recordIDText() });
    }

    // Both ways of writing a package file replace what stands at the path: a
    // link is replaced, not followed out of the package; a file with a second
    // name is replaced, not rewritten in place; a stale temporary (even a link)
    // is neither followed nor left behind.
    void packageFilesAreReplacedWhole_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::newRow("synced") << true;
        QTest::newRow("unsynced") << false;
    }
    void packageFilesAreReplacedWhole()
    {
        QFETCH(bool, synced);
        // Both writers share one signature, so each data row runs the same checks through a plain
        // function pointer.
        const auto write = synced ? RecordPackageFiles::writeFile : RecordPackageFiles::writeFileUnsynced;
        const QString folder = QDir(package()).filePath(QStringLiteral("Thumbnails"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = writeBytes(QStringLiteral("target"), "outside");
        const QString linked = QDir(folder).filePath(QStringLiteral("linked"));
        const QString twoNames = QDir(folder).filePath(QStringLiteral("twoNames"));
        // The data tag keeps each row's second name apart, since m_outside outlives the row.
        const QString second = m_outside.filePath(QStringLiteral("second-") + QLatin1String(QTest::currentDataTag()));
        // A link from inside the package to a file outside it, and a stale linked.part pointing
        // there too.
        QVERIFY(QFile::link(target, linked));
        QVERIFY(QFile::link(target, linked + QStringLiteral(".part")));
        QVERIFY(RecordPackageFiles::writeFile(twoNames, "old", nullptr));
        // A hard link outside the package makes the old file reachable by a second name.
        QCOMPARE(::link(QFile::encodeName(twoNames).constData(), QFile::encodeName(second).constData()), 0);

        QString error;
        QVERIFY2(write(linked, "new", &error), qPrintable(error));
        QVERIFY2(write(twoNames, "new", &error), qPrintable(error));
        QVERIFY(!QFileInfo(linked).isSymLink());
        QCOMPARE(readAll(linked), QByteArray("new"));
        QCOMPARE(readAll(twoNames), QByteArray("new"));
        // The link's target and the second name keep their bytes, so neither write went through
        // them.
        QCOMPARE(readAll(target), QByteArray("outside"));
        QCOMPARE(readAll(second), QByteArray("old"));
        // A folder where the file should go: an error, and no temporary left.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("aFolder")));
        QVERIFY(!write(QDir(folder).filePath(QStringLiteral("aFolder")), "new", &error));
        QVERIFY(!error.isEmpty());
        if (synced) // the link is not a name that write uses
            QVERIFY(QFile::remove(linked + QStringLiteral(".part")));
        // aFolder is a directory and filesUnder lists only files; in the unsynced row linked.part
        // must already be gone, since nothing removes it by hand.
        QCOMPARE(filesUnder(folder), QStringList({ "linked", "twoNames" }));
    }

    void badPicturesKeepThePlaceholder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg = jpegBytes({ 400, 300 });
        QTest::newRow("truncated JPEG") << "cut.jpg" << jpeg.left(jpeg.size() / 2);
        QTest::newRow("JPEG header only") << "head.jpg" << jpeg.left(200);
        QTest::newRow("text") << "notes.png" << QByteArray("these are no pixels\n");
        QTest::newRow("empty") << "empty.jpg" << QByteArray();
        QTest::newRow("folder") << "folder" << QByteArray();
        QTest::newRow("missing") << "missing.png" << QByteArray();
    }
    void badPicturesKeepThePlaceholder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QString path = m_outside.filePath(name);
        // The folder row puts a directory at the path and the missing row leaves nothing there;
        // every other row writes its bytes.
        if (name == QLatin1String("folder"))
            QDir().mkpath(path);
        else if (name != QLatin1String("missing.png"))
            path = writeBytes(name, data);
        Record *lamp = newRecord(420000000.5);
        QVERIFY(m_fix->context->save());
        RecordThumbnailController thumbnails(m_fix->context.get(), package());
        QSignalSpy failed(&thumbnails, &RecordThumbnailController::failed);
        // Each bad input must fail, set a problem text and emit failed once, leaving the
        // placeholder bytes and an empty photo name.
        QVERIFY(!thumbnails.setThumbnailFromFile({ lamp }, path));
        QVERIFY(!thumbnails.problem().isEmpty());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(readAll(lamp->photoURL().toLocalFile()), RecordPackageFiles::placeholderImageData());
        QVERIFY(lamp->photo().isEmpty());
    }

    void cameraPhotoIsTurnedBack()
    {
        Record *lamp = newRecord(420000000.5);
        RecordThumbnailController thumbnails(m_fix->context.get(), package());
        thumbnails.setSelectedRecords({ lamp });
        // The preview showed the picture mirrored: red on the right.
        QVERIFY(thumbnails.photoTaken(twoColours({ 640, 480 }).mirrored(true, false)));
        const QImage stored(lamp->photoURL().toLocalFile());
        // 640 by 480 scaled to 512 wide gives 512 by 384.
        QCOMPARE(stored.size(), QSize(512, 384));
        // Red near the left edge and blue near the right show that the picture was turned back.
        QVERIFY(qRed(stored.pixel(20, 200)) > 200 && qBlue(stored.pixel(20, 200)) < 80);
        QVERIFY(qBlue(stored.pixel(490, 200)) > 200 && qRed(stored.pixel(490, 200)) < 80);

        // Raises one alert titled No Camera that carries the given reason in its message.
        thumbnails.cameraUnavailable(QStringLiteral("no camera is connected"));
        QCOMPARE(m_fix->alerts.alerts().size(), 1);
        QCOMPARE(m_fix->alerts.alerts().first().title, QStringLiteral("No Camera"));
        QVERIFY(m_fix->alerts.alerts().first().message.contains(QStringLiteral("no camera is connected")));
    }

    void categoryPhotoStaysInFiles_data()
    {
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("fileName");
        // Each row expects the category name made into a single file name with no separators, so
        // the photo cannot land outside Files.
        QTest::newRow("plain") << "Car"
                               << "categoryImage-Car";
        QTest::newRow("climbing") << "../../../evil"
                                  << "categoryImage-_.._.._evil";
        QTest::newRow("backslash") << "a\\b"
                                   << "categoryImage-a_b";
    }
    void categoryPhotoStaysInFiles()
    {
        QFETCH(QString, categoryName);
        QFETCH(QString, fileName);
        ManagedObject *car
            = m_fix->category(categoryName, { { QStringLiteral("categoryType"), QStringLiteral("Vehicle") } });
        QVERIFY(m_fix->context->save());
        CategoryThumbnailController photos(m_fix->context.get(), package());
        QObject vehicleWell, buildingWell;
        // The drop below comes from one of the two wells registered here.
        photos.setWells(&vehicleWell, &buildingWell);
        photos.showCategory(car);
        // No photo has been stored yet, so nothing is shown.
        QVERIFY(photos.picture().isNull());

        QString why;
        QVERIFY(WorkingPicture::store(twoColours({ 2000, 1000 }), package(), &why));
        EventBus::instance().post(Events::TBXImageViewThumbnailUpdated, &buildingWell);
        QVERIFY2(photos.problem().isEmpty(), qPrintable(photos.problem()));
        QCOMPARE(car->valueForKey("catPhotoFilename").toString(), fileName);
        // 2000 by 1000 brought to a longer side of 512 gives 512 by 256, both on disk and in the
        // picture shown.
        QCOMPARE(QImageReader(QDir(package()).filePath("Files/" + fileName)).size(), QSize(512, 256));
        QCOMPARE(photos.picture().size(), QSize(512, 256));
        // Files holds only the photo, with no temporaries beside it.
        QCOMPARE(filesUnder(QDir(package()).filePath("Files")), QStringList { fileName });

        // findPhoto keeps the chosen picture's own size; a bad one changes nothing.
        QVERIFY(photos.findPhoto(writeImage("house.PNG", { 900, 600 }, "PNG")));
        QCOMPARE(QImageReader(QDir(package()).filePath("Files/" + fileName)).size(), QSize(900, 600));
        QVERIFY(!photos.findPhoto(writeBytes("broken.jpg", jpegBytes({ 300, 300 }).left(300))));
        // Valid PNG data under an .svg name is refused while house.PNG in capitals was taken, so
        // the name's suffix decides as well as the contents.
        QVERIFY(!photos.findPhoto(writeImage("drawing.svg", { 10, 10 }, "PNG")));
        QCOMPARE(QImageReader(QDir(package()).filePath("Files/" + fileName)).size(), QSize(900, 600));
    }

    void categoryPhotoNameFromTheStoreCannotLeadOut()
    {
        ManagedObject *car
            = m_fix->category("Car", { { QStringLiteral("catPhotoFilename"), QStringLiteral("../sqldata") } });
        CategoryThumbnailController photos(m_fix->context.get(), package());
        // A stored name that climbs out of Files yields an empty path, and so no picture.
        QVERIFY(photos.photoPath(car).isEmpty());
        photos.showCategory(car);
        QVERIFY(photos.picture().isNull());
    }

    void extractorFetchesPictures()
    {
        LocalHttpServer server;
        LocalHttpServer::Reply picture;
        picture.contentType = "image/png";
        {
            QBuffer buffer(&picture.body);
            buffer.open(QIODevice::WriteOnly);
            twoColours({ 120, 80 }).save(&buffer, "PNG");
        }
        server.route("/pics/lamp.png", picture);
        server.route("/pics/..%2F..%2Fescape.png", picture);
        server.page("/page.html", "A page");
        // Declares the full length, sends only 20 bytes and keeps the connection open, so this
        // fetch can end only by the 500 ms timeout set below.
        LocalHttpServer::Reply stalled;
        stalled.contentType = "image/png";
        stalled.body = picture.body.left(20);
        stalled.declaredLength = picture.body.size();
        stalled.keepOpen = true;
        server.route("/slow.png", stalled);

        const QString temp = QDir(package()).filePath("Temp");
        TBXFileExtractor extractor(temp);
        extractor.setTimeoutMs(500);
        // Addresses on this host are read as image-search results, whose imgurl part is fetched
        // instead of the page.
        extractor.setImageSearchHost(QStringLiteral("127.0.0.1"));
        // A fixed clock makes the time-based name predictable: 700000000.25 becomes
        // 700000000.250000.jpg.
        Clock::setNow(Clock::dateWithTimeIntervalSinceReferenceDate(700000000.25));
        const QString plain = server.url("/pics/lamp.png").toString();
        const QString result = server.url("/imgres?q=1").toString() + "&imgurl="
            + server.url("/pics/lamp.png").toString() + "&imgrefurl=" + server.url("/page.html").toString();
        // The doubly encoded %252F reaches the server as %2F and so matches the route above;
        // decoded, the name would climb out of Temp.
        const QString climbing = server.url("/imgres").toString()
            + "&imgurl=" + server.url("/pics/..%252F..%252Fescape.png").toString() + "&imgrefurl=x";
        // Of the nine inputs, page.html, missing.png and slow.png fail and are dropped, leaving
        // six paths in input order.
        const QStringList paths = extractor.extractFilesFromDraggedArrayOfURLStrings(
            { plain, "file:///tmp/receipt.pdf", server.url("/page.html").toString(), result, "ftp://host/x.png",
              server.url("/missing.png").toString(), server.url("/slow.png").toString(), climbing, "just some text" });
        QCOMPARE(paths.size(), 6);
        // The plain address is saved under the clock name and the search result under the
        // picture's own name; the file address becomes its local path and the ftp address passes
        // through unchanged.
        QCOMPARE(paths.mid(0, 4),
                 QStringList(
                     { temp + "/700000000.250000.jpg", "/tmp/receipt.pdf", temp + "/lamp.png", "ftp://host/x.png" }));
        QCOMPARE(paths.mid(5), QStringList { "just some text" });
        // The name taken from the address stays one name inside Temp.
        const QFileInfo escaped(paths.at(4));
        QCOMPARE(escaped.absolutePath(), temp);
        QVERIFY2(escaped.fileName().endsWith("escape.png") && !escaped.fileName().startsWith('.'),
                 qPrintable(paths.at(4)));
        QCOMPARE(extractor.problems().size(), 3);
        // The PNG downloads are stored as JPEG at their own 120 by 80 size.
        QCOMPARE(QImageReader(paths.first()).format(), QByteArray("jpeg"));
        QCOMPARE(QImageReader(paths.first()).size(), QSize(120, 80));
        QCOMPARE(QImageReader(temp + "/lamp.png").format(), QByteArray("jpeg"));
        QStringList written { "700000000.250000.jpg", escaped.fileName(), "lamp.png" };
        written.sort();
        // Temp holds the three fetched pictures and nothing else.
        QCOMPARE(filesUnder(temp), written);

        // A name already there is not replaced.
        const QStringList again = extractor.extractFilesFromDraggedArrayOfURLStrings({ result });
        // lamp.png is already taken, so the second fetch gets lamp-1.png.
        QCOMPARE(again, QStringList { temp + "/lamp-1.png" });

        // The secure web scheme is fetched too, not passed on as a file name.
        QVERIFY(extractor.extractFilesFromDraggedArrayOfURLStrings({ "https://127.0.0.1:1/x.png" }).isEmpty());
        // problems() now holds only this call's failure, not the three from before.
        QCOMPARE(extractor.problems().size(), 1);
        // A picture that cannot be written is not handed on as if it were there.
        TBXFileExtractor blocked(QDir(package()).filePath("sqldata"));
        QVERIFY(blocked.extractFilesFromDraggedArrayOfURLStrings({ plain }).isEmpty());
        QCOMPARE(blocked.problems().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
