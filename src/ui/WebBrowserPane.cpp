/*
 * Shows the web browser controller as a tab bar with buttons, a stack of page views and an address
 * pop-over. The controller is a list model with one row per tab. Row resets, inserts and removes
 * rebuild every tab, data changes retext the changed tabs, and pageCreated adds a view. Tab clicks
 * go back to the controller through selectTab, and m_syncing keeps the tab changes the pane makes
 * itself from being echoed back. The pop-over mirrors the controller's address state on each
 * popoverChanged.
 */
#include "ui/WebBrowserPane.h"

#include "web/WebBrowserController.h"
#include "web/WebPage.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

WebBrowserPane::WebBrowserPane(WebBrowserController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_tabs(new QTabBar)
    , m_views(new QStackedWidget)
    , m_blank(new QWidget)
    , m_popover(new QFrame(this, Qt::Popup))
    , m_address(new QLineEdit)
    , m_problem(new QLabel)
{
    setObjectName(QStringLiteral("webBrowserPane"));
    const struct
    {
        const char *text;
        QStyle::StandardPixmap icon;
        const char *shortcut;
        void (WebBrowserController::*slot)();
    } commands[]
        = { { QT_TR_NOOP("Back"), QStyle::SP_ArrowBack, "Alt+Left", &WebBrowserController::backButton },
            { QT_TR_NOOP("Forward"), QStyle::SP_ArrowForward, "Alt+Right", &WebBrowserController::forwardButton },
            { QT_TR_NOOP("Save Web Archive..."), QStyle::SP_DialogSaveButton, "Ctrl+Shift+S",
              &WebBrowserController::saveAsWebArchive } };
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 0);
    // Each table row becomes an action with a translated text, icon and shortcut, plus a button
    // beside the tabs that triggers the controller's slot.
    for (const auto &command : commands) {
        auto *action = new QAction(style()->standardIcon(command.icon), tr(command.text), this);
        action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
        connect(action, &QAction::triggered, controller, command.slot);
        auto *button = new QToolButton;
        button->setDefaultAction(action);
        bar->addWidget(button);
        m_actions << action;
    }
    m_tabs->setObjectName(QStringLiteral("webTabBar"));
    m_tabs->setTabsClosable(true);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setDocumentMode(true);
    bar->addWidget(m_tabs, 1);

    // The blank widget is the stack's first page and stands in whenever the selected tab has no
    // view.
    m_views->addWidget(m_blank);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_views, 1);

    auto *popoverLayout = new QVBoxLayout(m_popover);
    m_address->setObjectName(QStringLiteral("webAddressField"));
    m_address->setMinimumWidth(360);
    m_address->setPlaceholderText(QStringLiteral("https://"));
    m_problem->setWordWrap(true);
    popoverLayout->addWidget(m_address);
    popoverLayout->addWidget(m_problem);
    m_popover->setFrameShape(QFrame::StyledPanel);
    m_popover->installEventFilter(this);
    // Only Return sends the address; typing alone tells the controller nothing.
    connect(m_address, &QLineEdit::returnPressed, this, [this] { m_controller->URLCommitted(m_address->text()); });

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Skipped while rebuildTabs or showSelected changes the current tab, because each removal
        // and re-add would otherwise send a selection back to the controller.
        if (!m_syncing)
            m_controller->selectTab(index);
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, controller, &WebBrowserController::closeTab);
    connect(controller, &QAbstractItemModel::modelReset, this, &WebBrowserPane::rebuildTabs);
    connect(controller, &QAbstractItemModel::rowsInserted, this, &WebBrowserPane::rebuildTabs);
    connect(controller, &QAbstractItemModel::rowsRemoved, this, &WebBrowserPane::rebuildTabs);
    connect(controller, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            updateTab(row);
    });
    connect(controller, &WebBrowserController::pageCreated, this, &WebBrowserPane::addView);
    connect(controller, &WebBrowserController::selectedTabChanged, this, &WebBrowserPane::showSelected);
    connect(controller, &WebBrowserController::popoverChanged, this, &WebBrowserPane::renderPopover);
    rebuildTabs();
}

