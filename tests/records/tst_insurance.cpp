/*
 * Qt test cases that drive InsuranceController against an OrganisingFixture. Each test gets a
 * fresh fixture with a default USD currency, creates policies with named coverage limits and
 * insured records, then either asks the controller to recount directly (updateAllTotals) or calls
 * start() so it reacts to record changes on its own. Selection is simulated by posting a
 * selection-changed event on the EventBus, and the warning and enabled-control checks depend on
 * it. Results are read back from the returned CoverageTotal values, from the fields the controller
 * writes into each coverage object, and from the fixture's alert list.
 */
#include "OrganisingTestSupport.h"

#include "store/ArrayController.h"

#include "base/Events.h"
#include "base/Settings.h"
#include "records/InsuranceController.h"

// Insurance: coverage totals (replacement cost, purchase-price fallback, other
// currencies counted apart), the warning only for the record just assigned,
// the insured checkbox, deleting coverages and which controls are enabled.
class TestInsurance : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrganisingFixture> f;

    // Simulates a record-list selection by posting TBXRecordListSelectionChanged with the records
    // under selectedAssets. An empty list clears the selection.
    void selectRecords(const QList<Record *> &records)
    {
        QVariantList assets;
        for (Record *r : records)
            assets << QVariant::fromValue(static_cast<ManagedObject *>(r));
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, assets } });
    }

    // Creates a record marked insured and assigned to the named policy and coverage. These three
    // keys overwrite the same keys in values, so callers only pass prices and currencies.
    Record *insured(const QString &policy, const QString &coverage, const QVariantMap &values = {})
    {
        QVariantMap all = values;
        all.insert(QStringLiteral("insured"), true);
        all.insert(QStringLiteral("insurancePolicyName"), policy);
        all.insert(QStringLiteral("insuranceCoverageName"), coverage);
        return f->record(all);
    }

    // Reads the total stored on the coverage object rather than asking the controller, so the test
    // also checks that the controller wrote its result back.
    double totalOf(const QString &policy, const QString &coverage)
    {
        return f->coverage(policy, coverage)->valueForKey(QStringLiteral("coverageCurrentTotal")).toDouble();
    }

    bool okOf(const QString &policy, const QString &coverage)
    {
        return f->coverage(policy, coverage)->valueForKey(QStringLiteral("coverageOK")).toBool();
    }

