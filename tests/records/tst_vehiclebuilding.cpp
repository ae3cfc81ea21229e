/*
 * Tests how CategoryDetails derives warranty and payment figures for vehicle and building
 * categories from purchase dates, terms, miles and the loan or lease kind, and how
 * CategoryController's edit sheets recompute them. Each test builds categories through a fixture,
 * and ages are given in months counted back from Clock::now(), so results are fixed. The
 * calculators return an empty optional when a needed value is missing; the data rows write an
 * empty text for that case and -1 for each absent scale value. The controller tests change one
 * watched value at a time and check the shown text and the Done handlers for renaming and type
 * changes.
 */
#include "OrganisingTestSupport.h"

#include "records/CategoryController.h"
#include "records/CategoryDetails.h"

// Carries a month count through a data row: Qt runs the _data function before init() makes the
// fixture, so payments() turns it into a date later.
struct MonthsAgo
{
    int months;
};
Q_DECLARE_METATYPE(MonthsAgo)

// The vehicle and building sheets: warranty by months and miles, payments left
// on a loan or lease, recomputation on change, and the Done rules.
class TestVehicleBuilding : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrganisingFixture> f;

    // Counts back from Clock::now(), so results follow the clock in use when it is called.
    static QDateTime monthsAgo(int months) { return Clock::now().addMonths(-months); }

