/*
 * Drives a CategoryController the way its sheet would, over a fresh OrganisingFixture made for
 * each test. init starts the controller and subscribes to every program event on the bus, keeping
 * only events whose object is the controller, so tests can check exactly which events a save
 * posted and in what order. A typical test seeds categories, policies and records through the
 * fixture, opens the sheet with edit or addCategoryMenuItem, sets fields, calls addEditCategory,
 * then reads the records and stored objects directly. cleanup drops the subscription before
 * destroying controller and fixture.
 */
#include "OrganisingTestSupport.h"

#include "base/Events.h"
#include "records/CategoryController.h"
#include "records/InsuranceController.h"

// Categories: adding with unique names, renaming carried to the records (and
// refused onto another category's name), the insure-all rule, template upkeep
// and which sheet opens.
class TestCategories : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrganisingFixture> f;
    // Made after the fixture and destroyed before it, since it works on the fixture's context.
    std::unique_ptr<CategoryController> c;
    QList<Event> m_events;

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event &e : m_events)
            names << e.name;
        return names;
    }

    Record *recordIn(const QString &category, const QVariantMap &values = {})
    {
        QVariantMap all = values;
        // The category given here overrides any category in values.
        all.insert(QStringLiteral("category"), category);
        return f->record(all);
    }

    void edit(const QString &name)
    {
        // Selects the row and then opens it, and expects the plain category sheet.
        QVERIFY(c->selectCategoryNamed(name));
        c->editCategory();
        QCOMPARE(c->sheet(), CategoryController::Sheet::Category);
    }