private slots:
    // A new fixture for every test function, so policies, records and alerts never carry over
    // between tests. The default currency set here is the one that records without a currency are
    // counted in.
    void init()
    {
        f = std::make_unique<OrganisingFixture>();
        f->insert(QStringLiteral("Currency"),
                  { { "currencyName", "USD" }, { "currencySymbol", "$" }, { "isDefault", true } });
    }
    void cleanup() { f.reset(); }

    // Worked rows: 600 + 500 = 1100 is over the 1000 limit, so not OK. In the second row, 300
    // comes from the purchase price, and 80 replaces the 50 purchase price because a replacement
    // cost wins, giving 380. With no limit, even 1.0 is over. In the currency row only the USD 600
    // is totalled, and EUR and GBP are listed apart with two decimals.
    void totals_data()
    {
        QTest::addColumn<QList<QVariantMap>>("records");
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("other");
        // Currencies are stored as "symbol - code". The other-currencies text shows the code part,
        // as in "GBP 20.00".
        const QString usd = QStringLiteral("$ - USD");
        const QString eur = QStringLiteral("€ - EUR");
        QTest::newRow("replacement costs over the limit")
            << QList<QVariantMap> { { { "replacementCost", 600.0 }, { "replacementCurrency", usd } },
                                    { { "replacementCost", 500.0 }, { "replacementCurrency", usd } } }
            << QVariant(1000.0) << 1100.0 << false << "";
        QTest::newRow("purchase price when no replacement cost")
            << QList<QVariantMap> { { { "purchasePrice", 300.0 }, { "currency", usd } },
                                    { { "purchasePrice", 50.0 }, { "replacementCost", 80.0 }, { "currency", usd } } }
            << QVariant(1000.0) << 380.0 << true << "";
        QTest::newRow("neither counts nothing")
            << QList<QVariantMap> { { { "item", "Lamp" } } } << QVariant(1000.0) << 0.0 << true << "";
        QTest::newRow("no limit, any positive total is over")
            << QList<QVariantMap> { { { "purchasePrice", 1.0 } } } << QVariant() << 1.0 << false << "";
        QTest::newRow("other currencies apart")
            << QList<QVariantMap> { { { "replacementCost", 600.0 }, { "replacementCurrency", usd } },
                                    { { "replacementCost", 700.0 }, { "replacementCurrency", eur } },
                                    { { "purchasePrice", 20.0 }, { "currency", "£ - GBP" } } }
            << QVariant(1000.0) << 600.0 << true << "EUR 700.00, GBP 20.00";
        QTest::newRow("no currency counts as the library's")
            << QList<QVariantMap> { { { "replacementCost", 600.0 } } } << QVariant(500.0) << 600.0 << false << "";
    }

    void totals()
    {
        QFETCH(QList<QVariantMap>, records);
        QFETCH(QVariant, limit);
        QFETCH(double, total);
        QFETCH(bool, ok);
        QFETCH(QString, other);
        f->policy(QStringLiteral("Home"), { { "Contents", limit } });
        for (const QVariantMap &values : records)
            insured(QStringLiteral("Home"), QStringLiteral("Contents"), values);
        // Not under the coverage: another policy's coverage of the same name.
        insured(QStringLiteral("Away"), QStringLiteral("Contents"), { { "replacementCost", 9999.0 } });
        // Not started, so this controller computes totals only when updateAllTotals is called.
        InsuranceController c(f->context.get());
        const QList<CoverageTotal> totals = c.updateAllTotals();
        // Only the Home policy was created, so there is one CoverageTotal even though the Away
        // record names a coverage called Contents.
        QCOMPARE(totals.size(), 1);
        QCOMPARE(totals.first().total, total);
        QCOMPARE(totals.first().ok(), ok);
        QCOMPARE(InsuranceTotals::otherCurrenciesText(totals.first()), other);
        // recordCount includes records that add nothing to the total, such as the priceless lamp
        // and the EUR and GBP records.
        QCOMPARE(totals.first().recordCount, int(records.size()));
        QCOMPARE(totalOf("Home", "Contents"), total);
        QCOMPARE(okOf("Home", "Contents"), ok);
    }

    // After start(), inserting a record recounts at once. The two same-named coverages must total
    // only the records of their own policy.
    void twoPoliciesKeepSeparateTotals()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 } });
        f->policy(QStringLiteral("Cabin"), { { "Contents", 1000 } });
        InsuranceController c(f->context.get());
        c.start();
        insured(QStringLiteral("Home"), QStringLiteral("Contents"), { { "replacementCost", 400.0 } });
        insured(QStringLiteral("Cabin"), QStringLiteral("Contents"), { { "replacementCost", 700.0 } });
        QCOMPARE(totalOf("Home", "Contents"), 400.0);
        QCOMPARE(totalOf("Cabin", "Contents"), 700.0);
    }

    // Trace: a purchase price of 300 gives 300. A replacement cost of 1200 then wins, giving 1200,
    // which is over 1000.
    void totalsFollowRecordChanges()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 } });
        InsuranceController c(f->context.get());
        c.start();
        Record *r = insured(QStringLiteral("Home"), QStringLiteral("Contents"), { { "purchasePrice", 300.0 } });
        QCOMPARE(totalOf("Home", "Contents"), 300.0);
        r->setReplacementCost(1200.0);
        QCOMPARE(totalOf("Home", "Contents"), 1200.0);
        QVERIFY(!okOf("Home", "Contents"));
        // Held back while its field is edited, the selected record's coverage follows at once.
        selectRecords({ r });
        // With delayed notification on, a change to the selected record still recounts
        // immediately, so clearing the coverage name drops the total to 0.
        r->setDelayNotification(true);
        r->setInsuranceCoverageName(QString(QLatin1String("")));
        QCOMPARE(totalOf("Home", "Contents"), 0.0);
        // Held-back records that are not selected (an import) are counted once, after the operation.
        selectRecords({});
        // Neither record is selected any more, so both changes are held back. The total reads 0
        // straight after, and QTRY_COMPARE waits for the later recount to reach 1200 + 10 = 1210.
        Record *imported = f->record({ { "replacementCost", 10.0 } });
        imported->setDelayNotification(true);
        r->setInsuranceCoverageName(QStringLiteral("Contents"));
        imported->setInsurancePolicyName(QStringLiteral("Home"));
        imported->setInsuranceCoverageName(QStringLiteral("Contents"));
        QCOMPARE(totalOf("Home", "Contents"), 0.0);
        QTRY_COMPARE(totalOf("Home", "Contents"), 1210.0);
        imported->setDelayNotification(false);
        // Other changes do not recount.
        r->setDelayNotification(false);
        // Writes a marker total directly. If changing the item triggered a recount, the 5 would be
        // replaced.
        f->coverage("Home", "Contents")->setValue(QStringLiteral("coverageCurrentTotal"), 5.0);
        r->setItem(QStringLiteral("Lamp"));
        QCOMPARE(totalOf("Home", "Contents"), 5.0);
    }

    // Setup: Contents (limit 1000) holds 600, and Small (limit 10) holds 50, so Small is already
    // over. second (500) and bystander (800) belong to no coverage yet, and no alert has been
    // raised so far.
    void warningOnlyWhenAssigning()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 }, { "Small", 10 } });
        InsuranceController c(f->context.get());
        c.start();
        insured(QStringLiteral("Home"), QStringLiteral("Contents"), { { "replacementCost", 600.0 } });
        insured(QStringLiteral("Home"), QStringLiteral("Small"), { { "replacementCost", 50.0 } });
        Record *second = f->record({ { "replacementCost", 500.0 }, { "insured", true } });
        Record *bystander = f->record({ { "replacementCost", 800.0 } });
        QVERIFY(f->alerts.alerts().isEmpty());

        // A record that is not the selected one: no warning.
        selectRecords({ second });
        // 600 + 800 would be over the limit, but bystander is not selected, so no warning is
        // expected.
        bystander->setInsurancePolicyName(QStringLiteral("Home"));
        bystander->setInsuranceCoverageName(QStringLiteral("Contents"));
        QVERIFY(f->alerts.alerts().isEmpty());
        // Takes bystander back out so that Contents holds 600 again before second is assigned.
        bystander->setInsuranceCoverageName(QString(QLatin1String("")));

        // The selected record, assigned to a coverage now over its limit: one warning, the item red.
        second->setInsurancePolicyName(QStringLiteral("Home"));
        QVERIFY(f->alerts.alerts().isEmpty()); // "Small" is over, but nothing was assigned to it
        // 600 + 500 = 1100 is over 1000, giving exactly one alert. Its message quotes the coverage
        // name and shows the total and the limit with thousands separators and two decimals.
        second->setInsuranceCoverageName(QStringLiteral("Contents"));
        QCOMPARE(f->alerts.alerts().size(), 1);
        const Alert alert = f->alerts.alerts().first();
        QVERIFY(alert.message.contains(QStringLiteral("\"Contents\"")));
        QVERIFY(alert.message.contains(QStringLiteral("1,100.00")));
        QVERIFY(alert.message.contains(QStringLiteral("1,000.00")));
        QCOMPARE(c.redCoverageItem(), QStringLiteral("Contents"));

        // Raising its value afterwards only marks the coverage.
        second->setReplacementCost(900.0);
        QCOMPARE(f->alerts.alerts().size(), 1);
        QVERIFY(c.redCoverageItem().isEmpty());
        QVERIFY(!okOf("Home", "Contents"));
    }

    // unknown names a policy that was never created. The coverage menu still lists Home's
    // coverages because r names Home.
    void uncheckingInsuredClearsTheNames()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 } });
        InsuranceController c(f->context.get());
        c.start();
        Record *r = insured(QStringLiteral("Home"), QStringLiteral("Contents"), { { "replacementCost", 600.0 } });
        Record *unknown = insured(QStringLiteral("Gone"), QStringLiteral("Nowhere"), { { "replacementCost", 1.0 } });
        selectRecords({ r, unknown });
        QVERIFY(c.policyMenuEnabled());
        QVERIFY(c.coverageMenuEnabled());
        QCOMPARE(c.coverageMenuItems(), QStringList { "Contents" });
        // The record is unchecked first and then the handler is called with false. Only names that
        // match an existing coverage are cleared, and then the total drops from 600 to 0.
        r->setInsured(false);
        c.insuredCheckboxClicked(false);
        QVERIFY(r->insuranceCoverageName().isEmpty());
        QVERIFY(r->insurancePolicyName().isEmpty());
        QCOMPARE(unknown->insuranceCoverageName(), QStringLiteral("Nowhere")); // matches no coverage: kept
        QCOMPARE(totalOf("Home", "Contents"), 0.0);
        QVERIFY(!c.policyMenuEnabled());
        QVERIFY(!c.coverageMenuEnabled());
    }

    // Five records share Contents, and only records 1 and 3 are selected when the coverage is
    // deleted.
    void deletingACoverageClearsOnlyTheSelectedRecords()
    {
        f->policy(QStringLiteral("Home"), { { "Contents", 1000 }, { "Jewellery", 100 } });
        InsuranceController c(f->context.get());
        c.start();
        QList<Record *> records;
        for (int i = 0; i < 5; ++i)
            records << insured(QStringLiteral("Home"), QStringLiteral("Contents"));
        selectRecords({ records.at(1), records.at(3) });
        // The policy list must be fetched before a row can be selected by index.
        c.policyList().fetch();
        c.selectPolicy(0);
        // Adding needs only a selected policy, while removing also needs a selected coverage row.
        QVERIFY(c.addCoverageButtonEnabled());
        QVERIFY(!c.removeCoverageButtonEnabled());
        c.selectCoverageRows({ 0 }); // Contents, by name before Jewellery
        QVERIFY(c.removeCoverageButtonEnabled());
        c.deleteInsuranceCoverage();
        // Contents is gone, and Jewellery remains.
        QCOMPARE(c.coveragesOfSelectedPolicy().size(), 1);
        for (int i = 0; i < 5; ++i) {
            const bool selected = i == 1 || i == 3;
            // Selected records lose both the coverage name and the insured flag. The unselected
            // ones keep both, even though their coverage no longer exists.
            QCOMPARE(records.at(i)->insuranceCoverageName(), QString(selected ? "" : "Contents"));
            QCOMPARE(records.at(i)->insured(), !selected);
        }
        // The deletion is expected to leave the context saved.
        QVERIFY(!f->context->hasChanges());
    }

    void addingACoverage()
    {
        f->policy(QStringLiteral("Home"), { { "Zoo", 5 } });
        InsuranceController c(f->context.get());
        QSignalSpy edit(&c, &InsuranceController::editCoverageName);
        c.policyList().fetch();
        // Without a selected policy, no coverage is created and the call returns null.
        QVERIFY(!c.addInsuranceCoverage()); // no policy selected
        c.selectPolicy(0);
        ManagedObject *coverage = c.addInsuranceCoverage();
        QVERIFY(coverage);
        // A new coverage starts with the name "Coverage Name", the type "Limit" and no amount.
        QCOMPARE(coverage->valueForKey(QStringLiteral("coverageName")).toString(), QStringLiteral("Coverage Name"));
        QCOMPARE(coverage->valueForKey(QStringLiteral("coverageType")).toString(), QStringLiteral("Limit"));
        QVERIFY(!coverage->valueForKey(QStringLiteral("coverageAmount")).isValid());
        QCOMPARE(edit.size(), 1);
        // The signal carries the new row so it can be edited. "Coverage Name" sorts before "Zoo",
        // so the row is 0.
        QCOMPARE(edit.first().first().toInt(), 0); // sorted before "Zoo"
        QVERIFY(c.setCoverageAmount(coverage, QStringLiteral("250")));
        // Negative and non-numeric text are rejected, and the earlier 250 stays stored.
        QVERIFY(!c.setCoverageAmount(coverage, QStringLiteral("-3")));
        QVERIFY(!c.setCoverageAmount(coverage, QStringLiteral("lots")));
        QCOMPARE(coverage->valueForKey(QStringLiteral("coverageAmount")).toDouble(), 250.0);
    }

    // The controller is started with no policy at all, so the insurance controls stay disabled
    // even with a selected record.
    void controlsNeedPoliciesAndASelection()
    {
        InsuranceController c(f->context.get());
        c.start();
        Record *r = f->record({ { "insured", true } });
        selectRecords({ r });
        QVERIFY(!c.insuredCheckboxEnabled());
        QVERIFY(!c.categoryInsuranceEnabled());
        c.addInsurancePolicy(QStringLiteral("Home"));
        QVERIFY(c.insuredCheckboxEnabled());
        QVERIFY(c.policyMenuEnabled());
        QVERIFY(!c.coverageMenuEnabled()); // the record names no policy yet
        QVERIFY(c.categoryInsuranceEnabled());
        r->setInsurancePolicyName(QStringLiteral("Home"));
        // The enabled state is recomputed explicitly after the record change.
        c.enableDisableInsuranceElements();
        QVERIFY(!c.coverageMenuEnabled()); // a policy without coverages
        selectRecords({});
        // Without a selected record, the insured checkbox is disabled again even though a policy
        // exists.
        QVERIFY(!c.insuredCheckboxEnabled());
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestInsurance)
#include "tst_insurance.moc"
