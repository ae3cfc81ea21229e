/*
 * Presents the tabs of the selected website group as a list model and drives the pages behind
 * them. Selecting a WebGroup row, announced on the event bus, rebuilds the tabs from the group's
 * websites sorted by name. ensurePage creates each page when its tab is first selected, and the
 * page's load signals update the tab's title, address and spinner. m_indexOfSelected ties
 * navigation, zoom and archiving to one page. Archiving either writes into the library's
 * StashInbox or hands the page to the quick-add sheet.
 */
#include "web/WebBrowserController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/TBXRunAlertPanel.h"
#include "core/URLChecker.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "web/PageArchiver.h"
#include "web/PolicyDelegate.h"
#include "web/QuickAddController.h"
#include "web/WebPage.h"

#include <QDir>
#include <QPointer>
#include <QWebEngineNewWindowRequest>

namespace {

const QString kWebGroupRowType = QStringLiteral("WebGroup");
// Each step multiplies or divides the zoom by 1.2 within 0.25 to 5. From 1.0, nine Bigger steps
// give 5.16, which is clamped to 5.
constexpr qreal kZoomStep = 1.2;
constexpr qreal kZoomMin = 0.25;
constexpr qreal kZoomMax = 5.0;
constexpr int kPopoverDelayMs = 500;

} // namespace

WebBrowserController::WebBrowserController(ManagedObjectContext *context, const QString &packagePath,
                                           QWebEngineProfile *profile, PolicyDelegate *policy, QObject *parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_package(packagePath)
    , m_profile(profile)
    , m_policy(policy)
    , m_quickAdd(std::make_unique<QuickAddController>(context, packagePath))
{
    EventBus::instance().observe(this, Events::TBXSelectedSourceNameChanged, [this](const Event &e) {
        handleSelectedRowChanged(e.userInfo.value(EventKeys::rowName).toString(),
                                 e.userInfo.value(EventKeys::rowType).toString());
    });
}

WebBrowserController::~WebBrowserController()
{
    EventBus::instance().remove(this);
    // Pages go before the profile they belong to.
    for (TBXWebTabViewItemModel &tab : m_tabs)
        delete tab.wv.data();
}

int WebBrowserController::rowCount(const QModelIndex &parent) const
{
    // A flat list: no valid index has children.
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant WebBrowserController::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from other models or out of range before m_tabs is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TBXWebTabViewItemModel &tab = m_tabs.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return tab.label;
    case TitleRole:
        return tab.title;
    case UrlRole:
        return tab.url;
    case IsProcessingRole:
        return tab.isProcessing;
    case HasCloseButtonRole:
        // The only remaining tab never offers a close button, matching closeTab, which refuses to
        // close it.
        return tab.hasCloseButton && m_tabs.size() > 1;
    case IsLoadedRole:
        // True once ensurePage has made the tab's page, and false for tabs never selected. Because
        // wv is a QPointer, it also turns false if the page is deleted.
        return !tab.wv.isNull();
    default:
        return {};
    }
}

QHash<int, QByteArray> WebBrowserController::roleNames() const
{
    return { { Qt::DisplayRole, "label" },
             { TitleRole, "title" },
             { UrlRole, "url" },
             { IsProcessingRole, "isProcessing" },
             { HasCloseButtonRole, "hasCloseButton" },
             { IsLoadedRole, "isLoaded" } };
}

const TBXWebTabViewItemModel *WebBrowserController::tab(int index) const
{
    // Null for any index outside the list, including -1 before a tab is selected.
    return index >= 0 && index < rowCount() ? &m_tabs.at(size_t(index)) : nullptr;
}

WebPage *WebBrowserController::pageAt(int index) const
{
    const TBXWebTabViewItemModel *t = tab(index);
    return t ? t->wv.data() : nullptr;
}