QWebEngineView *WebBrowserPane::viewAt(int index) const
{
    // A page with no view yet gives null, which showSelected turns into the blank page.
    return m_viewOf.value(m_controller->pageAt(index));
}

void WebBrowserPane::addView(int index, WebPage *page)
{
    auto *view = new QWebEngineView;
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    m_views->addWidget(view);
    m_viewOf.insert(page, view);
    // When a page is destroyed, its view leaves the map and is deleted later. The view is the
    // connection's context, so the connection is dropped if the view goes first.
    connect(page, &QObject::destroyed, view, [this, page, view] {
        m_viewOf.remove(page);
        view->deleteLater();
    });
    // A page created for the selected row is shown at once; other pages wait until showSelected
    // picks them.
    if (index == m_controller->indexOfSelected())
        m_views->setCurrentWidget(view);
}

void WebBrowserPane::rebuildTabs()
{
    m_syncing = true;
    // Removing from the front until empty clears every tab before one tab per controller row is
    // added and filled.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int row = 0; row < m_controller->rowCount(); ++row) {
        m_tabs->addTab(QString());
        updateTab(row);
    }
    m_syncing = false;
    // The selection is reapplied after the rebuild, because removing and adding tabs moves the tab
    // bar's current index on its own.
    showSelected(m_controller->indexOfSelected());
}

void WebBrowserPane::updateTab(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return;
    const QModelIndex row = m_controller->index(index);
    m_tabs->setTabText(index, row.data(Qt::DisplayRole).toString());
    m_tabs->setTabToolTip(index, row.data(WebBrowserController::UrlRole).toString());
    m_tabs->setTabIcon(index,
                       row.data(WebBrowserController::IsProcessingRole).toBool()
                           ? style()->standardIcon(QStyle::SP_BrowserReload)
                           : QIcon());
    // Each call shows or hides the close button of every tab according to that row's
    // HasCloseButtonRole; tabs with no right-side button are skipped.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (QWidget *close = m_tabs->tabButton(i, QTabBar::RightSide))
            close->setVisible(m_controller->index(i).data(WebBrowserController::HasCloseButtonRole).toBool());
}

void WebBrowserPane::showSelected(int index)
{
    m_syncing = true;
    // An index of -1 or one past the last tab leaves the tab bar's current tab alone, and the
    // stack then shows the blank page.
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
    m_syncing = false;
    QWebEngineView *view = viewAt(index);
    m_views->setCurrentWidget(view ? static_cast<QWidget *>(view) : m_blank);
}

void WebBrowserPane::renderPopover()
{
    if (!m_controller->isAddressPopoverVisible()) {
        m_popover->hide();
        return;
    }
    m_problem->setText(m_controller->addressProblem());
    m_problem->setVisible(!m_controller->addressProblem().isEmpty());
    // The text is replaced only when it differs, so a re-render does not move the cursor or drop
    // the selection in the field.
    if (m_address->text() != m_controller->addressText())
        m_address->setText(m_controller->addressText());
    // The pop-over is placed and focused only when it opens while the pane is on screen; later
    // renders update its texts in place.
    if (!m_popover->isVisible() && isVisible()) {
        const QRect tab = m_tabs->tabRect(qMax(0, m_controller->indexOfSelected()));
        m_popover->move(m_tabs->mapToGlobal(tab.bottomLeft()));
        m_popover->show();
        m_address->selectAll();
        m_address->setFocus();
    }
}

// Any hide is reported, whether an outside click closed the Qt::Popup frame or renderPopover hid
// it. The event is then passed on as usual.
bool WebBrowserPane::eventFilter(QObject *watched, QEvent *event)
{
    // A click elsewhere closes the pop-over; the controller hears of it.
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_controller->closeAddressPopover();
    return QWidget::eventFilter(watched, event);
}
