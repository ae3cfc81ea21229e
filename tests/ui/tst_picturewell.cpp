/*
 * Each test builds a fresh library with a Toys category and two records, Camera and Lamp. It then
 * builds a main window with navigation and thumbnail panes and waits until both records are
 * listed. Alerts go to a scripted presenter cleared per test. Pictures are written outside the
 * library and dropped through dropUrlsAt, which sends an enter event and only then a drop, or are
 * pasted from the clipboard. Web pictures come from a LocalHttpServer, including a reply that
 * stops part way to trigger the well's fetch time-out. Results are read from photo files, the
 * wells, files folders and the Temp folder.
 */
#include "../navigation/NavigationTestSupport.h"

#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "navigation/FileController.h"
#include "navigation/NavigationControllers.h"
#include "navigation/SourceListController.h"
#include "records/CategoryController.h"
#include "records/CategoryThumbnailController.h"
#include "records/RecordController.h"
#include "records/RecordThumbnailController.h"
#include "ui/AttachmentsPane.h"
#include "ui/CategoryDetailSheet.h"
#include "ui/FileTableView.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/RecordIconView.h"
#include "ui/RecordListView.h"
#include "ui/SourceListView.h"
#include "ui/TBXImageViewThumbnail.h"
#include "ui/ThumbnailPanes.h"
#include "web/LocalHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>

using namespace NavigationTestSupport;

