/*
 * Builds the web objects for the main window and ties them together. One PolicyDelegate for the
 * library's package path is shared by the download controller and the browser controller. The
 * browser pane goes into the record area, and the sheets and the download panel are parented to
 * the window. buildCommands adds New Web Group to the File menu and a Browser submenu to the View
 * menu; the browser and page actions stay disabled until the browser controller enables them.
 */
#include "ui/WebPanes.h"

#include "ui/DownloadPanel.h"
#include "ui/MainWindow.h"
#include "ui/QuickAddSheet.h"
#include "ui/RecordArea.h"
#include "ui/WebBrowserPane.h"
#include "ui/WebGroupSheet.h"
#include "web/DownloadPanelController.h"
#include "web/PolicyDelegate.h"
#include "web/QuickAddController.h"
#include "web/WebBrowserController.h"
#include "web/WebGroupViewController.h"
#include "web/WebProfile.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

// Members are built in declaration order, so the policy exists before the controllers that take
// its pointer, and the browser controller exists before the pane and quick-add sheet built from
// it.
WebPanes::WebPanes(MainWindow *window, RecordArea *recordArea, ManagedObjectContext *context,
                   const QString &packagePath)
    : QObject(window)
    , m_policy(std::make_unique<PolicyDelegate>(packagePath))
    , m_downloads(std::make_unique<DownloadPanelController>(WebProfile::shared(), m_policy.get()))
    , m_browser(std::make_unique<WebBrowserController>(context, packagePath, WebProfile::shared(), m_policy.get()))
    , m_editor(std::make_unique<WebGroupViewController>(context))
    , m_pane(new WebBrowserPane(m_browser.get()))
    , m_sheet(new WebGroupSheet(m_editor.get(), window))
    , m_quickAdd(new QuickAddSheet(&m_browser->quickAdd(), window))
    , m_panel(new DownloadPanel(m_downloads.get(), window))
{
    recordArea->setWebPane(m_pane);
    // The save dialog opens in the download folder with the suggested name filled in. For example,
    // a suggestion of a.pdf is offered as a.pdf inside that folder.
    m_downloads->setSavePathChooser([window](const QString &suggested) {
        return QFileDialog::getSaveFileName(window, tr("Save Download"),
                                            QDir(PolicyDelegate::downloadFolder()).filePath(suggested));
    });
    connect(m_browser.get(), &WebBrowserController::pageKept, window, [window](const QString &path, const QString &) {
        if (!path.isEmpty())
            window->statusBar()->showMessage(tr("Kept %1 in StashInbox").arg(QFileInfo(path).fileName()), 5000);
    });
    // Close takes the tab in front first while the browser has several.
    window->setCloseInterceptor([this] { return m_browser->closeSelectedTab(); });
    buildCommands(window);
}

WebPanes::~WebPanes()
{
    // The views go before the controller that owns their pages, when the
    // window has not taken them down already.
    delete m_pane.data();
}

void WebPanes::buildCommands(MainWindow *window)
{
    m_newWebGroup = new QAction(tr("New Web Group..."), this);
    m_newWebGroup->setObjectName(QStringLiteral("newWebGroupAction"));
    connect(m_newWebGroup, &QAction::triggered, m_editor.get(), &WebGroupViewController::newWebGroup);
    if (QMenu *file = window->menuNamed(QStringLiteral("fileMenu")))
        file->insertAction(file->actions().value(1), m_newWebGroup);

    const struct
    {
        const char *text;
        const char *name;
        QKeySequence shortcut;
        void (WebBrowserController::*slot)();
    } commands[] = {
        { QT_TR_NOOP("Edit Address..."), "editAddressAction", QKeySequence(QStringLiteral("Ctrl+L")),
          &WebBrowserController::editURLForTab },
        { QT_TR_NOOP("New Tab"), "newTabAction", QKeySequence::AddTab, &WebBrowserController::newTabButton },
        { QT_TR_NOOP("Reload Page"), "reloadAction", QKeySequence(QStringLiteral("Ctrl+R")),
          &WebBrowserController::reloadButton },
        { QT_TR_NOOP("Previous Tab"), "previousTabAction", QKeySequence::PreviousChild,
          &WebBrowserController::previousTab },
        { QT_TR_NOOP("Next Tab"), "nextTabAction", QKeySequence::NextChild, &WebBrowserController::nextTab },
        { QT_TR_NOOP("Bigger Text"), "biggerTextAction", QKeySequence::ZoomIn, &WebBrowserController::fontSizeBigger },
        { QT_TR_NOOP("Smaller Text"), "smallerTextAction", QKeySequence::ZoomOut,
          &WebBrowserController::fontSizeSmaller },
    };
    QMenu *menu = nullptr;
    if (QMenu *view = window->menuNamed(QStringLiteral("viewMenu"))) {
        view->addSeparator();
        menu = view->addMenu(tr("Browser"));
        menu->setObjectName(QStringLiteral("browserMenu"));
    }
    for (const auto &command : commands) {
        auto *action = new QAction(tr(command.text), this);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(command.shortcut);
        // Every browser command starts disabled until browserItemsEnabledChanged turns it on.
        action->setEnabled(false);
        connect(action, &QAction::triggered, m_browser.get(), command.slot);
        m_browserActions << action;
        if (menu)
            menu->addAction(action);
    }
    const QList<QAction *> pageActions = m_pane->pageActions();
    if (menu) {
        menu->addSeparator();
        menu->addActions(pageActions);
        menu->addSeparator();
        menu->addAction(tr("Clear Browser Cookies..."), window, [window] { askToClearCookies(window); });
    }
    // Page commands live in the window too, so their shortcuts work from any pane.
    window->addActions(m_browserActions);
    window->addActions(pageActions);
    for (QAction *action : pageActions)
        action->setEnabled(false);
    // One signal enables or disables all browser commands and page actions together.
    connect(m_browser.get(), &WebBrowserController::browserItemsEnabledChanged, this, [this](bool enabled) {
        for (QAction *action : m_browserActions + m_pane->pageActions())
            action->setEnabled(enabled);
    });
}

void WebPanes::askToClearCookies(QWidget *parent)
{
    if (QMessageBox::question(parent, tr("Clear Browser Cookies"),
                              tr("Sign out of every shop by forgetting the browser's cookies?"))
        == QMessageBox::Yes)
        WebProfile::clearCookies();
}