private slots:
    void init() { f = std::make_unique<OrganisingFixture>(); }
    void cleanup() { f.reset(); }

    void vehicleWarranty_data()
    {
        QTest::addColumn<int>("ageMonths");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("miles");
        QTest::addColumn<int>("mileage");
        QTest::addColumn<QString>("text"); // empty: nothing shown
        QTest::addColumn<int>("level");
        QTest::newRow("a year into 36 months, 36000 miles")
            << 12 << 36 << 36000 << 12000 << "24 Months/24000 Miles" << 66;
        // Passing either limit gives Warranty Expired at level 0.
        QTest::newRow("over the miles") << 12 << 36 << 36000 << 40000 << "Warranty Expired" << 0;
        QTest::newRow("over the months") << 40 << 36 << 36000 << 1000 << "Warranty Expired" << 0;
        // Six months in, 30 months remain, but 30000 of 36000 miles are used, leaving 6000.
        QTest::newRow("miles used up first") << 6 << 36 << 36000 << 30000 << "30 Months/6000 Miles" << 17;
        // A zero limit of either kind gives no warranty at all.
        QTest::newRow("no miles entered") << 12 << 36 << 0 << 0 << "" << 0;
        QTest::newRow("no months entered") << 12 << 0 << 36000 << 0 << "" << 0;
    }

    void vehicleWarranty()
    {
        QFETCH(int, ageMonths);
        QFETCH(int, months);
        QFETCH(int, miles);
        QFETCH(int, mileage);
        QFETCH(QString, text);
        QFETCH(int, level);
        ManagedObject *car = f->category(QStringLiteral("Car"),
                                         { { "categoryType", "Vehicle" },
                                           { "catAutoPurchDate", monthsAgo(ageMonths) },
                                           { "catAutoMfgWarrantyMonths", months },
                                           { "catAutoMfgWarranyMiles", miles },
                                           { "catAutoCurrentMileage", mileage } });
        // An empty expected text means the optional must be empty.
        const auto w = CategoryDetails::calculateAutoWarranty(*car);
        QCOMPARE(w.has_value(), !text.isEmpty());
        if (w) {
            QCOMPARE(w->text, text);
            QCOMPARE(w->level, level);
        }
    }

    void payments_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("text"); // empty: nothing shown
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("warning");
        QTest::addColumn<int>("critical");
        QTest::addColumn<bool>("becomesPaidOff");
        const QVariantMap building { { "categoryType", "Building" },
                                     { "catBuildingPurchDate", QVariant::fromValue(MonthsAgo { 60 }) },
                                     { "catLeaseLoanTermYears", 30 },
                                     { "catLeaseLoanPaid", "Loan" } };
        // 30 years is 360 payments; 60 months in leaves 300.
        QTest::newRow("30-year building loan 5 years in")
            << building << "300 Payments" << 300 << 360 << 24 << 180 << false;
        QVariantMap lease { { "categoryType", "Vehicle" },
                            { "catAutoPurchDate", QVariant::fromValue(MonthsAgo { 12 }) },
                            { "catLeaseLoanTermMonths", 36 },
                            { "catLeaseLoanPaid", "Lease" } };
        // A 36-month lease 12 months in has 24 of 36 payments left.
        QTest::newRow("vehicle lease") << lease << "24 Payments" << 24 << 36 << 12 << 6 << false;
        QVariantMap ended { { "categoryType", "Vehicle" },
                            { "catAutoPurchDate", QVariant::fromValue(MonthsAgo { 50 }) },
                            { "catLeaseLoanTermMonths", 48 },
                            { "catLeaseLoanPaid", "Loan" } };
        // 50 months exceeds the 48-month term, giving Paid off at level 0 with becomesPaidOff set,
        // unlike the loan already marked Paid off in the next row.
        QTest::newRow("48-month loan begun 50 months ago") << ended << "Paid off" << 0 << 48 << 12 << 24 << true;
        QVariantMap paid = ended;
        paid.insert("catLeaseLoanPaid", "Paid off");
        // Marked Paid off shows the text but carries no scale.
        QTest::newRow("marked paid off") << paid << "Paid off" << 0 << -1 << -1 << -1 << false;
        QVariantMap switched = building;
        switched.remove("catBuildingPurchDate");
        switched.insert("catAutoPurchDate", QVariant::fromValue(MonthsAgo { 60 }));
        // A building reads only its own purchase date, so the vehicle date alone yields nothing.
        QTest::newRow("switched type without its own date") << switched << "" << 0 << -1 << -1 << -1 << false;
        QVariantMap noTerm = lease;
        noTerm.remove("catLeaseLoanTermMonths");
        QTest::newRow("no term yet") << noTerm << "" << 0 << -1 << -1 << -1 << false;
        QVariantMap noKind = lease;
        noKind.remove("catLeaseLoanPaid");
        QTest::newRow("neither loan nor lease") << noKind << "" << 0 << -1 << -1 << -1 << false;
    }

    void payments()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QString, text);
        QFETCH(int, level);
        QFETCH(int, maximum);
        QFETCH(int, warning);
        QFETCH(int, critical);
        QFETCH(bool, becomesPaidOff);
        // Dates are made here, once the test's clock is set.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.value().metaType() == QMetaType::fromType<MonthsAgo>())
                it.value() = monthsAgo(it.value().value<MonthsAgo>().months);
        ManagedObject *category = f->category(QStringLiteral("Thing"), values);
        const auto p = CategoryDetails::calculatePayments(*category);
        QCOMPARE(p.has_value(), !text.isEmpty());
        if (!p)
            return;
        QCOMPARE(p->text, text);
        QCOMPARE(p->level, level);
        // -1 in a row stands for a scale value left empty.
        QCOMPARE(p->maximum.value_or(-1), maximum);
        QCOMPARE(p->warning.value_or(-1), warning);
        QCOMPARE(p->critical.value_or(-1), critical);
        QCOMPARE(p->becomesPaidOff, becomesPaidOff);
    }

    void buildingWarranty()
    {
        ManagedObject *house = f->category(QStringLiteral("House"),
                                           { { "categoryType", "Building" },
                                             { "catBuildingPurchDate", monthsAgo(12) },
                                             { "catBuildingWarrantyMonths", 120 } });
        auto w = CategoryDetails::calculateBuildingWarranty(*house);
        QVERIFY(w);
        QCOMPARE(w->text, QStringLiteral("108 Months"));
        // 108 of 120 months left is 90 percent.
        QCOMPARE(w->level, 90);
        house->setValue(QStringLiteral("catBuildingPurchDate"), monthsAgo(121));
        // 121 months exceeds the 120-month warranty.
        QCOMPARE(CategoryDetails::calculateBuildingWarranty(*house)->text, QStringLiteral("Warranty Expired"));
    }

    void sheetRecomputesOnEveryWatchedChange()
    {
        f->category(QStringLiteral("Car"),
                    { { "categoryType", "Vehicle" },
                      { "catAutoPurchDate", monthsAgo(12) },
                      { "catAutoMfgWarrantyMonths", 36 },
                      { "catAutoMfgWarranyMiles", 36000 },
                      { "catAutoCurrentMileage", 12000 },
                      { "catLeaseLoanTermMonths", 48 },
                      { "catLeaseLoanPaid", "Loan" } });
        CategoryController c(f->context.get());
        QVERIFY(c.selectCategoryNamed(QStringLiteral("Car")));
        // Opens the edit sheet, which is chosen from categoryType and shows both figures.
        c.handleEditCategoryFolder();
        QCOMPARE(c.sheet(), CategoryController::Sheet::Vehicle);
        QCOMPARE(c.typeTitle(), QStringLiteral("Vehicle"));
        // 36 - 12 months and 36000 - 12000 miles; the 48-month loan one year in has 36 payments
        // left.
        QCOMPARE(c.warranty()->text, QStringLiteral("24 Months/24000 Miles"));
        QCOMPARE(c.payments()->text, QStringLiteral("36 Payments"));
        QVERIFY(c.setCategoryValue(QStringLiteral("catAutoMfgWarranyMiles"), 50000));
        // 50000 - 12000 = 38000 miles, recomputed as soon as the value is set.
        QCOMPARE(c.warranty()->text, QStringLiteral("24 Months/38000 Miles"));
        QVERIFY(c.setCategoryValue(QStringLiteral("catLeaseLoanTermMonths"), 24));
        // A 24-month term one year in leaves 12.
        QCOMPARE(c.payments()->text, QStringLiteral("12 Payments"));
        QVERIFY(c.setCategoryValue(QStringLiteral("catLeaseLoanPaid"), QStringLiteral("Paid off")));
        QCOMPARE(c.payments()->text, QStringLiteral("Paid off"));
        QCOMPARE(c.paymentsMaximum().value_or(-1), 24); // the scale stays as it was
        // Out of range: refused, nothing stored.
        QVERIFY(!c.setCategoryValue(QStringLiteral("catAutoCurrentMileage"), -5));
        QVERIFY(!c.problem().isEmpty());
        QCOMPARE(c.categoryValue(QStringLiteral("catAutoCurrentMileage")).toInt(), 12000);
    }

    void openingAnEndedLoanMarksItPaidOff()
    {
        ManagedObject *car = f->category(QStringLiteral("Car"),
                                         { { "categoryType", "Vehicle" },
                                           { "catAutoPurchDate", monthsAgo(50) },
                                           { "catLeaseLoanTermMonths", 48 },
                                           { "catLeaseLoanPaid", "Loan" } });
        CategoryController c(f->context.get());
        c.selectCategoryNamed(QStringLiteral("Car"));
        c.handleEditCategoryFolder();
        // Opening the sheet on a term that has run out writes Paid off back into the category.
        QCOMPARE(car->valueForKey(QStringLiteral("catLeaseLoanPaid")).toString(), QStringLiteral("Paid off"));
        QCOMPARE(c.payments()->text, QStringLiteral("Paid off"));
        QCOMPARE(c.payments()->level, 0);
    }

    void buildingTermInYearsRecomputesAtOnce()
    {
        f->category(QStringLiteral("House"),
                    { { "categoryType", "Building" },
                      { "catBuildingPurchDate", monthsAgo(60) },
                      { "catLeaseLoanTermYears", 30 },
                      { "catLeaseLoanPaid", "Loan" } });
        CategoryController c(f->context.get());
        c.selectCategoryNamed(QStringLiteral("House"));
        c.handleEditCategoryFolder();
        // 360 - 60 = 300 payments, with a maximum of 360.
        QCOMPARE(c.payments()->text, QStringLiteral("300 Payments"));
        QCOMPARE(c.paymentsMaximum().value_or(-1), 360);
        QVERIFY(c.setCategoryValue(QStringLiteral("catLeaseLoanTermYears"), 15));
        // 15 years is 180 payments, 120 after 60 months.
        QCOMPARE(c.payments()->text, QStringLiteral("120 Payments"));
        QCOMPARE(c.paymentsMaximum().value_or(-1), 180);
    }

    void doneSwitchesTypeAndRenames()
    {
        f->category(QStringLiteral("Car"), { { "categoryType", "Vehicle" } });
        f->category(QStringLiteral("Boat"), { { "categoryType", "Vehicle" } });
        Record *part = f->record({ { "category", "Car" } });
        CategoryController c(f->context.get());
        c.selectCategoryNamed(QStringLiteral("Car"));
        c.handleEditCategoryFolder();
        // Onto another category's name: refused, nothing changes.
        c.setNameField(QStringLiteral("Boat"));
        // The type change is held back along with the rename, as the categoryType check below
        // shows.
        c.setTypeTitle(QStringLiteral("Building"));
        QVERIFY(!c.vehicleInfoDone());
        QCOMPARE(part->category(), QStringLiteral("Car"));
        QCOMPARE(c.categoryNamed(QStringLiteral("Car"))->valueForKey(QStringLiteral("categoryType")).toString(),
                 QStringLiteral("Vehicle"));

        c.setNameField(QStringLiteral("Cabin"));
        // Done renames the category on its records, stores the new type and switches to the
        // Building sheet with the row renamed.
        QVERIFY(c.vehicleInfoDone());
        QCOMPARE(part->category(), QStringLiteral("Cabin"));
        ManagedObject *cabin = c.categoryNamed(QStringLiteral("Cabin"));
        QVERIFY(cabin);
        QCOMPARE(cabin->valueForKey(QStringLiteral("categoryType")).toString(), QStringLiteral("Building"));
        QCOMPARE(c.sheet(), CategoryController::Sheet::Building);
        QCOMPARE(c.selectedRowName(), QStringLiteral("Cabin"));

        c.setTypeTitle(QStringLiteral("Stuff"));
        // A type that is neither vehicle nor building moves to the plain category sheet.
        QVERIFY(c.buildingInfoDone());
        QCOMPARE(c.sheet(), CategoryController::Sheet::Category);
        QCOMPARE(c.sheetTitle(), QStringLiteral("Edit Category"));
        c.cancelAddEditCategory();
        // Cancel after Done does not undo the type that Done stored.
        QCOMPARE(cabin->valueForKey(QStringLiteral("categoryType")).toString(), QStringLiteral("Stuff"));
    }
};

QTEST_GUILESS_MAIN(TestVehicleBuilding)
#include "tst_vehiclebuilding.moc"
