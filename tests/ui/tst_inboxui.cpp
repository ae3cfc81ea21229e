/*
 * Exercises the inbox pane inside a real main window. Each test gets a fresh TestLibrary with an
 * inbox folder and one record, Lamp, with its own files folder. The window carries the navigation,
 * attachments and inbox panes. Files are written straight into the folder the inbox monitor reads,
 * and tests wait for the list to catch up before clicking, deleting, opening, previewing or
 * dragging through the list's viewport and buttons. cleanup destroys the window before the
 * library.
 */
#include "../navigation/NavigationTestSupport.h"

#include "base/Settings.h"
#include "navigation/DraggingDictionaryCreator.h"
#include "navigation/FileController.h"
#include "navigation/FileViewerController.h"
#include "navigation/StashInboxMonitor.h"
#include "ui/AttachmentsPane.h"
#include "ui/FileViewerWindow.h"
#include "ui/InboxPane.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/RecordListView.h"
#include "ui/SourceListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>

using namespace NavigationTestSupport;

// The inbox list in the main window: what it shows, opening, previewing,
// deleting and dragging its files.
class TestInboxUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    std::unique_ptr<MainWindow> m_window;
    // Plain pointers to panes handed the window at construction; they must not be used after
    // cleanup resets the window.
    NavigationPanes *m_panes = nullptr;
    AttachmentsPane *m_files = nullptr;
    InboxPane *m_inbox = nullptr;

    // Writes into the monitored inbox folder and aborts the whole run if the file cannot be
    // written in full, since later checks depend on it existing.
    QString inboxFile(const QString &name, const QByteArray &data = "data")
    {
        QFile f(QDir(m_inbox->monitor().inboxPath()).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }
    // Saves a real 64 by 48 picture, in the format the name's extension picks, so the viewer and
    // preview can decode it.
    QString inboxImage(const QString &name)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = QDir(m_inbox->monitor().inboxPath()).filePath(name);
        if (!picture.save(path))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Reads the display text of column 0 for each row, in the order the list shows them.
    QStringList shown() const
    {
        QStringList names;
        for (int row = 0; row < m_inbox->list()->model()->rowCount(); ++row)
            names.append(m_inbox->list()->model()->index(row, 0).data().toString());
        return names;
    }
    void click(const QString &name, Qt::KeyboardModifiers modifiers = {})
    {
        QListView *list = m_inbox->list();
        // indexOf gives -1 for a name that is not shown, which the QVERIFY catches before any
        // click.
        const int row = int(shown().indexOf(name));
        QVERIFY(row >= 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    QPushButton *button(const char *name) const { return m_inbox->findChild<QPushButton *>(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        // Stores view mode 1 before the window is built, so every test starts from the same
        // setting.
        Settings::setValue(Settings::viewMode, 1);
        m_lib = std::make_unique<TestLibrary>();
        // The inbox folder is created before the panes, so the monitor has a folder to read from
        // the start.
        QDir().mkpath(StashInboxMonitor::inboxPathOfPackage(m_lib->package));
        auto *record = Record::from(m_lib->record({ { "item", QStringLiteral("Lamp") } }));
        QDir().mkpath(FileController::recordFolder(record));
        QVERIFY(m_lib->save());
        m_window = std::make_unique<MainWindow>();
        m_panes = new NavigationPanes(m_window.get(), m_lib->context.get(), 0);
        m_files = new AttachmentsPane(m_lib->context.get(), m_window.get());
        m_files->install(m_window.get());
        m_inbox = new InboxPane(m_lib->package, m_files, m_window.get());
        m_inbox->install(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // Window first, then library: the panes were given the library's context.
        m_window.reset();
        m_lib.reset();
    }

    void listFollowsTheFolder()
    {
        // Under the source list, in the window's left column.
        auto *column = qobject_cast<QSplitter *>(m_inbox->parentWidget());
        QVERIFY(column);
        QCOMPARE(column->widget(0), static_cast<QWidget *>(m_panes->sourceList()));
        QVERIFY(m_inbox->isVisible());
        QAbstractItemModelTester tester(m_inbox->list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Written as b then a, plus .DS_Store: the list must show only the two PDFs, sorted by
        // name.
        inboxFile("b.pdf");
        inboxFile("a.pdf");
        inboxFile(".DS_Store");
        // QTRY waits up to 2 seconds for the monitor to pick up the new files.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (QStringList { "a.pdf", "b.pdf" }), 2000);
        // With nothing selected, Delete is disabled.
        QVERIFY(!button("inboxDeleteButton")->isEnabled());
        click("b.pdf");
        QCOMPARE(m_inbox->monitor().selectedNames(), QStringList { "b.pdf" });
        // The selection outlives polls and new arrivals.
        inboxFile("c.pdf");
        // When c.pdf arrives, the selection must stay exactly b.pdf and not be cleared by the list
        // refreshing.
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 3, 2000);
        QCOMPARE(m_inbox->list()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(m_inbox->list()->selectionModel()->selectedRows().first().data().toString(), QStringLiteral("b.pdf"));
    }

    void deleteMovesToTheTrash()
    {
        inboxFile("a.pdf");
        inboxFile("b.pdf");
        inboxFile("keep.pdf");
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 3, 2000);
        click("a.pdf");
        // Control-click adds b.pdf to the a.pdf selection, and the monitor reports both names.
        click("b.pdf", Qt::ControlModifier);
        QCOMPARE(m_inbox->monitor().selectedNames(), (QStringList { "a.pdf", "b.pdf" }));
        QVERIFY(button("inboxDeleteButton")->isEnabled());
        QTest::mouseClick(button("inboxDeleteButton"), Qt::LeftButton);
        // Both selected files leave the list at once; the selection empties and Delete is disabled
        // again.
        QCOMPARE(shown(), QStringList { "keep.pdf" });
        QVERIFY(!m_inbox->list()->selectionModel()->hasSelection());
        QVERIFY(!button("inboxDeleteButton")->isEnabled());
        // The Delete key in the list does the same.
        click("keep.pdf");
        QTest::keyClick(m_inbox->list(), Qt::Key_Delete);
        QCOMPARE(shown(), QStringList {});
    }

    void openAndPreview()
    {
        const QString front = inboxImage("front.png");
        const QString notes = inboxFile("notes.txt", "hello");
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 2, 2000);
        // With a record selected, as when a picture of its own is open.
        RecordListView *records = m_panes->recordArea()->listView();
        QTRY_COMPARE(records->model()->rowCount(), 1);
        // Clicks column 1 of row 0 to select the only record, Lamp.
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {},
                          records->visualRect(records->model()->index(0, 1)).center());
        QTRY_COMPARE(m_files->files().selectedRecords().size(), 1);
        click("front.png");
        // Row 0 is front.png, which sorts before notes.txt; double-clicking it opens the
        // attachments pane's viewer on its image page.
        QTest::mouseDClick(m_inbox->list()->viewport(), Qt::LeftButton, {},
                           m_inbox->list()->visualRect(m_inbox->list()->model()->index(0, 0)).center());
        FileViewerWindow *viewer = m_files->viewerWindow();
        QTRY_VERIFY(viewer->isVisible());
        QCOMPARE(viewer->shownPage(), QStringLiteral("image"));
        QCOMPARE(m_files->viewer().path(), front);
        // An inbox file is not an attachment: no pages can be added to it here.
        QVERIFY(!m_files->viewer().canAddPages());
        // The open viewer follows the inbox selection.
        click("notes.txt");
        QTRY_COMPARE(m_files->viewer().path(), notes);

        click("front.png");
        // Preview opens a separate window titled with the file name, showing the picture in a
        // label.
        QTest::mouseClick(button("inboxPreviewButton"), Qt::LeftButton);
        QWidget *preview = m_inbox->previewWindow();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("front.png"));
        QVERIFY(!preview->findChild<QLabel *>()->pixmap().isNull());
    }

    void dragsOut()
    {
        const QString path = inboxFile("receipt.pdf", "paid");
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 1, 2000);
        click("receipt.pdf");
        QListView *list = m_inbox->list();
        // mimeData returns a new object owned by the caller, hence the unique_ptr; it carries the
        // file's local URL.
        std::unique_ptr<QMimeData> data(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
        QCOMPARE(data->urls(), QList<QUrl> { QUrl::fromLocalFile(path) });
        // The list starts the drag: its drops file the entry out of the inbox.
        QVERIFY(list->dragEnabled());
        // Built with the list as the drag source, the payload is marked as coming from the inbox
        // and carries the file path.
        const QVariantMap payload = DraggingDictionaryCreator::createDraggingDictionary(data.get(), list);
        QCOMPARE(payload.value("source").toString(), QStringLiteral("inbox"));
        QCOMPARE(payload.value("filePathArray").toStringList(), QStringList { path });

        // The same files dragged from another program are only copied, inbox or not.
        RecordListView *records = m_panes->recordArea()->listView();
        QTRY_COMPARE(records->model()->rowCount(), 1);
        const QPoint at = records->visualRect(records->model()->index(0, 1)).center();
        // Enter and drop are sent straight to the record row, as from another program: the events
        // carry no drag source.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(records->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(records->viewport(), &drop);
        QTRY_COMPARE(m_files->files().files().size(), 1);
        // The file was attached as a copy, so the inbox file still exists.
        QVERIFY(QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestInboxUi)
#include "tst_inboxui.moc"