void WebBrowserController::handleSelectedRowChanged(const QString &rowName, const QString &rowType)
{
    // The enabled state follows every selection change, but tabs are rebuilt only when a different
    // web group is chosen.
    const bool web = rowType == kWebGroupRowType;
    if (web != m_itemsEnabled) {
        m_itemsEnabled = web;
        emit browserItemsEnabledChanged(web);
    }
    if (!web || rowName == m_lastSelectedGroup)
        return;
    Log::entry(QStringLiteral("WebGroupViewController-handleSelectedRowChanged"));
    closeAddressPopover();
    m_lastSelectedGroup = rowName;
    QList<ManagedObject *> sites;
    if (m_context) {
        // Takes the first group with this name. If none is found, sites stays empty and the
        // browser falls back to one blank tab.
        const QList<ManagedObject *> groups = m_context->executeFetchRequest(
            { QStringLiteral("Group"),
              Predicate::fromFormat(QStringLiteral("%K == %@"), { QStringLiteral("groupName"), rowName }),
              {},
              1 });
        if (!groups.isEmpty()) {
            for (const QVariant &site : groups.first()->valueForKey(QStringLiteral("website")).toList())
                sites << site.value<ManagedObject *>();
            // stable_sort keeps the stored order of sites whose names compare equal.
            std::stable_sort(sites.begin(), sites.end(), [](ManagedObject *a, ManagedObject *b) {
                return a->valueForKey(QStringLiteral("websiteName")).toString()
                    < b->valueForKey(QStringLiteral("websiteName")).toString();
            });
        }
    }
    beginResetModel();
    for (TBXWebTabViewItemModel &old : m_tabs)
        delete old.wv.data();
    m_tabs.clear();
    for (ManagedObject *site : std::as_const(sites)) {
        const QString referral = site->valueForKey(QStringLiteral("websiteReferralURL")).toString();
        // The referral address, when set, is preferred over the plain site address.
        const QString address
            = referral.isEmpty() ? site->valueForKey(QStringLiteral("websiteURL")).toString() : referral;
        // Stored addresses may come from older libraries or other programs:
        // only web addresses are opened.
        QString problem;
        const QString checked = URLChecker::validateWebURLString(address, &problem);
        TBXWebTabViewItemModel model;
        model.label = site->valueForKey(QStringLiteral("websiteName")).toString();
        // An address the checker rejects leaves pendingURL invalid, so the tab opens blank instead
        // of loading it.
        model.pendingURL = checked.isEmpty() ? QUrl() : QUrl(checked);
        m_tabs.push_back(model);
    }
    // A group without websites still shows one empty tab to type an address into.
    if (m_tabs.empty()) {
        TBXWebTabViewItemModel model;
        model.label = newTabLabel;
        m_tabs.push_back(model);
    }
    renumber();
    endResetModel();
    // Resetting to -1 makes selectTab(0) count as a move, so selectedTabChanged fires even if tab
    // 0 was selected before the rebuild.
    m_indexOfSelected = -1;
    selectTab(0);
}

void WebBrowserController::renumber()
{
    // tabIndex must equal the row after every insertion or removal.
    for (size_t i = 0; i < m_tabs.size(); ++i)
        m_tabs[i].tabIndex = int(i);
}

void WebBrowserController::changed(int index)
{
    if (index >= 0 && index < rowCount())
        emit dataChanged(this->index(index), this->index(index));
}

WebPage *WebBrowserController::ensurePage(int index)
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    TBXWebTabViewItemModel &tab = m_tabs.at(size_t(index));
    if (tab.wv)
        return tab.wv;
    // Each tab gets at most one page. The connections capture the page and look up its row again
    // on each signal, since rows shift when tabs close.
    auto *page = new WebPage(m_profile, m_policy, this);
    tab.wv = page;
    connect(page, &QWebEnginePage::loadStarted, this, [this, page] { pageLoadStarted(page); });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page] { pageLoadFinished(page); });
    connect(page, &QWebEnginePage::newWindowRequested, this, &WebBrowserController::newWindowRequested);
    // Emitted before the first load, so receivers can attach the page before it starts loading.
    emit pageCreated(index, page);
    if (tab.pendingURL.isValid())
        page->load(tab.pendingURL);
    changed(index);
    return page;
}

int WebBrowserController::indexOfPage(const QObject *page) const
{
    // A deleted page no longer matches any row, so the callers' -1 checks drop its late signals.
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].wv == page)
            return int(i);
    return -1;
}

void WebBrowserController::pageLoadStarted(WebPage *page)
{
    const int index = indexOfPage(page);
    if (index < 0)
        return;
    m_tabs.at(size_t(index)).isProcessing = true;
    changed(index);
}

