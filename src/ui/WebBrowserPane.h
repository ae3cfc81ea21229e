#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QWebEngineView;
class WebBrowserController;
class WebPage;

// The browser in the record area while a web group is selected: its buttons,
// the tab bar (one tab per row of the controller) and one page view per tab
// that has been shown. Pages get no context menu of their own.
class WebBrowserPane : public QWidget
{
    Q_OBJECT

public:
    explicit WebBrowserPane(WebBrowserController *controller, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_tabs; }
    QWebEngineView *viewAt(int index) const;
    QFrame *addressPopover() const { return m_popover; }
    // Back, forward, reload, smaller and bigger text, keep page (for menus).
    QList<QAction *> pageActions() const { return m_actions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildTabs();
    void updateTab(int index);
    void showSelected(int index);
    void addView(int index, WebPage *page);
    void renderPopover();

    WebBrowserController *m_controller;
    QTabBar *m_tabs;
    QStackedWidget *m_views;
    QWidget *m_blank;
    QHash<WebPage *, QWebEngineView *> m_viewOf;
    QFrame *m_popover;
    QLineEdit *m_address;
    QLabel *m_problem;
    QList<QAction *> m_actions;
    bool m_syncing = false;
};
