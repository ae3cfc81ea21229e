/*
 * Runs the web group sheet: it holds the sheet's fields, a working list of website names and the
 * state of the add/remove button, and writes a group with its websites to the managed object
 * context when the main button is pressed. newWebGroup opens the sheet empty, and a double-click
 * event that carries a web group name opens it for editing. Websites are found by name through
 * fetch requests, and a name that has none gets a new website, committed at once. Each change
 * emits sheetChanged so the sheet can redraw, and a saved group posts a refresh event naming it.
 */
#include "web/WebGroupViewController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/EntityNameChecker.h"
#include "core/SaveFailureConvention.h"
#include "core/URLChecker.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <algorithm>

namespace {

// Entity and attribute keys used in the fetch requests and in the valueForKey/setValue calls
// below.
const QString kGroup = QStringLiteral("Group");
const QString kWebsite = QStringLiteral("Website");
const QString kGroupName = QStringLiteral("groupName");
const QString kWebsiteName = QStringLiteral("websiteName");
const QString kWebsiteURL = QStringLiteral("websiteURL");
const QString kWebsiteKey = QStringLiteral("website");

} // namespace

WebGroupViewController::WebGroupViewController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // Events without a web group name are ignored; the lambda captures this, so the observer is
    // tied to this object.
    EventBus::instance().observe(this, Events::TBXSourceDoubleClicked, [this](const Event &e) {
        if (e.userInfo.contains(EventKeys::webGroupName))
            handleEditWebGroup(e.userInfo.value(EventKeys::webGroupName).toString());
    });
}

WebGroupViewController::~WebGroupViewController()
{
    // Removing the observer here keeps the bus from calling a lambda whose captured this is gone.
    EventBus::instance().remove(this);
}

QStringList WebGroupViewController::shownWebsites() const
{
    QStringList shown = m_working;
    // A stable, case-insensitive sort keeps names that differ only in case in their working-list
    // order; for example ["beta", "alpha", "Alpha"] gives ["alpha", "Alpha", "beta"]. Table rows
    // index this sorted list, not m_working.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return shown;
}

QStringList WebGroupViewController::allWebsiteNames() const
{
    QStringList names;
    if (!m_context)
        return names;
    // Sorted by websiteName, so the combo box offers names in that order; without a context the
    // list is empty.
    for (ManagedObject *site : m_context->executeFetchRequest({ kWebsite, {}, { SortDescriptor(kWebsiteName) }, 0 }))
        names << site->valueForKey(kWebsiteName).toString();
    return names;
}

ManagedObject *WebGroupViewController::getGroupNamed(const QString &name) const
{
    if (!m_context)
        return nullptr;
    // A case-sensitive linear scan over every group; if several share the name, the first one
    // fetched is returned.
    for (ManagedObject *group : m_context->executeFetchRequest({ kGroup, {}, {}, 0 }))
        if (group->valueForKey(kGroupName).toString() == name)
            return group;
    return nullptr;
}

QList<ManagedObject *> WebGroupViewController::websitesNamed(const QString &name) const
{
    if (!m_context)
        return {};
    // Every website whose name equals the argument exactly; several can match.
    return m_context->executeFetchRequest(
        { kWebsite, Predicate::fromFormat(QStringLiteral("%K == %@"), { kWebsiteName, name }), {}, 0 });
}

// m_lastSelectedGroup is left as it is: the "Add" title makes addEditWebGroup skip looking it up.
void WebGroupViewController::newWebGroup()
{
    Log::entry(QStringLiteral("WebGroupViewController-newWebGroup"));
    m_mainButtonTitle = QStringLiteral("Add");
    m_sheetTitle = tr("Add Web Group");
    m_groupName.clear();
    m_working.clear();
    m_selectedRow = -1;
    clearWebsiteFields();
    m_sheetOpen = true;
    emit sheetChanged();
}

void WebGroupViewController::handleEditWebGroup(const QString &webGroupName)
{
    Log::entry(QStringLiteral("WebGroupViewController-handleEditWebGroup"));
    m_lastSelectedGroup = webGroupName;
    m_groupName = webGroupName;
    m_mainButtonTitle = QStringLiteral("Save");
    m_sheetTitle = tr("Edit Web Group");
    m_working.clear();
    // If the group no longer exists, the working list stays empty.
    if (ManagedObject *group = getGroupNamed(webGroupName))
        for (const QVariant &site : group->valueForKey(kWebsiteKey).toList())
            m_working << site.value<ManagedObject *>()->valueForKey(kWebsiteName).toString();
    // The kept list is replaced by its sorted copy, so its order matches the rows shown.
    m_working = shownWebsites();
    m_selectedRow = -1;
    clearWebsiteFields();
    m_sheetOpen = true;
    emit sheetChanged();
}

// Does not emit; every caller emits sheetChanged itself after calling it.
void WebGroupViewController::clearWebsiteFields()
{
    m_websiteName.clear();
    m_websiteAddress.clear();
    m_problem.clear();
    m_addRemoveTitle = addTitle;
    m_addRemoveEnabled = false;
}

void WebGroupViewController::handleURLUpdated(const QString &address)
{
    m_websiteAddress = address;
    // Forcing the add title means that typing an address after picking a row turns Remove back
    // into Add.
    m_addRemoveEnabled = !address.isEmpty();
    m_addRemoveTitle = addTitle;
    emit sheetChanged();
}