void WebBrowserController::pageLoadFinished(WebPage *page)
{
    const int index = indexOfPage(page);
    if (index < 0)
        return;
    TBXWebTabViewItemModel &tab = m_tabs.at(size_t(index));
    tab.isProcessing = false;
    // A page without its own title gets untitledTitle and its address is cleared, so editURLForTab
    // then shows an empty address.
    const QString title = PageArchiver::titleOf(page);
    if (!title.isEmpty()) {
        tab.title = title;
        tab.url = page->url().toString();
    } else {
        tab.title = untitledTitle;
        tab.url.clear();
    }
    // From the first finished load on, the label follows the page title instead of the website
    // name.
    tab.label = tab.title;
    changed(index);
}

void WebBrowserController::selectTab(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    closeAddressPopover();
    // The page is ensured even when the same tab is selected again, but the change signal fires
    // only on a real move.
    const bool moved = index != m_indexOfSelected;
    m_indexOfSelected = index;
    ensurePage(index);
    if (moved)
        emit selectedTabChanged(index);
}

void WebBrowserController::addTab(const QString &label, const QUrl &url)
{
    TBXWebTabViewItemModel model;
    model.label = label;
    model.pendingURL = url;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_tabs.push_back(model);
    renumber();
    endInsertRows();
    // The only tab had no close button until now.
    if (row == 1)
        changed(0);
}

void WebBrowserController::closeTab(int index)
{
    // The last tab cannot be closed, and an invalid index does nothing.
    if (index < 0 || index >= rowCount() || rowCount() < 2)
        return;
    closeAddressPopover();
    beginRemoveRows({}, index, index);
    // The page is held in a QPointer and deleted only after endRemoveRows, once the row is gone
    // from views.
    QPointer<WebPage> page = m_tabs.at(size_t(index)).wv;
    m_tabs.erase(m_tabs.begin() + index);
    renumber();
    endRemoveRows();
    delete page.data();
    // With one tab left, its close button must disappear.
    if (rowCount() == 1)
        changed(0);
    // Example with four tabs: closing tab 1 while tab 3 is selected selects 2, the same page.
    // Closing the selected tab 3 picks the new last tab, 2. Closing tab 2 while tab 0 is selected
    // keeps 0.
    const int next
        = m_indexOfSelected > index || m_indexOfSelected >= rowCount() ? m_indexOfSelected - 1 : m_indexOfSelected;
    // -1 makes selectTab emit selectedTabChanged even when the number stays the same, since a
    // different page may now sit at that row.
    m_indexOfSelected = -1;
    selectTab(qBound(0, next, rowCount() - 1));
    EventBus::instance().post(Events::TBXTabIsClosing, this);
}

bool WebBrowserController::closeSelectedTab()
{
    // Returns false, doing nothing, when no web group is selected or only one tab is open.
    if (!m_itemsEnabled || rowCount() < 2)
        return false;
    closeTab(m_indexOfSelected);
    return true;
}

void WebBrowserController::backButton()
{
    if (WebPage *page = selectedPage())
        page->triggerAction(QWebEnginePage::Back);
}

void WebBrowserController::forwardButton()
{
    if (WebPage *page = selectedPage())
        page->triggerAction(QWebEnginePage::Forward);
}

void WebBrowserController::reloadButton()
{
    if (WebPage *page = selectedPage())
        page->triggerAction(QWebEnginePage::Reload);
}

// The pop-over opens empty, for typing an address, after the delay, and only if the controller
// still exists.
void WebBrowserController::newTabButton()
{
    closeAddressPopover();
    addTab(newTabLabel, QUrl());
    selectTab(rowCount() - 1);
    QPointer<WebBrowserController> self(this);
    MainQueue::after(kPopoverDelayMs, [self] {
        if (!self)
            return;
        self->m_addressText.clear();
        self->m_addressProblem.clear();
        self->m_popoverVisible = true;
        emit self->popoverChanged();
    });
}

void WebBrowserController::newWindowRequested(QWebEngineNewWindowRequest &request)
{
    // A link to a download opens no tab.
    if (m_policy && m_policy->decidePolicyForNavigation(request.requestedUrl()) != PolicyDelegate::Decision::Use)
        return;
    // Without a policy delegate every new window opens a tab. The tab gets no pending address;
    // acceptAsNewWindow hands the request to its fresh page.
    addTab(newTabLabel, QUrl());
    const int index = rowCount() - 1;
    selectTab(index);
    if (WebPage *page = pageAt(index))
        page->acceptAsNewWindow(request);
}

