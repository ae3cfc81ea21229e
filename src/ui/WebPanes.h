#pragma once

#include "ui/WebBrowserPane.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DownloadPanel;
class DownloadPanelController;
class MainWindow;
class ManagedObjectContext;
class PolicyDelegate;
class QAction;
class QWidget;
class QuickAddSheet;
class RecordArea;
class WebBrowserController;
class WebGroupSheet;
class WebGroupViewController;

// Puts web shopping into the main window: the browser in the record area
// while a web group is selected, the web group sheet, the quick-add sheet, the
// download panel, and their commands in the menus.
class WebPanes : public QObject
{
    Q_OBJECT

public:
    WebPanes(MainWindow *window, RecordArea *recordArea, ManagedObjectContext *context, const QString &packagePath);
    ~WebPanes() override;

    WebBrowserController &browser() const { return *m_browser; }
    WebGroupViewController &editor() const { return *m_editor; }
    DownloadPanelController &downloads() const { return *m_downloads; }
    WebBrowserPane *browserPane() const { return m_pane; }
    DownloadPanel *downloadPanel() const { return m_panel; }
    // The seven commands that work only while a web group is selected.
    const QList<QAction *> &browserActions() const { return m_browserActions; }
    QAction *newWebGroupAction() const { return m_newWebGroup; }

    // Asks, then forgets the browser's cookies (the View > Browser menu and the
    // Websites pane of the preferences).
    static void askToClearCookies(QWidget *parent);

private:
    void buildCommands(MainWindow *window);

    std::unique_ptr<PolicyDelegate> m_policy;
    std::unique_ptr<DownloadPanelController> m_downloads;
    std::unique_ptr<WebBrowserController> m_browser;
    std::unique_ptr<WebGroupViewController> m_editor;
    QPointer<WebBrowserPane> m_pane;
    WebGroupSheet *m_sheet;
    QuickAddSheet *m_quickAdd;
    DownloadPanel *m_panel;
    QList<QAction *> m_browserActions;
    QAction *m_newWebGroup = nullptr;
};