void WebGroupViewController::webSourceSelected(const QString &name)
{
    m_websiteName = name;
    const QList<ManagedObject *> found = websitesNamed(name);
    // When several websites share the name, the last one's address wins; when none does, the
    // previous address is kept.
    for (ManagedObject *site : found)
        m_websiteAddress = site->valueForKey(kWebsiteURL).toString();
    // A name with no website gets one at once, with a name but no address; addTypedWebsite fills
    // in the address later.
    if (found.isEmpty() && !name.isEmpty() && m_context) {
        ManagedObject *site = m_context->insertNewObject(kWebsite);
        site->setValue(kWebsiteName, name);
        SaveFailureConvention::commitChanges(*m_context, site);
    }
    handleURLUpdated(m_websiteAddress);
}

void WebGroupViewController::tableViewSelectionDidChange(int row)
{
    const QStringList shown = shownWebsites();
    m_problem.clear();
    // Any row outside the shown list, -1 included, counts as no selection.
    if (row < 0 || row >= shown.size()) {
        m_selectedRow = -1;
        m_addRemoveTitle = addTitle;
        m_websiteName.clear();
        m_websiteAddress.clear();
        m_addRemoveEnabled = false;
    } else {
        m_selectedRow = row;
        m_addRemoveEnabled = true;
        m_addRemoveTitle = removeTitle;
        const QList<ManagedObject *> found = websitesNamed(shown.at(row));
        // If no website has the row's name, the name and address fields keep their earlier values.
        if (!found.isEmpty()) {
            m_websiteName = shown.at(row);
            m_websiteAddress = found.first()->valueForKey(kWebsiteURL).toString();
        }
    }
    emit sheetChanged();
}

bool WebGroupViewController::addTypedWebsite()
{
    if (!m_context)
        return false;
    const QList<ManagedObject *> found = websitesNamed(m_websiteName);
    ManagedObject *site = found.isEmpty() ? nullptr : found.first();
    // A new website, or one made by name in the combo box that has no address
    // yet, takes the typed address; only a web address is taken.
    if (!site || site->valueForKey(kWebsiteURL).toString().isEmpty()) {
        QString problem;
        const QString address = URLChecker::validateWebURLString(m_websiteAddress, &problem);
        // An empty result means the check failed: the problem is shown and nothing is added, so
        // the user can correct the fields.
        if (address.isEmpty()) {
            m_problem = problem;
            emit sheetChanged();
            return false;
        }
        if (!site) {
            site = m_context->insertNewObject(kWebsite);
            site->setValue(kWebsiteName, m_websiteName);
        }
        site->setValue(kWebsiteURL, address);
        SaveFailureConvention::commitChanges(*m_context, site);
    }
    m_working << m_websiteName;
    return true;
}

// The current button title decides between adding and removing.
void WebGroupViewController::addOrRemoveWebsiteFromGroup()
{
    if (m_addRemoveTitle == addTitle) {
        if (!addTypedWebsite())
            return;
    } else {
        const QStringList shown = shownWebsites();
        if (m_selectedRow >= 0 && m_selectedRow < shown.size())
            m_working.removeOne(shown.at(m_selectedRow));
    }
    m_selectedRow = -1;
    clearWebsiteFields();
    emit sheetChanged();
}

void WebGroupViewController::addEditWebGroup()
{
    if (!m_context)
        return;
    // With nothing in the list, a typed website is added first, so the main button alone can save
    // a one-site group; with no name typed either, it acts as Cancel.
    if (m_working.isEmpty()) {
        if (m_websiteName.isEmpty()) {
            cancelAddEditWebGroup();
            return;
        }
        if (!addTypedWebsite())
            return;
    }
    if (m_groupName.isEmpty())
        m_groupName = QStringLiteral("New Web Group");
    ArrayController groups(m_context, kGroup);
    ManagedObject *group = m_mainButtonTitle == QLatin1String("Save") ? getGroupNamed(m_lastSelectedGroup) : nullptr;
    if (!group) {
        // Adding, or the edited group went away meanwhile.
        const QString unique = EntityNameChecker::checkName(m_groupName, groups, kGroupName);
        group = m_context->insertNewObject(kGroup);
        group->setValue(kGroupName, unique);
        SaveFailureConvention::commitChanges(*m_context, group);
    } else if (m_groupName != m_lastSelectedGroup) {
        // Only a changed name is passed through the name check, so an unchanged name is never
        // checked against the group that already holds it.
        group->setValue(kGroupName, EntityNameChecker::checkName(m_groupName, groups, kGroupName));
    }
    ToManySet members = group->mutableSetValueForKey(kWebsiteKey);
    // Membership is rebuilt from scratch: every old member is removed, then the first website of
    // each listed name is added, and names with no website are dropped.
    members.removeAllObjects();
    for (const QString &name : std::as_const(m_working)) {
        const QList<ManagedObject *> found = websitesNamed(name);
        if (!found.isEmpty())
            members.addObject(found.first());
    }
    SaveFailureConvention::commitChanges(*m_context, group);
    closeSheet();
    // Posted after the sheet is closed, with the group name from the sheet's field.
    EventBus::instance().post(Events::TBXWebGroupControllerReqRefresh, this, { { EventKeys::rowName, m_groupName } });
}

// The working list and fields stay as they are; newWebGroup and handleEditWebGroup reset them on
// the next open.
void WebGroupViewController::cancelAddEditWebGroup()
{
    closeSheet();
}

void WebGroupViewController::closeSheet()
{
    m_sheetOpen = false;
    m_problem.clear();
    emit sheetChanged();
}