// The picture wells offscreen: a picture dropped or pasted on the record
// form's well becomes the selected records' thumbnail; what holds no picture
// is refused with a message; a web picture is fetched, with a time-out;
// without a camera, taking a photo says so; the
// vehicle sheet's well stores the category photo.
class TestPictureWell : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    std::unique_ptr<MainWindow> m_window;
    NavigationPanes *m_panes = nullptr;
    ThumbnailPanes *m_pictures = nullptr;
    ScriptedAlertPresenter m_alerts;
    QTemporaryDir m_outside;
    // The two records made in init, in creation order: Camera, then Lamp.
    QList<Record *> m_records;

    RecordListView *list() const { return m_panes->recordArea()->listView(); }
    TBXImageViewThumbnail *well() const { return m_pictures->recordWell(); }

    // Saves a magenta picture of the given size, so the scaled thumbnail size can be checked
    // afterwards.
    QString image(const QString &name, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        const QString path = m_outside.filePath(name);
        picture.save(path);
        return path;
    }
    // Writes raw bytes under any name; used for files whose extension promises a picture they do
    // not hold.
    QString file(const QString &name, const QByteArray &data)
    {
        QFile f(m_outside.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }
    static bool drop(QWidget *target, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        return dropUrls(target, urls);
    }
    // A drop is taken only after its drag entered.
    static bool dropUrls(QWidget *target, const QList<QUrl> &urls) { return dropUrlsAt(target, {}, urls); }
    // A drop at `at` (none: the middle of the target).
    static bool dropUrlsAt(QWidget *target, QPoint at, const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // A null point means the centre, and QPoint() is (0,0), so a drop asked for at the exact
        // top-left corner is moved to the centre too.
        if (at.isNull())
            at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // A refused enter ends the drag with no drop sent, and false is returned.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &event);
        // Returns whether the target accepted the drop; tests compare this with the expected
        // outcome.
        return event.isAccepted();
    }
    // The local file path of the record's photo URL.
    QString thumbnailOf(Record *record) const { return record->photoURL().toLocalFile(); }

private slots:
    void init()
    {
        TBXRunAlertPanel::setPresenter(&m_alerts);
        m_alerts.clear();
        Settings::setValue(Settings::viewMode, 1);
        m_lib = std::make_unique<TestLibrary>();
        m_records.clear();
        // A category to drop web pictures on.
        m_lib->category(QStringLiteral("Toys"));
        for (const char *item : { "Camera", "Lamp" })
            m_records.append(Record::from(m_lib->record({ { "item", QString::fromLatin1(item) } })));
        QVERIFY(m_lib->save());
        m_window = std::make_unique<MainWindow>();
        m_panes = new NavigationPanes(m_window.get(), m_lib->context.get(), 0);
        // These thumbnail panes get no category controller or sheet; the category-photo test
        // builds its own.
        m_pictures = new ThumbnailPanes(m_window.get(), m_lib->context.get(), nullptr, nullptr);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Waits until the list shows both records before any test clicks rows.
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        QVERIFY(well());
    }
    void cleanup()
    {
        // Window before library, then the presenter is removed.
        m_window.reset();
        m_lib.reset();
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void dropOnSeveralRecords()
    {
        // Selects both records; the panes' selection follows later, hence QTRY.
        list()->selectAll();
        QTRY_COMPARE(m_pictures->recordThumbnails().selectedRecords().size(), 2);
        // A 1024 by 768 picture is stored at 512 by 384 for each selected record, and each
        // record's photo field equals its record ID text.
        QVERIFY(drop(well(), { image("front.png", { 1024, 768 }) }));
        for (Record *record : m_records) {
            QCOMPARE(QImageReader(thumbnailOf(record)).size(), QSize(512, 384));
            QCOMPARE(record->photo(), record->recordIDText());
        }
        // Two records have no one picture to show.
        QVERIFY(well()->picture().isNull());

        // With only row 0 selected, the well shows that record's 512 by 384 picture.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(0, 1)).center());
        QTRY_COMPARE(m_pictures->recordThumbnails().selectedRecords().size(), 1);
        QCOMPARE(well()->picture().size(), QSize(512, 384));
    }

    void pasteTakesPicturesOnly()
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(1, 1)).center());
        QTRY_COMPARE(m_pictures->recordThumbnails().selectedRecords().size(), 1);
        Record *record = m_pictures->recordThumbnails().selectedRecords().first();
        // Records TBXImageViewThumbnailUpdated posts so the test can count them.
        EventSpy spy({ Events::TBXImageViewThumbnailUpdated });

        // Text on the clipboard: paste fails, with no event and no thumbnail file.
        QApplication::clipboard()->setText(QStringLiteral("not a picture"));
        QVERIFY(!well()->paste());
        QVERIFY(spy.events.isEmpty());
        QVERIFY(!QFileInfo::exists(thumbnailOf(record)));

        // 300 by 600 is stored as 256 by 512: as in the other cases, the longer side ends at 512
        // and the ratio is kept.
        QImage copied(300, 600, QImage::Format_RGB32);
        copied.fill(Qt::darkBlue);
        QApplication::clipboard()->setImage(copied);
        QVERIFY(well()->paste());
        QCOMPARE(spy.events.size(), 1);
        // The event names the record well, so listeners can tell which well changed.
        QCOMPARE(spy.events.first().userInfo.value(EventKeys::identifier).toString(),
                 RecordThumbnailController::recordWellIdentifier);
        QCOMPARE(QImageReader(thumbnailOf(record)).size(), QSize(256, 512));
    }

    void refusalsAreTold_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text") << QByteArray("just words");
        // The length is passed because the bytes contain a zero byte; built from the pointer
        // alone, the array would stop there.
        QTest::newRow("cut JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    }
    void refusalsAreTold()
    {
        QFETCH(QByteArray, data);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(0, 1)).center());
        QTRY_COMPARE(m_pictures->recordThumbnails().selectedRecords().size(), 1);
        // A .jpg file holding no decodable picture is refused at the drop and raises one No
        // Picture alert naming the file. The photo stays empty.
        QVERIFY(!drop(well(), { file("bad.jpg", data) }));
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("No Picture"));
        QVERIFY(m_alerts.alerts().first().message.contains(QStringLiteral("bad.jpg")));
        QVERIFY(m_records.first()->photo().isEmpty());
    }

    void webPictures()
    {
        LocalHttpServer server;
        LocalHttpServer::Reply picture;
        picture.contentType = "image/jpeg";
        {
            // Encodes the picture as JPEG into the reply body in its own scope, so the buffer is
            // gone before the reply is routed and copied.
            QBuffer buffer(&picture.body);
            buffer.open(QIODevice::WriteOnly);
            QImage image(640, 320, QImage::Format_RGB32);
            image.fill(Qt::darkYellow);
            image.save(&buffer, "JPEG");
        }
        server.route("/shop/lamp.jpg", picture);
        // The stalled reply sends only 40 bytes, declares the full length and keeps the connection
        // open, so the fetch can end only by time-out.
        LocalHttpServer::Reply stalled = picture;
        stalled.body = picture.body.left(40);
        stalled.declaredLength = picture.body.size();
        stalled.keepOpen = true;
        server.route("/slow.jpg", stalled);

        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(0, 1)).center());
        QTRY_COMPARE(m_pictures->recordThumbnails().selectedRecords().size(), 1);
        Record *record = m_pictures->recordThumbnails().selectedRecords().first();
        // A 400 ms time-out keeps the stalled fetch short.
        well()->setFetchTimeoutMs(400);
        QVERIFY(dropUrls(well(), { server.url("/shop/lamp.jpg") }));
        // 640 by 320 is stored as 512 by 256.
        QCOMPARE(QImageReader(thumbnailOf(record)).size(), QSize(512, 256));
        // The stalled fetch is refused and told; the earlier thumbnail stays unchanged.
        QVERIFY(!dropUrls(well(), { server.url("/slow.jpg") }));
        QTRY_COMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(QImageReader(thumbnailOf(record)).size(), QSize(512, 256));

        // Dropped on the file table, a web picture is fetched and attached.
        AttachmentsPane files(m_lib->context.get());
        // Creates the record's files folder for the attachment to land in.
        QDir().mkpath(FileController::recordFolder(record));
        files.files().setSelectedRecords({ record });
        QVERIFY(dropUrls(files.table()->viewport(), { server.url("/shop/lamp.jpg") }));
        QCOMPARE(files.files().files().size(), 1);
        // The attached file's name ends in .jpg, as the URL does.
        const QString attached = files.files().files().first()->valueForKey("fileName").toString();
        QVERIFY2(attached.endsWith(".jpg"), qPrintable(attached));
        // A path the server has no route for attaches nothing and raises a second alert naming the
        // path.
        QVERIFY(!dropUrls(files.table()->viewport(), { server.url("/missing.jpg") }));
        QCOMPARE(files.files().files().size(), 1);
        QTRY_COMPARE(m_alerts.alerts().size(), 2);
        QVERIFY(m_alerts.alerts().last().message.contains(QStringLiteral("/missing.jpg")));
    }

    // Web addresses dropped on the source list and the record views are
    // fetched and then taken like dropped files: a new record in the category,
    // a file attached to the record dropped on, a new record between records.
    // An address that brings no picture makes nothing and is told.
    void webAddressDropsOnTheLists_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fetched");
        // Eight rows: each of the four targets once with the picture and once with an address the
        // server has no route for.
        for (const char *target : { "category row", "list record", "list between", "icon record" }) {
            QTest::addRow("%s", target) << QString::fromLatin1(target) << QStringLiteral("/shop/lamp.jpg") << true;
            QTest::addRow("%s, 404", target) << QString::fromLatin1(target) << QStringLiteral("/missing.jpg") << false;
        }
    }
    void webAddressDropsOnTheLists()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFETCH(bool, fetched);
        LocalHttpServer server;
        LocalHttpServer::Reply picture;
        picture.contentType = "image/png";
        {
            QBuffer buffer(&picture.body);
            buffer.open(QIODevice::WriteOnly);
            // A 300 by 200 PNG, served under a .jpg path with a PNG content type.
            QImage(300, 200, QImage::Format_RGB32).save(&buffer, "PNG");
        }
        server.route("/shop/lamp.jpg", picture);
        RecordController records(m_lib->context.get(), m_lib->package);
        AttachmentsPane files(m_lib->context.get());
        // Every record gets a files folder, so an attachment can land on either one.
        for (Record *record : m_records)
            QDir().mkpath(FileController::recordFolder(record));
        const auto allRecords = [this] {
            return m_lib->context->executeFetchRequest({ Record::Entity, Predicate(), {}, 0 });
        };
        // Counts the plain files in a record's folder.
        const auto attached = [](const Record *record) {
            return QDir(FileController::recordFolder(record)).entryList(QDir::Files).size();
        };
        const QList<QUrl> urls { server.url(path) };

        bool accepted = false;
        if (target == QLatin1String("category row")) {
            SourceListView *sources = m_panes->sourceList();
            // Finds the Toys row by its place among the visible row names and scrolls to it, so
            // its rect is on screen.
            const QModelIndex row = sources->indexAtPosition(
                int(m_panes->controllers().sourceList().visibleRowNames().indexOf(QStringLiteral("Toys"))));
            QVERIFY(row.isValid());
            sources->scrollTo(row);
            accepted = dropUrlsAt(sources->viewport(), sources->visualRect(row).center(), urls);
        } else if (target == QLatin1String("icon record")) {
            // Switches to icons and waits until the view shows both records with laid-out rects.
            m_window->findChild<QAction *>(QStringLiteral("viewAsIcons"))->trigger();
            RecordIconView *icons = m_panes->recordArea()->iconView();
            QTRY_VERIFY(icons->isVisible() && icons->model()->rowCount() == 2);
            QTRY_VERIFY(icons->visualRect(icons->model()->index(0, 0)).isValid());
            accepted = dropUrlsAt(icons->viewport(), icons->visualRect(icons->model()->index(0, 0)).center(), urls);
        } else {
            const QRect first = list()->visualRect(list()->model()->index(0, 1));
            const QRect last = list()->visualRect(list()->model()->index(1, 1));
            const bool onRecord = target == QLatin1String("list record");
            accepted = dropUrlsAt(list()->viewport(),
                                  onRecord ? first.center() : QPoint(last.center().x(), last.bottom() + 20), urls);
        }

        // The drop is accepted only when the fetch brought a picture.
        QCOMPARE(accepted, fetched);
        if (!fetched) {
            QTRY_COMPARE(m_alerts.alerts().size(), 1);
            QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("No Picture"));
            QVERIFY(m_alerts.alerts().first().message.contains(path));
            // A failed fetch makes no record and attaches nothing.
            QCOMPARE(allRecords().size(), 2);
            for (Record *record : m_records)
                QCOMPARE(attached(record), 0);
            return;
        }
        QVERIFY(m_alerts.alerts().isEmpty());
        const QList<ManagedObject *> all = allRecords();
        // list record and icon record end in record: the picture joins one existing record.
        if (target.endsWith(QLatin1String("record"))) {
            QCOMPARE(all.size(), 2);
            // Attached to the one record dropped on.
            QTRY_COMPARE(attached(m_records.at(0)) + attached(m_records.at(1)), 1);
        } else {
            // Otherwise a third record exists; the one not among m_records is the new one.
            QCOMPARE(all.size(), 3);
            Record *made = nullptr;
            for (ManagedObject *object : all)
                if (!m_records.contains(Record::from(object)))
                    made = Record::from(object);
            QVERIFY(made);
            if (target == QLatin1String("category row"))
                QCOMPARE(made->category(), QStringLiteral("Toys"));
            QTRY_COMPARE(attached(made), 1);
        }
        // The picture was fetched into the library's Temp folder.
        QCOMPARE(QDir(m_lib->package + QStringLiteral("/Temp")).entryList(QDir::Files).size(), 1);
    }

    void noCameraSaysSo()
    {
        // With no camera found, takePhoto raises one No Camera alert and opens no camera sheet.
        m_pictures->takePhoto();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("No Camera"));
        QVERIFY(!m_window->findChild<QDialog *>(QStringLiteral("CameraPhotoSheet")));
    }

    void vehicleSheetStoresTheCategoryPhoto()
    {
        CategoryController categories(m_lib->context.get());
        auto *sheet = new CategoryDetailSheet(&categories, m_window.get());
        // These panes are given the category controller and sheet, so they have a category well.
        ThumbnailPanes pictures(m_window.get(), m_lib->context.get(), &categories, sheet);
        ManagedObject *car = m_lib->insert(
            QStringLiteral("Category"),
            { { "categoryName", QStringLiteral("Car") }, { "categoryType", QStringLiteral("Vehicle") } });
        QVERIFY(m_lib->save());
        QVERIFY(categories.selectCategoryNamed(QStringLiteral("Car")));
        // Opens the detail sheet for the selected category; it appears later, hence QTRY.
        categories.handleEditCategoryFolder();
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(pictures.categoryWell()->picture().isNull());
        QVERIFY(drop(pictures.categoryWell(), { image("car.png", { 800, 400 }) }));
        // The category's photo file name is categoryImage- followed by its name, and 800 by 400 is
        // kept as 512 by 256.
        QCOMPARE(car->valueForKey(QStringLiteral("catPhotoFilename")).toString(), QStringLiteral("categoryImage-Car"));
        QCOMPARE(pictures.categoryWell()->picture().size(), QSize(512, 256));
        // The record well did not take it.
        for (Record *record : m_records)
            QVERIFY(record->photo().isEmpty());
    }
};

QTEST_MAIN(TestPictureWell)
#include "tst_picturewell.moc"
