#pragma once

#include "web/TBXWebTabViewItemModel.h"

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <vector>

class ManagedObjectContext;
class PolicyDelegate;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QuickAddController;
class WebPage;

// The browser of the record area: one tab per website of the selected web
// group. Only the tab in front has a page; the others make theirs and load
// when first shown, so a large group opens as fast as a small one. The rows of
// this model are the tabs; the widgets show each tab's page in a view.
class WebBrowserController : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, UrlRole, IsProcessingRole, HasCloseButtonRole, IsLoadedRole };
    static inline const QString untitledTitle = QStringLiteral("Untitiled"); // spelled so on the tab
    static inline const QString newTabLabel = QStringLiteral("New Tab");

    WebBrowserController(ManagedObjectContext *context, const QString &packagePath, QWebEngineProfile *profile,
                         PolicyDelegate *policy, QObject *parent = nullptr);
    ~WebBrowserController() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const TBXWebTabViewItemModel *tab(int index) const;
    // The tab's page, or none while it has not been shown yet.
    WebPage *pageAt(int index) const;
    const QString &lastSelectedGroup() const { return m_lastSelectedGroup; }
    int indexOfSelected() const { return m_indexOfSelected; }
    // The seven menu items (edit address, new tab, reload, previous and next
    // tab, bigger and smaller text) work while a web group row is selected.
    bool areBrowserItemsEnabled() const { return m_itemsEnabled; }
    QuickAddController &quickAdd() const { return *m_quickAdd; }

    // The address pop-over.
    bool isAddressPopoverVisible() const { return m_popoverVisible; }
    const QString &addressText() const { return m_addressText; }
    const QString &addressProblem() const { return m_addressProblem; }

    void handleSelectedRowChanged(const QString &rowName, const QString &rowType);
    void selectTab(int index);
    void closeTab(int index);
    // The window's Close command: the tab in front, while there are others.
    bool closeSelectedTab();

    void backButton();
    void forwardButton();
    void reloadButton();
    void newTabButton();
    void nextTab();
    void previousTab();
    void editURLForTab();
    void URLCommitted(const QString &text);
    void closeAddressPopover();
    void fontSizeBigger();
    void fontSizeSmaller();
    // Asks whether to keep the page in front in the inbox or with a new record.
    void saveAsWebArchive();
    // Writes the page in front into the library's StashInbox.
    void saveToStashInbox();

signals:
    void browserItemsEnabledChanged(bool enabled);
    void selectedTabChanged(int index);
    // A tab got its page: the widgets give it a view.
    void pageCreated(int index, WebPage *page);
    void popoverChanged();
    // A page was written to the inbox (empty path: it could not be).
    void pageKept(const QString &path, const QString &error);

private:
    WebPage *ensurePage(int index);
    void addTab(const QString &label, const QUrl &url);
    int indexOfPage(const QObject *page) const;
    void pageLoadStarted(WebPage *page);
    void pageLoadFinished(WebPage *page);
    void newWindowRequested(QWebEngineNewWindowRequest &request);
    void renumber();
    void changed(int index);
    WebPage *selectedPage() const { return pageAt(m_indexOfSelected); }

    ManagedObjectContext *m_context;
    QString m_package;
    QWebEngineProfile *m_profile;
    PolicyDelegate *m_policy;
    std::unique_ptr<QuickAddController> m_quickAdd;
    std::vector<TBXWebTabViewItemModel> m_tabs;
    QString m_lastSelectedGroup;
    int m_indexOfSelected = -1;
    bool m_itemsEnabled = false;
    bool m_popoverVisible = false;
    QString m_addressText;
    QString m_addressProblem;
};