void WebBrowserController::nextTab()
{
    // Wraps from the last tab to the first. previousTab adds rowCount before the modulo, so (0 + 4
    // - 1) % 4 gives 3 rather than -1.
    if (rowCount() > 1)
        selectTab((m_indexOfSelected + 1) % rowCount());
}

void WebBrowserController::previousTab()
{
    if (rowCount() > 1)
        selectTab((m_indexOfSelected + rowCount() - 1) % rowCount());
}

void WebBrowserController::editURLForTab()
{
    const TBXWebTabViewItemModel *t = tab(m_indexOfSelected);
    if (!t)
        return;
    // Fills the pop-over with the tab's last loaded address, not its pending one.
    m_addressText = t->url;
    m_addressProblem.clear();
    m_popoverVisible = true;
    emit popoverChanged();
}

void WebBrowserController::URLCommitted(const QString &text)
{
    QString problem;
    const QString address = URLChecker::validateWebURLString(text, &problem);
    // An empty result means the checker rejected the text.
    if (address.isEmpty()) {
        // The pop-over stays open and says why.
        m_addressText = text;
        m_addressProblem = problem;
        m_popoverVisible = true;
        emit popoverChanged();
        return;
    }
    closeAddressPopover();
    const TBXWebTabViewItemModel *t = tab(m_indexOfSelected);
    // An address equal to the tab's last loaded one is not reloaded. Otherwise the page is made if
    // needed and loads the address.
    if (t && address != t->url)
        if (WebPage *page = ensurePage(m_indexOfSelected))
            page->load(QUrl(address));
}

void WebBrowserController::closeAddressPopover()
{
    // Emits only when the pop-over was visible, so the many callers cost nothing otherwise.
    if (!m_popoverVisible)
        return;
    m_popoverVisible = false;
    m_addressProblem.clear();
    emit popoverChanged();
}

void WebBrowserController::fontSizeBigger()
{
    if (WebPage *page = selectedPage())
        page->setZoomFactor(qMin(kZoomMax, page->zoomFactor() * kZoomStep));
}

void WebBrowserController::fontSizeSmaller()
{
    if (WebPage *page = selectedPage())
        page->setZoomFactor(qMax(kZoomMin, page->zoomFactor() / kZoomStep));
}

void WebBrowserController::saveAsWebArchive()
{
    WebPage *page = selectedPage();
    if (!page)
        return;
    Log::entry(QStringLiteral("WebGroupViewController-saveAsWebArchive"));
    const int answer = TBXRunAlertPanel::runInformational(
        tr("Save Web Archive"), tr("Do you want to save this to StashInbox or attach it to a new Record?"),
        tr("Make New Record"), tr("Don't Save"), tr("Save to StashInbox"));
    // Only the two answers tested here act; any other answer saves nothing.
    if (answer == TBXRunAlertPanel::OtherReturn) {
        saveToStashInbox();
    } else if (answer == TBXRunAlertPanel::DefaultReturn) {
        // The archiver runs only when the sheet is confirmed, possibly much later. If the page was
        // deleted by then, it reports an empty path and no record is requested.
        QPointer<WebPage> guard(page);
        m_quickAdd->open(page->url().host(), [guard](const QString &folder, std::function<void(const QString &)> done) {
            if (!guard) {
                done({});
                return;
            }
            // The archiving error text is dropped, since the sheet needs only the path.
            PageArchiver::archive(guard, folder, [done](const QString &path, const QString &) { done(path); });
        });
    }
}

void WebBrowserController::saveToStashInbox()
{
    WebPage *page = selectedPage();
    if (!page)
        return;
    QPointer<WebBrowserController> self(this);
    // pageKept carries the path, or an empty path and the reason. It is skipped if the controller
    // is gone by the time archiving calls back.
    PageArchiver::archive(page, QDir(m_package).filePath(QStringLiteral("StashInbox")),
                          [self](const QString &path, const QString &error) {
                              if (self)
                                  emit self->pageKept(path, error);
                          });
}
