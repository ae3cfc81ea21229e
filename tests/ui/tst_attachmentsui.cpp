#include "../navigation/NavigationTestSupport.h"

#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "navigation/FileController.h"
#include "navigation/FileListModel.h"
#include "navigation/FileViewerController.h"
#include "ui/AttachmentsPane.h"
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
#include <QStandardPaths>

using namespace NavigationTestSupport;

// The record's files in the main window: dropping files on a record, the
// file table, and viewing files by their kind.
class TestAttachmentsUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    std::unique_ptr<MainWindow> m_window;
    NavigationPanes *m_panes = nullptr;
    AttachmentsPane *m_files = nullptr;
    ScriptedAlertPresenter m_alerts;
    QTemporaryDir m_outside;

    RecordListView *list() const { return m_panes->recordArea()->listView(); }

    QString image(const QString &name)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        const QString path = m_outside.filePath(name);
        picture.save(path);
        return path;
    }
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
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPoint at = index.isValid() ? view->visualRect(index).center() : QPoint(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &event);
    }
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
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }

private slots:
    void init()
    {
        TBXRunAlertPanel::setPresenter(&m_alerts);
        m_alerts.clear();
        Settings::setValue(Settings::viewMode, 1);
        m_lib = std::make_unique<TestLibrary>();
        for (const char *item : { "Camera", "Lamp" }) {
            auto *record = Record::from(m_lib->record({ { "item", QString::fromLatin1(item) } }));
            QDir().mkpath(FileController::recordFolder(record));
        }
        QVERIFY(m_lib->save());
        m_window = std::make_unique<MainWindow>();
        m_panes = new NavigationPanes(m_window.get(), m_lib->context.get(), 0);
        m_files = new AttachmentsPane(m_lib->context.get(), m_window.get());
        m_files->install(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(list()->model()->rowCount(), 2);
    }
    void cleanup()
    {
        m_window.reset();
        m_lib.reset();
        TBXRunAlertPanel::setPresenter(nullptr);
    }

    void fileTableModel()
    {
        QAbstractItemModelTester tester(m_files->table()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        drop(list(), list()->model()->index(0, 1), { file("a.txt", "a"), file("b.txt", "b") });
        QCOMPARE(tableNames(), (QStringList { "a.txt", "b.txt" }));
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
        drop(list(), list()->model()->index(1, 1), { picture });
        QTRY_COMPARE(tableNames(), QStringList { "front.png" });
        QVERIFY(QFileInfo::exists(picture));

        // Two records selected: a drop on the table gives each a copy.
        list()->selectAll();
        QTRY_COMPARE(m_files->files().selectedRecords().size(), 2);
        drop(m_files->table(), {}, { file("receipt.pdf", "%PDF-1.4 not really") });
        for (Record *record : m_files->files().selectedRecords())
            QVERIFY(QFileInfo::exists(QDir(FileController::recordFolder(record)).filePath("receipt.pdf")));

        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(1, 1)).center());
        QTRY_COMPARE(tableNames(), (QStringList { "front.png", "receipt.pdf" }));
        selectFile("front.png");
        QTest::mouseClick(m_files->findChild<QPushButton *>("viewFileButton"), Qt::LeftButton);
        FileViewerWindow *viewer = m_files->viewerWindow();
        QTRY_VERIFY(viewer->isVisible());
        QCOMPARE(viewer->shownPage(), QStringLiteral("image"));
        QVERIFY(viewer->findChild<QPushButton *>("addPageButton")->isEnabled());

        // A damaged PDF says so; the viewer follows the table's selection.
        selectFile("receipt.pdf");
        QTRY_COMPARE(viewer->shownPage(), QStringLiteral("message"));
        QVERIFY(!m_files->viewer().message().isEmpty());

        // Pages added to the picture make it a PDF attachment.
        if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
            selectFile("front.png");
            QTRY_COMPARE(viewer->shownPage(), QStringLiteral("image"));
            viewer->setFileChooser([this] { return QStringList { image("back.png") }; });
            QTest::mouseClick(viewer->findChild<QPushButton *>("addPageButton"), Qt::LeftButton);
            QTRY_COMPARE(tableNames(), (QStringList { "front.pdf", "receipt.pdf" }));
            QCOMPARE(viewer->shownPage(), QStringLiteral("pdf"));
        }

        // A file that vanished cannot be viewed.
        const QString name = tableNames().first();
        QFile::remove(QDir(m_files->viewer().pathToRecordFolder()).filePath(name));
        viewer->hide();
        selectFile(name);
        QTest::mouseClick(m_files->findChild<QPushButton *>("viewFileButton"), Qt::LeftButton);
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("File Open Error"));
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("The file '%1' cannot be found.").arg(name));
    }
};

QTEST_MAIN(TestAttachmentsUi)
#include "tst_attachmentsui.moc"
