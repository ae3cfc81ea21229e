/*
 * Runs the browser and the web group sheet inside a full main window. The test uses a local HTTP
 * server with two titled pages and a library with one category and a web group that links to both
 * pages. init rebuilds the library, window and panes for each test and waits until All Records is
 * selected. cleanup destroys the window before the library. clickRow clicks a source list row by
 * its title, mapping the title to its visible position.
 */
#include "../navigation/NavigationTestSupport.h"
#include "../web/LocalHttpServer.h"

#include "navigation/NavigationControllers.h"
#include "navigation/SourceListController.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/SourceListView.h"
#include "ui/WebBrowserPane.h"
#include "ui/WebPanes.h"
#include "web/WebBrowserController.h"
#include "web/WebGroupViewController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QWebEngineView>

using namespace NavigationTestSupport;

// The browser and the web group sheet in the main window, driven as a user would.
class TestWebWindow : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    // Recreated for each test, so every test starts with only Tools and Shops.
    std::unique_ptr<TestLibrary> m_lib;
    std::unique_ptr<MainWindow> m_window;
    // Never deleted by the test; these pointers are used only while m_window exists.
    NavigationPanes *m_panes = nullptr;
    WebPanes *m_web = nullptr;

    void clickRow(const QString &title)
    {
        SourceListView *tree = m_panes->sourceList();
        // Finds the title among the visible row names and turns its position into a model index; a
        // missing title gives -1 and an invalid index, which fails with the title as the message.
        const QModelIndex index
            = tree->indexAtPosition(int(m_panes->controllers().sourceList().visibleRowNames().indexOf(title)));
        QVERIFY2(index.isValid(), qPrintable(title));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

private slots:
    void init()
    {
        // These page titles become the tab texts "One" and "Two" once the pages load.
        m_server.page(QStringLiteral("/one"), QStringLiteral("One"));
        m_server.page(QStringLiteral("/two"), QStringLiteral("Two"));
        m_lib = std::make_unique<TestLibrary>();
        m_lib->category(QStringLiteral("Tools"));
        ManagedObject *group = m_lib->webGroup(QStringLiteral("Shops"));
        // Each path becomes a website named without its slash ("one" and "two") and is added to
        // the Shops group's website set.
        for (const char *path : { "/one", "/two" })
            group->mutableSetValueForKey(QStringLiteral("website"))
                .addObject(m_lib->insert(
                    QStringLiteral("Website"),
                    { { QStringLiteral("websiteName"), QString::fromLatin1(path + 1) },
                      { QStringLiteral("websiteURL"), m_server.url(QString::fromLatin1(path)).toString() } }));
        QVERIFY(m_lib->context->save());
        m_window = std::make_unique<MainWindow>();
        m_panes = new NavigationPanes(m_window.get(), m_lib->context.get(), 0);
        m_web = new WebPanes(m_window.get(), m_panes->recordArea(), m_lib->context.get(), m_lib->package);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Waits for the default selection so that every test starts from the same row.
        QTRY_COMPARE(m_panes->controllers().sourceList().currentRowName(), QStringLiteral("All Records"));
    }

    void cleanup()
    {
        // The window goes first because its panes work on the library's context.
        m_window.reset();
        m_lib.reset();
    }

    void webRowShowsTheBrowser()
    {
        // Browser actions stay disabled until a web row is selected.
        for (QAction *action : m_web->browserActions())
            QVERIFY(!action->isEnabled());
        clickRow(QStringLiteral("Shops"));
        QTRY_VERIFY(m_web->browserPane()->isVisible());
        for (QAction *action : m_web->browserActions())
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        WebBrowserPane *pane = m_web->browserPane();
        QCOMPARE(pane->tabBar()->count(), 2);
        QWebEngineView *view = pane->viewAt(0);
        QVERIFY(view);
        // Views are created lazily, when a tab is first shown.
        QVERIFY(!pane->viewAt(1)); // not shown yet, not made yet
        QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);
        // The long timeout allows for slow page loading in the web engine.
        QTRY_COMPARE_WITH_TIMEOUT(pane->tabBar()->tabText(0), QStringLiteral("One"), 30000);

        pane->tabBar()->setCurrentIndex(1);
        QVERIFY(pane->viewAt(1));
        QTRY_COMPARE_WITH_TIMEOUT(pane->tabBar()->tabText(1), QStringLiteral("Two"), 30000);

        // The Close command takes the tab in front while there are two.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // With two tabs open, Close removes the front tab and leaves the window open.
        m_window->closeMenuItem();
        QCOMPARE(pane->tabBar()->count(), 1);
        QVERIFY(m_window->isVisible());

        // Selecting a row that is not a web group hides the browser and disables its actions
        // again.
        clickRow(QStringLiteral("Tools"));
        QTRY_VERIFY(!pane->isVisible());
        for (QAction *action : m_web->browserActions())
            QVERIFY(!action->isEnabled());
    }

    void sheetAddsAGroup()
    {
        m_web->newWebGroupAction()->trigger();
        auto *sheet = m_window->findChild<QDialog *>(QStringLiteral("WebGroupSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Add Web Group"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("groupNameField")), "Hardware");
        auto *combo = sheet->findChild<QComboBox *>(QStringLiteral("websiteCombo"));
        combo->setEditText(QStringLiteral("Bolts"));
        auto *address = sheet->findChild<QLineEdit *>(QStringLiteral("addressField"));
        auto *addRemove = sheet->findChild<QPushButton *>(QStringLiteral("addRemoveButton"));
        // Disabled while the address field is empty.
        QVERIFY(!addRemove->isEnabled());
        // A javascript: address enables the button, but the click does not add it to the list.
        QTest::keyClicks(address, "javascript:alert(1)");
        QVERIFY(addRemove->isEnabled());
        QTest::mouseClick(addRemove, Qt::LeftButton);
        QCOMPARE(sheet->findChild<QListWidget *>(QStringLiteral("websiteList"))->count(), 0);
        address->clear();
        // A bare host name is accepted and listed.
        QTest::keyClicks(address, "bolts.example");
        QTest::mouseClick(addRemove, Qt::LeftButton);
        QCOMPARE(sheet->findChild<QListWidget *>(QStringLiteral("websiteList"))->count(), 1);
        // The main button saves the group and closes the sheet, and the new group becomes the
        // selected row.
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("mainButton")), Qt::LeftButton);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(m_web->editor().getGroupNamed(QStringLiteral("Hardware")));
        QTRY_COMPARE(m_panes->controllers().sourceList().currentRowName(), QStringLiteral("Hardware"));
    }
};

int main(int argc, char *argv[])
{
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // A hand-written main is used instead of QTEST_MAIN so the attribute can be set before the
    // application exists.
    TestWebWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webwindow.moc"