private slots:
    void init()
    {
        f = std::make_unique<OrganisingFixture>();
        c = std::make_unique<CategoryController>(f->context.get());
        c->start();
        m_events.clear();
        // Events posted by anyone else, including the test's own posts with a null object, are
        // filtered out by the object check.
        for (const QString &name : Events::allProgramEvents)
            EventBus::instance().observe(this, name, [this](const Event &e) {
                if (e.object == c.get())
                    m_events << e;
            });
    }

    void cleanup()
    {
        // The subscription goes first, so the handler, which reads c, cannot run once the
        // controller is gone.
        EventBus::instance().remove(this);
        c.reset();
        f.reset();
    }

    void addGivesUniqueNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // An empty field falls back to "New Category" and takes the first free suffix, here 2.
        QTest::newRow("empty field") << QStringList { "New Category", "New Category 1" } << ""
                                     << "New Category 2";
        QTest::newRow("free name") << QStringList { "Tools" } << "Garden"
                                   << "Garden";
        QTest::newRow("taken") << QStringList { "Tools" } << "Tools"
                               << "Tools 1";
        // A trailing number is not incremented; a new suffix is added, so "Tools 1" becomes "Tools
        // 1 1" and then "Tools 1 2".
        QTest::newRow("ends in a number") << QStringList { "Tools 1" } << "Tools 1"
                                          << "Tools 1 1";
        QTest::newRow("ends in a number twice") << QStringList { "Tools 1", "Tools 1 1" } << "Tools 1"
                                                << "Tools 1 2";
        // Parentheses and plus signs in the name are taken literally when checking for a clash.
        QTest::newRow("pattern characters") << QStringList { "C++ (old)" } << "C++ (old)"
                                            << "C++ (old) 1";
    }

    void addGivesUniqueNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        for (const QString &name : existing)
            f->category(name);
        c->addCategoryMenuItem();
        QCOMPARE(c->sheetTitle(), QStringLiteral("Add Category"));
        QCOMPARE(c->confirmButtonTitle(), QStringLiteral("Add"));
        QCOMPARE(c->nameField(), QStringLiteral("New Category"));
        QCOMPARE(c->typeTitle(), QStringLiteral("Stuff"));
        c->setNameField(typed);
        QVERIFY(c->addEditCategory());
        QCOMPARE(c->sheet(), CategoryController::Sheet::None);
        QVERIFY(c->categoryNamed(expected));
        QCOMPARE(c->selectedRowName(), expected);
        // One event only, carrying the new row's name and the row type "Category".
        QCOMPARE(eventNames(), QStringList { Events::TBXAddCategoryReqRefresh });
        QCOMPARE(m_events.first().userInfo.value(EventKeys::rowName).toString(), expected);
        QCOMPARE(m_events.first().userInfo.value(EventKeys::rowType).toString(), QStringLiteral("Category"));
    }

    void addingTouchesNoRecordAndKeepsTemplatesForTheNewCategory()
    {
        f->category(QStringLiteral("Tools"));
        Record *r = recordIn(QStringLiteral("Tools"));
        c->selectCategoryNamed(QStringLiteral("Tools"));
        c->addCategoryMenuItem();
        // The template is added on the add sheet while "Tools" is still the selected row.
        c->addCustomField();
        QVERIFY(c->setTemplateName(0, QStringLiteral("Serial")));
        c->setNameField(QStringLiteral("Garden"));
        QVERIFY(c->addEditCategory());
        // The template belongs to the category being added, not to the row that was selected.
        QCOMPARE(OrganisingFixture::customFieldNames(c->categoryNamed(QStringLiteral("Garden"))),
                 QStringList { "Serial" });
        QVERIFY(OrganisingFixture::customFieldNames(c->categoryNamed(QStringLiteral("Tools"))).isEmpty());
        QCOMPARE(r->category(), QStringLiteral("Tools"));
        QVERIFY(OrganisingFixture::customFieldNames(r).isEmpty());
    }

    void addingAVehicleOpensItsSheet()
    {
        c->addCategoryMenuItem();
        c->setNameField(QStringLiteral("Car"));
        c->setTypeTitle(QStringLiteral("Vehicle"));
        QVERIFY(c->addEditCategory());
        // A Vehicle category goes straight on to the vehicle sheet, keeping the name.
        QCOMPARE(c->sheet(), CategoryController::Sheet::Vehicle);
        QCOMPARE(c->nameField(), QStringLiteral("Car"));
    }

    void renameMovesTheRecords()
    {
        f->category(QStringLiteral("Tools"));
        f->category(QStringLiteral("Garden"));
        Record *a = recordIn(QStringLiteral("Tools"));
        Record *b = recordIn(QStringLiteral("Tools"));
        Record *other = recordIn(QStringLiteral("Garden"));
        edit(QStringLiteral("Tools"));
        QCOMPARE(c->sheetTitle(), QStringLiteral("Edit Category"));
        QCOMPARE(c->confirmButtonTitle(), QStringLiteral("Save"));
        QCOMPARE(c->nameField(), QStringLiteral("Tools"));
        c->setNameField(QStringLiteral("Garage Tools"));
        QVERIFY(c->addEditCategory());
        QCOMPARE(a->category(), QStringLiteral("Garage Tools"));
        QCOMPARE(b->category(), QStringLiteral("Garage Tools"));
        QCOMPARE(other->category(), QStringLiteral("Garden"));
        QVERIFY(!c->categoryNamed(QStringLiteral("Tools")));
        // The records' updates are held back first, then the rename is announced under the new
        // name.
        QCOMPARE(eventNames(), (QStringList { Events::TBXCategoryReqDelayRecordUpdate, Events::TBXCategoryUpdated }));
        QCOMPARE(m_events.last().userInfo.value(EventKeys::rowName).toString(), QStringLiteral("Garage Tools"));
        // Held back during the edit, released after it.
        QVERIFY(!a->delayNotification());
        QVERIFY(!f->context->hasChanges());
    }

    void renameMatchesNamesWithPatternCharactersExactly()
    {
        f->category(QStringLiteral("C++ (old)"));
        Record *mine = recordIn(QStringLiteral("C++ (old)"));
        // A record whose category merely looks similar must keep it.
        Record *lookalike = recordIn(QStringLiteral("CC (old)"));
        edit(QStringLiteral("C++ (old)"));
        c->setNameField(QStringLiteral("C++ [new]"));
        QVERIFY(c->addEditCategory());
        QCOMPARE(mine->category(), QStringLiteral("C++ [new]"));
        QCOMPARE(lookalike->category(), QStringLiteral("CC (old)"));
    }

    void renameOntoAnotherCategoryIsRefused()
    {
        ManagedObject *tools = f->category(QStringLiteral("Tools"));
        ManagedObject *garden = f->category(QStringLiteral("Garden"));
        Record *a = recordIn(QStringLiteral("Tools"));
        Record *b = recordIn(QStringLiteral("Garden"));
        edit(QStringLiteral("Tools"));
        c->setNameField(QStringLiteral("Garden"));
        // The type change is refused along with the name, so the stored type stays "Stuff".
        c->setTypeTitle(QStringLiteral("Collection"));
        QVERIFY(!c->addEditCategory());
        // The refusal names the clashing category in quotes and leaves the sheet open.
        QVERIFY(c->problem().contains(QStringLiteral("\"Garden\"")));
        QCOMPARE(c->sheet(), CategoryController::Sheet::Category);
        QCOMPARE(tools->valueForKey(QStringLiteral("categoryName")).toString(), QStringLiteral("Tools"));
        QCOMPARE(tools->valueForKey(QStringLiteral("categoryType")).toString(), QStringLiteral("Stuff"));
        QCOMPARE(garden->valueForKey(QStringLiteral("categoryName")).toString(), QStringLiteral("Garden"));
        QCOMPARE(a->category(), QStringLiteral("Tools"));
        QCOMPARE(b->category(), QStringLiteral("Garden"));
        // A refused save posts nothing and changes neither category nor any record.
        QVERIFY(m_events.isEmpty());
        // Its own name, or a free one, is accepted afterwards.
        c->setNameField(QStringLiteral("Tools"));
        QVERIFY(c->addEditCategory());
        QVERIFY(c->problem().isEmpty());
    }

    void insureAllRule_data()
    {
        // The category's stored insure-all state, what the sheet ends with, and
        // what the record (first insured under Other/Own) carries afterwards.
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<bool>("sheetOn");
        QTest::addColumn<QString>("sheetPolicy");
        QTest::addColumn<QString>("sheetCoverage");
        QTest::addColumn<bool>("insured");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("coverage");
        // Only a change of the insure-all state or of its policy or coverage reaches the record;
        // untouched rows leave it on Other/Own, and switching off clears the policy and coverage.
        QTest::newRow("switched on") << false << true << "Home"
                                     << "Contents" << true << "Home"
                                     << "Contents";
        QTest::newRow("switched off") << true << false << ""
                                      << "" << false << ""
                                      << "";
        QTest::newRow("on, coverage changed") << true << true << "Home"
                                              << "Jewellery" << true << "Home"
                                              << "Jewellery";
        QTest::newRow("on, untouched") << true << true << "Home"
                                       << "Contents" << true << "Other"
                                       << "Own";
        QTest::newRow("off, untouched") << false << false << ""
                                        << "" << true << "Other"
                                        << "Own";
    }

    void insureAllRule()
    {
        QFETCH(bool, storedOn);
        QFETCH(bool, sheetOn);
        QFETCH(QString, sheetPolicy);
        QFETCH(QString, sheetCoverage);
        QFETCH(bool, insured);
        QFETCH(QString, policy);
        QFETCH(QString, coverage);
        // Home offers two coverages to choose from; Other/Own is only the record's starting
        // insurance.
        f->policy(QStringLiteral("Home"), { { "Contents", 100000 }, { "Jewellery", 5000 } });
        f->policy(QStringLiteral("Other"), { { "Own", 100 } });
        f->category(QStringLiteral("Tools"),
                    { { "catInsureAll", storedOn },
                      { "catInsurancePolicyName", storedOn ? "Home" : "" },
                      { "catInsuranceCoverage", storedOn ? "Contents" : "" } });
        Record *r
            = recordIn(QStringLiteral("Tools"),
                       { { "insured", true }, { "insurancePolicyName", "Other" }, { "insuranceCoverageName", "Own" } });
        edit(QStringLiteral("Tools"));
        QCOMPARE(c->insureAllChecked(), storedOn);
        QCOMPARE(c->policyTitle(), QString(storedOn ? "Home" : ""));
        QCOMPARE(c->coverageTitle(), QString(storedOn ? "Contents" : ""));
        QVERIFY(c->insureAllEnabled());
        // insureAll is called only when the state really changes, so untouched rows make no
        // insurance call.
        if (sheetOn != storedOn)
            c->insureAll(sheetOn);
        if (sheetOn) {
            c->setPolicyTitle(sheetPolicy);
            // The coverage menu lists the chosen policy's coverages.
            QCOMPARE(c->coverageMenuItems(), (QStringList { "Contents", "Jewellery" }));
            QVERIFY(c->coverageMenuEnabled());
            c->setCoverageTitle(sheetCoverage);
        }
        QVERIFY(c->addEditCategory());
        QCOMPARE(r->insured(), insured);
        QCOMPARE(r->insurancePolicyName(), policy);
        QCOMPARE(r->insuranceCoverageName(), coverage);
        ManagedObject *cat = c->categoryNamed(QStringLiteral("Tools"));
        QCOMPARE(cat->valueForKey(QStringLiteral("catInsureAll")).toBool(), sheetOn);
    }

    void notInsuredAfterInsuredShowsNothingAndTouchesNothing()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 100000 } });
        f->category(
            QStringLiteral("Insured"),
            { { "catInsureAll", true }, { "catInsurancePolicyName", "Home" }, { "catInsuranceCoverage", "Contents" } });
        f->category(QStringLiteral("Plain"));
        Record *r = recordIn(
            QStringLiteral("Plain"),
            { { "insured", true }, { "insurancePolicyName", "Home" }, { "insuranceCoverageName", "Contents" } });
        // Opening an insured category first checks that its state is not carried into the next
        // sheet.
        edit(QStringLiteral("Insured"));
        QVERIFY(c->insureAllChecked());
        c->cancelAddEditCategory();
        edit(QStringLiteral("Plain"));
        QVERIFY(!c->insureAllChecked());
        QVERIFY(c->policyTitle().isEmpty());
        QVERIFY(c->coverageTitle().isEmpty());
        QVERIFY(!c->policyMenuEnabled());
        // Saving a category with insure-all off leaves the record's own insurance alone.
        QVERIFY(c->addEditCategory());
        QVERIFY(r->insured());
        QCOMPARE(r->insuranceCoverageName(), QStringLiteral("Contents"));
    }

    void insuranceControlsNeedAPolicy()
    {
        f->category(QStringLiteral("Tools"));
        edit(QStringLiteral("Tools"));
        // No policy exists at all, so all three insurance controls stay disabled.
        QVERIFY(!c->insureAllEnabled());
        QVERIFY(!c->policyMenuEnabled());
        QVERIFY(!c->coverageMenuEnabled());
    }

    void assigningOverTheLimitWarnsOnce()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 }, { "Small", 10 } });
        f->category(QStringLiteral("Tools"));
        // Replacement costs 600 + 500 = 1100 exceed the 1000 limit of Contents once both records
        // are put under it.
        recordIn(QStringLiteral("Tools"), { { "replacementCost", 600.0 } });
        recordIn(QStringLiteral("Tools"), { { "replacementCost", 500.0 } });
        // Another over-limit coverage is no reason to warn about this one.
        f->record(
            { { "insurancePolicyName", "Home" }, { "insuranceCoverageName", "Small" }, { "purchasePrice", 20.0 } });
        InsuranceController insurance(f->context.get());
        // The insurance controller recomputes the coverage totals that are checked below.
        insurance.start();
        edit(QStringLiteral("Tools"));
        c->insureAll(true);
        c->setPolicyTitle(QStringLiteral("Home"));
        c->setCoverageTitle(QStringLiteral("Contents"));
        QVERIFY(c->addEditCategory());
        QCOMPARE(f->alerts.alerts().size(), 1);
        QVERIFY(f->alerts.alerts().first().message.contains(QStringLiteral("Contents")));
        // The message names the coverage and shows both amounts with group separators and two
        // decimals.
        QVERIFY(f->alerts.alerts().first().message.contains(QStringLiteral("1,100.00")));
        QVERIFY(f->alerts.alerts().first().message.contains(QStringLiteral("1,000.00")));
        ManagedObject *coverage = f->coverage(QStringLiteral("Home"), QStringLiteral("Contents"));
        QCOMPARE(coverage->valueForKey(QStringLiteral("coverageCurrentTotal")).toDouble(), 1100.0);
        QVERIFY(!coverage->valueForKey(QStringLiteral("coverageOK")).toBool());
        // Saving again without an insurance change does not warn again.
        f->alerts.clear();
        edit(QStringLiteral("Tools"));
        c->setNameField(QStringLiteral("Garage"));
        // A rename alone changes no insurance, so no second alert appears.
        QVERIFY(c->addEditCategory());
        QVERIFY(f->alerts.alerts().isEmpty());
    }

    void templatesReachTheRecords()
    {
        ManagedObject *cat = f->category(QStringLiteral("Tools"));
        Record *plain = recordIn(QStringLiteral("Tools"));
        Record *withValue = recordIn(QStringLiteral("Tools"));
        ManagedObject *value
            = f->insert(QStringLiteral("RecordCustomField"),
                        { { "cfName", "Serial" }, { "cfType", "Text Field" }, { "cfTextField", "A1" } });
        withValue->mutableSetValueForKey(QStringLiteral("customField")).addObject(value);
        edit(QStringLiteral("Tools"));
        c->addCustomField();
        // Every record in the category gets one "Serial" field; the record that already had one
        // keeps its value "A1" and gets no duplicate.
        QVERIFY(c->setTemplateName(0, QStringLiteral("Serial")));
        QVERIFY(c->addEditCategory());
        QCOMPARE(OrganisingFixture::customFieldNames(cat), QStringList { "Serial" });
        QCOMPARE(OrganisingFixture::customFieldNames(plain), QStringList { "Serial" });
        QCOMPARE(OrganisingFixture::customFieldNames(withValue), QStringList { "Serial" });
        QCOMPARE(value->valueForKey(QStringLiteral("cfTextField")).toString(), QStringLiteral("A1"));

        // Two unnamed templates: a record lacking "Custom" gets both once, then no more.
        edit(QStringLiteral("Tools"));
        c->addCustomField();
        c->addCustomField();
        // New templates are unnamed "Custom" fields, and the list keeps duplicates.
        QCOMPARE(c->templateNames(), (QStringList { "Serial", "Custom", "Custom" }));
        QVERIFY(c->addEditCategory());
        QCOMPARE(OrganisingFixture::customFieldNames(plain), (QStringList { "Custom", "Custom", "Serial" }));
        edit(QStringLiteral("Tools"));
        // Saving again adds no further copies, even though two templates share the name "Custom".
        QVERIFY(c->addEditCategory());
        QCOMPARE(OrganisingFixture::customFieldNames(plain), (QStringList { "Custom", "Custom", "Serial" }));

        // A removed template leaves the records' values.
        edit(QStringLiteral("Tools"));
        // Removing a template takes it off the category only; records keep all three fields.
        c->deleteCustomField({ 0 });
        QVERIFY(c->addEditCategory());
        QCOMPARE(OrganisingFixture::customFieldNames(cat).size(), 2);
        QCOMPARE(OrganisingFixture::customFieldNames(plain).size(), 3);
    }

    void doubleClickOpensTheSheetOfTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("sheet");
        // Stuff and Collection share the plain category sheet; Vehicle and Building get their own.
        QTest::newRow("Stuff") << "Stuff" << int(CategoryController::Sheet::Category);
        QTest::newRow("Collection") << "Collection" << int(CategoryController::Sheet::Category);
        QTest::newRow("Vehicle") << "Vehicle" << int(CategoryController::Sheet::Vehicle);
        QTest::newRow("Building") << "Building" << int(CategoryController::Sheet::Building);
    }

    void doubleClickOpensTheSheetOfTheType()
    {
        QFETCH(QString, type);
        QFETCH(int, sheet);
        f->category(QStringLiteral("Thing"), { { "categoryType", type } });
        EventBus &bus = EventBus::instance();
        // The double click acts on the row last reported as selected, so the selection event has
        // to come first.
        bus.post(
            Events::TBXSelectedSourceNameChanged, nullptr,
            { { EventKeys::rowName, QStringLiteral("Thing") }, { EventKeys::rowType, QStringLiteral("Category") } });
        bus.post(Events::TBXSourceDoubleClicked, nullptr, { { EventKeys::categoryName, QStringLiteral("Thing") } });
        QCOMPARE(int(c->sheet()), sheet);
        QCOMPARE(c->nameField(), QStringLiteral("Thing"));
        // A smart folder's double click is not ours; nor is a click with another row selected.
        c->cancelAddEditCategory();
        // With a smart folder selected, the same double click opens nothing.
        bus.post(Events::TBXSelectedSourceNameChanged, nullptr,
                 { { EventKeys::rowName, QStringLiteral("Recent") }, { EventKeys::rowType, QStringLiteral("Smart") } });
        bus.post(Events::TBXSourceDoubleClicked, nullptr, { { EventKeys::categoryName, QStringLiteral("Thing") } });
        QCOMPARE(c->sheet(), CategoryController::Sheet::None);
    }
};

QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
