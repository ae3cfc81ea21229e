/*
 * Exercises WebGroupViewController, the sheet that adds and edits web groups. Each test builds its
 * own TestLibrary store, so no test sees another's objects. The editor is driven through its
 * setters and button handlers, and then the store is counted or read back. Every refresh request
 * the editor posts is collected by one bus observer registered in initTestCase and cleared before
 * each test. A test can therefore check which group name, if any, the editor asked to refresh.
 */
#include "../navigation/NavigationTestSupport.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "web/WebGroupViewController.h"

#include <QTest>

using NavigationTestSupport::TestLibrary;

// The web group editor against a real store.
class TestWebGroups : public QObject
{
    Q_OBJECT

    QStringList m_refreshed;

    // The names of the group's websites, sorted case-insensitively so comparisons do not depend on
    // the order the store returns them in.
    static QStringList memberNames(ManagedObject *group)
    {
        QStringList names;
        for (const QVariant &site : group->valueForKey(QStringLiteral("website")).toList())
            names << site.value<ManagedObject *>()->valueForKey(QStringLiteral("websiteName")).toString();
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    // Inserts a Website without adding it to any group; it stays unsaved until the caller saves
    // the context.
    static ManagedObject *website(TestLibrary &lib, const QString &name, const QString &url)
    {
        return lib.insert(QStringLiteral("Website"),
                          { { QStringLiteral("websiteName"), name }, { QStringLiteral("websiteURL"), url } });
    }
    // Counts every object of the entity in the store, with no predicate.
    static int count(TestLibrary &lib, const QString &entity)
    {
        return lib.context->countForFetchRequest({ entity, {}, {}, 0 });
    }
    // Stands in for typing into the two fields: the name is set first, then the address goes
    // through the handler as if the field had changed.
    void type(WebGroupViewController &editor, const QString &name, const QString &address)
    {
        editor.setWebsiteName(name);
        editor.handleURLUpdated(address);
    }

private slots:
    void initTestCase()
    {
        // Registered once for all tests; each refresh request appends the row name it carries.
        EventBus::instance().observe(this, Events::TBXWebGroupControllerReqRefresh, [this](const Event &e) {
            m_refreshed << e.userInfo.value(EventKeys::rowName).toString();
        });
    }
    // Cleared so that each test sees only its own refreshes.
    void init() { m_refreshed.clear(); }

    void addWithOnlyTypedWebsite()
    {
        TestLibrary lib;
        WebGroupViewController editor(lib.context.get());
        // A new sheet starts with Add wording and with add/remove off until a website is typed.
        editor.newWebGroup();
        QCOMPARE(editor.sheetTitle(), QStringLiteral("Add Web Group"));
        QCOMPARE(editor.mainButtonTitle(), QStringLiteral("Add"));
        QVERIFY(!editor.isAddRemoveEnabled());
        // The address is typed without a scheme.
        type(editor, QStringLiteral("Hardware"), QStringLiteral("hardware.example"));
        QVERIFY(editor.isAddRemoveEnabled());
        QCOMPARE(editor.addRemoveButtonTitle(), QStringLiteral("Add to Web Group"));
        // Pressing Add while a typed website was never added to the list still puts it in the
        // group. The group gets the default name "New Web Group".
        editor.addEditWebGroup();
        QVERIFY(!editor.isSheetOpen());
        ManagedObject *group = editor.getGroupNamed(QStringLiteral("New Web Group"));
        QVERIFY(group);
        QCOMPARE(memberNames(group), QStringList { QStringLiteral("Hardware") });
        // The missing scheme was filled in as http.
        QCOMPARE(group->valueForKey(QStringLiteral("website"))
                     .toList()
                     .first()
                     .value<ManagedObject *>()
                     ->valueForKey(QStringLiteral("websiteURL")),
                 QVariant(QStringLiteral("http://hardware.example")));
        // Exactly one refresh, for the new group.
        QCOMPARE(m_refreshed, QStringList { QStringLiteral("New Web Group") });
    }

    void addWithNothingStoresNothing()
    {
        TestLibrary lib;
        WebGroupViewController editor(lib.context.get());
        editor.newWebGroup();
        editor.setGroupName(QStringLiteral("Empty"));
        // A name alone with no websites closes the sheet but stores no group and posts no refresh.
        editor.addEditWebGroup();
        QVERIFY(!editor.isSheetOpen());
        QCOMPARE(count(lib, QStringLiteral("Group")), 0);
        QVERIFY(m_refreshed.isEmpty());
    }

    // Scripts, data and local files never become a website; the sheet stays
    // open with the reason and the working list unchanged.
    void nonWebAddressRefused_data()
    {
        // One address per row; each one must be refused.
        QTest::addColumn<QString>("address");
        QTest::newRow("script") << "javascript:alert(document.cookie)";
        // The scheme is followed by slashes and an encoded line break.
        QTest::newRow("script with slashes") << "javascript://shop.example/%0Aalert(1)";
        QTest::newRow("data") << "data:text/html,<script>alert(1)</script>";
        QTest::newRow("file") << "file:///etc/passwd";
    }

    void nonWebAddressRefused()
    {
        QFETCH(QString, address);
        TestLibrary lib;
        WebGroupViewController editor(lib.context.get());
        editor.newWebGroup();
        type(editor, QStringLiteral("Evil"), address);
        // The refused address stays in the field, the working list stays empty and problem() holds
        // the reason.
        editor.addOrRemoveWebsiteFromGroup();
        QVERIFY(editor.workingList().isEmpty());
        QVERIFY(!editor.problem().isEmpty());
        QCOMPARE(editor.websiteAddress(), address);
        // Pressing Add with the address still refused keeps the sheet open and stores nothing at
        // all.
        editor.addEditWebGroup();
        QVERIFY(editor.isSheetOpen());
        QCOMPARE(count(lib, QStringLiteral("Website")), 0);
        QCOMPARE(count(lib, QStringLiteral("Group")), 0);
    }

    void editRenameRemoveAndAdd()
    {
        TestLibrary lib;
        // Two groups, so that renaming Shops to Tools clashes; three websites, two of them in
        // Shops and Zeta in none.
        ManagedObject *shops = lib.webGroup(QStringLiteral("Shops"));
        lib.webGroup(QStringLiteral("Tools"));
        ManagedObject *b = website(lib, QStringLiteral("beta"), QStringLiteral("http://beta.example"));
        ManagedObject *a = website(lib, QStringLiteral("Alpha"), QStringLiteral("http://alpha.example"));
        website(lib, QStringLiteral("Zeta"), QStringLiteral("http://zeta.example"));
        // beta is added before Alpha to show the editor sorts what it shows.
        shops->mutableSetValueForKey(QStringLiteral("website")).addObjects({ b, a });
        QVERIFY(lib.context->save());

        WebGroupViewController editor(lib.context.get());
        // A double click on the source row opens the editor in edit mode for that group.
        EventBus::instance().post(Events::TBXSourceDoubleClicked, this,
                                  { { EventKeys::webGroupName, QStringLiteral("Shops") } });
        QVERIFY(editor.isSheetOpen());
        QCOMPARE(editor.sheetTitle(), QStringLiteral("Edit Web Group"));
        QCOMPARE(editor.mainButtonTitle(), QStringLiteral("Save"));
        QCOMPARE(editor.shownWebsites(), (QStringList { QStringLiteral("Alpha"), QStringLiteral("beta") }));
        // All three websites in the store are offered by name.
        QCOMPARE(editor.allWebsiteNames().size(), 3);

        // Choosing an existing website by name fills its address.
        editor.webSourceSelected(QStringLiteral("Zeta"));
        QCOMPARE(editor.websiteAddress(), QStringLiteral("http://zeta.example"));
        // Adding appends Zeta to the working list and switches add/remove off again.
        editor.addOrRemoveWebsiteFromGroup();
        QCOMPARE(editor.workingList().last(), QStringLiteral("Zeta"));
        QVERIFY(!editor.isAddRemoveEnabled());

        // The row shown second (sorted) is removed, whatever order the list keeps.
        editor.tableViewSelectionDidChange(1);
        // Selecting a row switches the button to remove and fills both fields from that website.
        QCOMPARE(editor.addRemoveButtonTitle(), QStringLiteral("Remove from Web Group"));
        QCOMPARE(editor.websiteName(), QStringLiteral("beta"));
        QCOMPARE(editor.websiteAddress(), QStringLiteral("http://beta.example"));
        editor.addOrRemoveWebsiteFromGroup();
        QCOMPARE(editor.shownWebsites(), (QStringList { QStringLiteral("Alpha"), QStringLiteral("Zeta") }));

        // Renamed to another group's name: the checker makes it unique, the
        // refresh carries the typed text.
        editor.setGroupName(QStringLiteral("Tools"));
        editor.addEditWebGroup();
        QCOMPARE(m_refreshed, QStringList { QStringLiteral("Tools") });
        // "Tools" is already taken, so the stored name becomes "Tools 1".
        QCOMPARE(shops->valueForKey(QStringLiteral("groupName")).toString(), QStringLiteral("Tools 1"));
        QCOMPARE(memberNames(shops), (QStringList { QStringLiteral("Alpha"), QStringLiteral("Zeta") }));
        QCOMPARE(count(lib, QStringLiteral("Website")), 3); // the editor never deletes one
    }

    // A name chosen in the combo box that no website has makes the website at
    // once; the address typed after it is kept when it is added.
    void newNameInComboKeepsTypedAddress()
    {
        TestLibrary lib;
        WebGroupViewController editor(lib.context.get());
        editor.newWebGroup();
        editor.webSourceSelected(QStringLiteral("Outlet"));
        // The Website object already exists before any address is typed or the site is added.
        QCOMPARE(count(lib, QStringLiteral("Website")), 1);
        // The address typed after choosing the name is the one that gets stored.
        editor.handleURLUpdated(QStringLiteral("https://outlet.example/deals"));
        editor.addOrRemoveWebsiteFromGroup();
        editor.setGroupName(QStringLiteral("Deals"));
        editor.addEditWebGroup();
        ManagedObject *group = editor.getGroupNamed(QStringLiteral("Deals"));
        QVERIFY(group);
        const QList<QVariant> sites = group->valueForKey(QStringLiteral("website")).toList();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().value<ManagedObject *>()->valueForKey(QStringLiteral("websiteURL")).toString(),
                 QStringLiteral("https://outlet.example/deals"));
    }

    void cancelStoresNothing()
    {
        TestLibrary lib;
        WebGroupViewController editor(lib.context.get());
        editor.newWebGroup();
        editor.setGroupName(QStringLiteral("X"));
        // Cancel closes the sheet with nothing stored, even after a name was set.
        editor.cancelAddEditWebGroup();
        QVERIFY(!editor.isSheetOpen());
        QCOMPARE(count(lib, QStringLiteral("Group")), 0);
    }
};

// Builds a QCoreApplication and runs the slots in declaration order.
QTEST_GUILESS_MAIN(TestWebGroups)
#include "tst_webgroups.moc"
