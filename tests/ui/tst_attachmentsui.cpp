/*
 * Drives the main window through simulated drops, clicks and keys against a fresh two-record test
 * library. The tests check that attached files appear in the file table, open in the viewer by
 * their kind, and that deleted files, records and source-list rows can be undone and redone. Each
 * test starts from init, which builds a library with the records "Camera" and "Lamp", creates
 * their folders, saves, and assembles the window from NavigationPanes, AttachmentsPane and
 * DeleteCommands. Files to attach are written into m_outside, a temporary folder apart from the
 * records' folders, so a copy can be told from its source. Alerts go to m_alerts and are recorded
 * instead of shown.
 */
#include "../navigation/NavigationTestSupport.h"

#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "navigation/FileController.h"
#include "navigation/FileListModel.h"
#include "navigation/FileViewerController.h"
#include "navigation/NavigationControllers.h"
#include "navigation/SourceListController.h"
#include "navigation/VisibleAssetController.h"
#include "records/DestructionController.h"
#include "store/UndoManager.h"
#include "ui/AttachmentsPane.h"
#include "ui/DeleteCommands.h"
#include "ui/FileTableView.h"
#include "ui/FileViewerWindow.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/RecordListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>

using namespace NavigationTestSupport;

// The record's files in the main window: dropping files on a record, the
// file table, viewing files by their kind, and deleting files, records and
// source-list rows.
class TestAttachmentsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    // Reset before m_lib in cleanup, so the panes built on the library's context are torn down
    // while that context still exists.
    std::unique_ptr<MainWindow> m_window;
    // Raw pointers to objects created against the window in init; they are reassigned on each init
    // and never deleted here.
    NavigationPanes *m_panes = nullptr;
    AttachmentsPane *m_files = nullptr;
    DeleteCommands *m_deletes = nullptr;
    ScriptedAlertPresenter m_alerts;
    // Lives as long as the test object, so a later test that writes a file of the same name
    // overwrites the earlier one.
    QTemporaryDir m_outside;

    // Looks the view up through the record area on each call rather than caching it.
    RecordListView *list() const { return m_panes->recordArea()->listView(); }

    // Writes a 64×48 solid magenta picture; QImage::save picks the format from the suffix of name,
    // so "front.png" becomes a PNG.
    QString image(const QString &name)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        const QString path = m_outside.filePath(name);
        picture.save(path);
        return path;
    }
    // Writes data under name in m_outside and returns the full path; the QFile is closed by its
    // destructor as the function returns, so the data is on disk before any drop reads it.
    QString file(const QString &name, const QByteArray &data)
    {
        QFile f(m_outside.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }
    // Drops `paths` at the centre of `index` in `view` (a drop is taken only after its drag entered).
    static void drop(QAbstractItemView *view, const QModelIndex &index, const QStringList &paths)
    {
        // The paths travel as file URLs, the form a drag from a file manager carries.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // With no valid index the drop lands at (5,5) of the viewport, which the tests use for
        // drops on the table as a whole rather than on a row.
        const QPoint at = index.isValid() ? view->visualRect(index).center() : QPoint(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &event);
    }
    // Reads the NameColumn of each row in the table's row order, as the user sees it.
    QStringList tableNames() const
    {
        QStringList names;
        QAbstractItemModel *model = m_files->table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, FileListModel::NameColumn).data().toString());
        return names;
    }
    void selectFile(const QString &name)
    {
        const int row = int(tableNames().indexOf(name));
        QVERIFY(row >= 0);
        FileTableView *table = m_files->table();
        // Clicks the centre of column 0 of the file's row, which selects that file in the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }

    // The undo manager of the library's context; undo and redo on it are what the delete tests
    // exercise.
    UndoManager &undo() const { return *m_lib->context->undoManager(); }
    // Clicks column 1, the same column the drops aim at.
    void clickRecord(int row)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(row, 1)).center());
    }
    // Posting the quitting event is what the delete tests follow with checks that deleted files
    // and folders are gone from disk.
    static void quit() { EventBus::instance().post(Events::TBXApplicationIsQuitting); }

