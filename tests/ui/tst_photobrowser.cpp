/*
 * Checks the photo browser installed into a main window: its hidden dock, its View-menu action and
 * a fixture photo library with four albums. It walks album selection, the picture model's paths, a
 * thumbnail delivered later and the drag payload built from the model's mime data. It then offers
 * a file that is not a library and expects one alert, with the shown library kept.
 */
#include "exchange/PhotoFixtures.h"

#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "exchange/PhotoBrowserController.h"
#include "navigation/DragPayload.h"
#include "ui/MainWindow.h"
#include "ui/PhotoPictureModel.h"
#include "ui/iPhotoBrowser.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// The photo browser in the main window: its dock and command, albums,
// pictures with thumbnails, and dragging pictures out.
class TestPhotoBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { Settings::setFilePath(m_dir.filePath("settings.ini")); }

    void browseAndDrag()
    {
        ScriptedAlertPresenter alerts;
        TBXRunAlertPanel::setPresenter(&alerts);
        MainWindow window;
        iPhotoBrowser *browser = iPhotoBrowser::install(&window, QDir::homePath());
        auto *dock = window.findChild<QDockWidget *>("photoLibrariesDock");
        // Installed but not shown: the dock starts hidden.
        QVERIFY(dock && dock->isHidden());
        QAction *show = window.findChild<QAction *>("photoLibrariesAction");
        QVERIFY(show && window.menuNamed("viewMenu")->actions().contains(show));

        const QString library = PhotoFixtures::photosLibrary(m_dir.filePath("Mine.photoslibrary"));
        QVERIFY(browser->useLibrary(library));
        // Albums may load later, so QTRY waits for all four; the first album is then current and
        // holds two pictures.
        QTRY_COMPARE(browser->albumList()->count(), 4);
        QCOMPARE(browser->albumList()->currentRow(), 0);
        QCOMPARE(browser->pictureModel()->rowCount(), 2);
        QVERIFY(browser->statusLabel()->text().contains("../../../../etc/passwd"));

        // Watches the model's consistency through the album change that follows.
        QAbstractItemModelTester tester(browser->pictureModel());
        // The second of the two "Holiday" albums shows its own picture.
        browser->albumList()->setCurrentRow(2);
        const QString b = library + "/Masters/2013/06/08/b.png";
        QCOMPARE(browser->pictureModel()->paths(), QStringList { b });
        const QModelIndex first = browser->pictureModel()->index(0);
        // The first decoration request starts the thumbnail work and returns a placeholder.
        browser->pictureModel()->data(first, Qt::DecorationRole);
        // The thumbnail arrives from a worker in place of the placeholder.
        const auto thumbnailColour = [&] {
            const QIcon icon = qvariant_cast<QIcon>(browser->pictureModel()->data(first, Qt::DecorationRole));
            // Samples the centre pixel of an 8 by 6 rendering. It becomes dark cyan once the real
            // thumbnail replaces the placeholder.
            return icon.pixmap(QSize(8, 6)).toImage().pixelColor(4, 3);
        };
        QTRY_COMPARE(thumbnailColour(), QColor(Qt::darkCyan));

        std::unique_ptr<QMimeData> data(browser->pictureModel()->mimeData({ first }));
        const QVariantMap payload = DragPayload::fromMimeData(data.get());
        QCOMPARE(payload.value(EventKeys::source).toString(), QString("iphoto"));
        QCOMPARE(payload.value(EventKeys::filePathArray).toStringList(), QStringList { b });

        // settings.ini exists but is no library: useLibrary returns false and raises the alert.
        QVERIFY(!browser->useLibrary(m_dir.filePath("settings.ini")));
        QCOMPARE(alerts.alerts().size(), 1);
        QCOMPARE(alerts.alerts().first().title, QString("This is not a photo library"));
        QCOMPARE(browser->albumList()->count(), 4); // the library shown stays
        TBXRunAlertPanel::setPresenter(nullptr);
    }
};

QTEST_MAIN(TestPhotoBrowser)
#include "tst_photobrowser.moc"
