#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ManagedObject;
class ManagedObjectContext;

// The web group editor: adds a web group or edits the one last selected, its
// name and its list of websites, making websites on the way. The sheet widget
// renders this state and calls the operations below.
class WebGroupViewController : public QObject
{
    Q_OBJECT

public:
    static inline const QString addTitle = QStringLiteral("Add to Web Group");
    static inline const QString removeTitle = QStringLiteral("Remove from Web Group");

    explicit WebGroupViewController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~WebGroupViewController() override;

    bool isSheetOpen() const { return m_sheetOpen; }
    const QString &sheetTitle() const { return m_sheetTitle; }
    const QString &mainButtonTitle() const { return m_mainButtonTitle; }
    const QString &addRemoveButtonTitle() const { return m_addRemoveTitle; }
    bool isAddRemoveEnabled() const { return m_addRemoveEnabled; }
    const QString &lastSelectedGroup() const { return m_lastSelectedGroup; }
    // Why a website was not added (an address that is no web address); empty otherwise.
    const QString &problem() const { return m_problem; }

    // The fields of the sheet.
    const QString &groupName() const { return m_groupName; }
    void setGroupName(const QString &name) { m_groupName = name; }
    const QString &websiteName() const { return m_websiteName; }
    void setWebsiteName(const QString &name) { m_websiteName = name; }
    const QString &websiteAddress() const { return m_websiteAddress; }

    // The working list as kept, and as shown: sorted without regard to case.
    const QStringList &workingList() const { return m_working; }
    QStringList shownWebsites() const;
    int selectedRow() const { return m_selectedRow; }
    // The names the website combo box offers: every website's.
    QStringList allWebsiteNames() const;

    ManagedObject *getGroupNamed(const QString &name) const;

    void newWebGroup();
    void handleEditWebGroup(const QString &webGroupName);
    void handleURLUpdated(const QString &address);
    void webSourceSelected(const QString &name);
    void tableViewSelectionDidChange(int row);
    void addOrRemoveWebsiteFromGroup();
    void addEditWebGroup();
    void cancelAddEditWebGroup();

signals:
    void sheetChanged();

private:
    QList<ManagedObject *> websitesNamed(const QString &name) const;
    bool addTypedWebsite();
    void clearWebsiteFields();
    void closeSheet();

    ManagedObjectContext *m_context;
    bool m_sheetOpen = false;
    QString m_sheetTitle;
    QString m_mainButtonTitle = QStringLiteral("Add");
    QString m_addRemoveTitle = addTitle;
    bool m_addRemoveEnabled = false;
    QString m_lastSelectedGroup;
    QString m_problem;
    QString m_groupName;
    QString m_websiteName;
    QString m_websiteAddress;
    QStringList m_working;
    int m_selectedRow = -1;
};