private slots:
    void init()
    {
        // The presenter is set and emptied before the library and window exist, so any alert they
        // raise is recorded and counts start at zero.
        TBXRunAlertPanel::setPresenter(&m_alerts);
        m_alerts.clear();
        Settings::setValue(Settings::viewMode, 1);
        m_lib = std::make_unique<TestLibrary>();
        for (const char *item : { "Camera", "Lamp" }) {
            auto *record = Record::from(m_lib->record({ { "item", QString::fromLatin1(item) } }));
            // Each record's folder exists from the start; the delete tests check that it survives
            // a deletion and goes only at quit.
            QDir().mkpath(FileController::recordFolder(record));
        }
        // Saved before the window is built; the list is then expected to show both records.
        QVERIFY(m_lib->save());
        m_window = std::make_unique<MainWindow>();
        m_panes = new NavigationPanes(m_window.get(), m_lib->context.get(), 0);
        m_files = new AttachmentsPane(m_lib->context.get(), m_window.get());
        m_files->install(m_window.get());
        m_deletes = new DeleteCommands(m_window.get(), m_lib->context.get(), m_panes, m_files);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Polls until the list reaches two rows rather than assuming it is filled at once.
        QTRY_COMPARE(list()->model()->rowCount(), 2);
    }
    void cleanup()
    {
        m_window.reset();
        m_lib.reset();
        // Cleared last, after every widget that might raise an alert is gone.
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void fileTableModel()
    {
        // With QtTest reporting, any inconsistency the model shows while the drop inserts rows
        // fails this test.
        QAbstractItemModelTester tester(m_files->table()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Both files go onto row 0, so the table lists exactly these two names.
        drop(list(), list()->model()->index(0, 1), { file("a.txt", "a"), file("b.txt", "b") });
        QCOMPARE(tableNames(), (QStringList { "a.txt", "b.txt" }));
        // The model hands back a new QMimeData that the caller owns, hence the delete at the end.
        QMimeData *dragged = m_files->table()->model()->mimeData({ m_files->table()->model()->index(1, 0) });
        QCOMPARE(dragged->urls().size(), 1);
        QVERIFY(dragged->urls().first().toLocalFile().endsWith("/b.txt"));
        delete dragged;
    }

    void attachAndView()
    {
        QVERIFY(m_files->isVisible());
        // A drop onto a row of the list attaches to that record.
        const QString picture = image("front.png");
        // Dropping on row 1 attaches to that record only; the source file still exists afterwards,
        // so a drop copies rather than moves.
        drop(list(), list()->model()->index(1, 1), { picture });
        QTRY_COMPARE(tableNames(), QStringList { "front.png" });
        QVERIFY(QFileInfo::exists(picture));

        // Two records selected: a drop on the table gives each a copy.
        list()->selectAll();
        // Waits until the pane sees both records selected before the drop, or the copy would go to
        // one record only.
        QTRY_COMPARE(m_files->files().selectedRecords().size(), 2);
        // An invalid index drops on the table's empty area rather than a file row.
        drop(m_files->table(), {}, { file("receipt.pdf", "%PDF-1.4 not really") });
        for (Record *record : m_files->files().selectedRecords())
            QVERIFY(QFileInfo::exists(QDir(FileController::recordFolder(record)).filePath("receipt.pdf")));

        // Clicking row 1 narrows the selection back to one record, which now holds the picture and
        // the receipt.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(1, 1)).center());
        QTRY_COMPARE(tableNames(), (QStringList { "front.png", "receipt.pdf" }));
        selectFile("front.png");
        QTest::mouseClick(m_files->findChild<QPushButton *>("viewFileButton"), Qt::LeftButton);
        FileViewerWindow *viewer = m_files->viewerWindow();
        QTRY_VERIFY(viewer->isVisible());
        // The viewer shows its "image" page for the PNG, and adding pages is offered for it.
        QCOMPARE(viewer->shownPage(), QStringLiteral("image"));
        QVERIFY(viewer->findChild<QPushButton *>("addPageButton")->isEnabled());

        // A damaged PDF says so; the viewer follows the table's selection.
        selectFile("receipt.pdf");
        // The receipt's content is not a real PDF, so the viewer switches to its "message" page
        // with a non-empty message.
        QTRY_COMPARE(viewer->shownPage(), QStringLiteral("message"));
        QVERIFY(!m_files->viewer().message().isEmpty());

        // Pages added to the picture make it a PDF attachment.
        if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
            selectFile("front.png");
            QTRY_COMPARE(viewer->shownPage(), QStringLiteral("image"));
            // Replaces the viewer's file chooser so no dialog opens; it hands back a second
            // picture to add as a page.
            viewer->setFileChooser([this] { return QStringList { image("back.png") }; });
            QTest::mouseClick(viewer->findChild<QPushButton *>("addPageButton"), Qt::LeftButton);
            // The attachment is renamed from front.png to front.pdf and the viewer moves to its
            // "pdf" page.
            QTRY_COMPARE(tableNames(), (QStringList { "front.pdf", "receipt.pdf" }));
            QCOMPARE(viewer->shownPage(), QStringLiteral("pdf"));
        }

        // A file that vanished cannot be viewed.
        const QString name = tableNames().first();
        // Deletes the stored copy behind the table's back; the row stays listed.
        QFile::remove(QDir(m_files->viewer().pathToRecordFolder()).filePath(name));
        viewer->hide();
        selectFile(name);
        QTest::mouseClick(m_files->findChild<QPushButton *>("viewFileButton"), Qt::LeftButton);
        // Exactly one alert is expected, the first since init cleared the presenter.
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("File Open Error"));
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("The file '%1' cannot be found.").arg(name));
    }

    // Attach, view, delete with the file table's button; undo and redo; quit.
    void attachViewAndDelete()
    {
        // Attaches a text file to record 1, the same row clicked below.
        drop(list(), list()->model()->index(1, 1), { file("manual.txt", "read me") });
        // Attaching is a step of its own, as when a person clicks afterwards.
        QCoreApplication::processEvents();
        clickRecord(1);
        QTRY_COMPARE(tableNames(), QStringList { "manual.txt" });
        const QString stored
            = QDir(FileController::recordFolder(m_files->files().selectedRecords().first())).filePath("manual.txt");
        // Expected to be disabled while no file is selected.
        QPushButton *remove = m_files->removeButton();
        QVERIFY(!remove->isEnabled());
        selectFile("manual.txt");
        QTest::mouseClick(m_files->findChild<QPushButton *>("viewFileButton"), Qt::LeftButton);
        QTRY_VERIFY(m_files->viewerWindow()->isVisible());
        // Becomes enabled once a file is selected and shown in the viewer.
        QVERIFY(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_VERIFY(tableNames().isEmpty());
        // Removing the file from the table leaves it on disk and puts one entry in the destruction
        // controller's undo cache.
        QVERIFY(QFileInfo::exists(stored));
        QCOMPARE(m_deletes->destruction().undoCache().size(), 1);

        undo().undo();
        QTRY_COMPARE(tableNames(), QStringList { "manual.txt" });
        // After undo restored the row, redo removes it again; the file is still on disk.
        undo().redo();
        QTRY_VERIFY(tableNames().isEmpty());
        QVERIFY(QFileInfo::exists(stored));
        quit();
        // Only the quit event removes the stored file.
        QVERIFY(!QFileInfo::exists(stored));
    }

    // The Delete key deletes the selected record; its folder stays until quit.
    void deleteKeyDeletesTheRecord()
    {
        clickRecord(0);
        // value(0) gives null when nothing is selected, which the next check catches.
        Record *camera = m_files->files().selectedRecords().value(0);
        QVERIFY(camera);
        QCOMPARE(camera->item(), QStringLiteral("Camera"));
        const QString folder = FileController::recordFolder(camera);
        // The list needs focus for the key press to reach it.
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Delete);
        QTRY_COMPARE(list()->model()->rowCount(), 1);
        // The record is marked deleted and leaves the list, but its folder remains.
        QVERIFY(camera->isDeleted());
        QVERIFY(QFileInfo::exists(folder));
        undo().undo();
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        undo().redo();
        QTRY_COMPARE(list()->model()->rowCount(), 1);
        quit();
        // The folder goes only when the quit event is posted.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // "Delete 'name'" of the source list's context menu.
    void sourceListDeletesItsRow()
    {
        m_lib->category("Tools");
        m_lib->category("Garden");
        QVERIFY(m_lib->save());
        SourceListController &sources = m_panes->controllers().sourceList();
        // Asks the source column to refresh so it picks up the two new categories.
        EventBus::instance().post(Events::TBXRefreshRequestOfSourceColumn);
        QTRY_VERIFY(sources.visibleRowNames().contains("Garden"));
        // The index is taken after the wait above, so "Garden" is known to be present.
        const auto menu = sources.contextMenuForRow(int(sources.visibleRowNames().indexOf("Garden")));
        QVERIFY(menu);
        QCOMPARE(menu->deleteTitle, QStringLiteral("Delete 'Garden'"));
        // The views' selection since does not change what the row's Delete removes.
        clickRecord(0);
        // Deletes the row the context menu was opened for, even though a record was clicked since.
        sources.deleteSelectedRow();
        QTRY_VERIFY(!sources.visibleRowNames().contains("Garden"));
        QVERIFY(sources.visibleRowNames().contains("Tools"));
        // Both records stay and no alert was raised; only the category row goes.
        QCOMPARE(list()->model()->rowCount(), 2);
        QVERIFY(m_alerts.alerts().isEmpty());
    }

    // Around an undo the record selection stays and comes into view; around
    // a redo the views stay where they were.
    void undoAndRedoKeepTheSelection()
    {
        QList<ManagedObject *> items;
        // Names are zero-padded to two digits, so i = 5 gives "Item 05" and i = 50 gives "Item
        // 50".
        for (int i = 0; i < 60; ++i)
            items.append(m_lib->record({ { "item", QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')) } }));
        QVERIFY(m_lib->save());
        EventBus::instance().post(Events::TBXRecordControllerReqUpdate);
        // 62 rows: the 60 new records plus Camera and Lamp.
        QTRY_COMPARE(list()->model()->rowCount(), 62);
        QCoreApplication::processEvents();
        // Empties the undo stack so the undo below reverses only the deletion that follows.
        undo().removeAllActions();
        ArrayController &records = VisibleAssetController::sharedManager().recordArrayController();

        // The destruction controller is handed item 5 as the selection, then deletes it, leaving
        // 61 rows.
        m_deletes->destruction().getSelectedRecords({ items.at(5) });
        m_deletes->destruction().deleteMenuItem();
        QTRY_COMPARE(list()->model()->rowCount(), 61);
        // Item 50 is selected before the undo; the refreshes are flushed so the list shows that
        // selection.
        records.setSelectedObjects({ items.at(50) });
        m_panes->controllers().flushPendingRefreshes();
        // Scrolled to the top so the check at the end shows that the undo brought the selected row
        // into view.
        list()->scrollToTop();
        // Taken before the undo and called after it with true, which asks for the selection to be
        // kept and shown.
        const auto keptAroundUndo = m_deletes->keepRecordSelection();
        undo().undo();
        keptAroundUndo(true);
        QCOMPARE(list()->model()->rowCount(), 62);
        QCOMPARE(records.selectedObjects(), QList<ManagedObject *> { items.at(50) });
        const QRect row = list()->visualRect(list()->model()->index(records.selectionIndex(), 1));
        QVERIFY(list()->viewport()->rect().intersects(row));

        // A third of the way down, an arbitrary place the redo must not move.
        list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum() / 3);
        const int place = list()->verticalScrollBar()->value();
        const auto keptAroundRedo = m_deletes->keepRecordSelection();
        undo().redo();
        // Called with false after the redo: the selection is kept but the scroll position must
        // stay where it was.
        keptAroundRedo(false);
        QCOMPARE(list()->model()->rowCount(), 61);
        QCOMPARE(records.selectedObjects(), QList<ManagedObject *> { items.at(50) });
        QCOMPARE(list()->verticalScrollBar()->value(), place);
    }
};

// QTEST_MAIN with the widgets module creates a QApplication, which the window and the event
// sending need.
QTEST_MAIN(TestAttachmentsUi)
#include "tst_attachmentsui.moc"
