/*
 * Exercises the category add and edit sheet, the vehicle detail sheet and the Insurance
 * preferences pane against a fresh SQL-backed object context created in a temporary folder for
 * each test. initTestCase registers the Record class and routes alerts to a scripted presenter
 * once for all tests. init opens the store with CreateIfMissing and pins the clock to a fixed
 * moment, so warranty figures derived from dates do not drift; cleanup closes the context and
 * restores the real clock. Objects are inserted straight into the context, then each sheet is
 * opened through its controller or a posted event and driven with keys and clicks.
 */
#include "base/Clock.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "records/CategoryController.h"
#include "records/InsuranceController.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"
#include "ui/CategoryDetailSheet.h"
#include "ui/CategorySheet.h"
#include "ui/InsurancePane.h"
#include "ui/MainWindow.h"
#include "ui/OrganisingPanes.h"
#include "ui/PreferencesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The category sheet, the vehicle sheet and the Insurance pane, driven
// offscreen through their widgets.
class TestCategorySheets : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Reset in cleanup, and declared after m_dir, so it is destroyed before the folder that holds
    // its store.
    std::unique_ptr<ManagedObjectContext> m_context;
    ScriptedAlertPresenter m_alerts;

    // Inserts a Category and sets its name first, then each extra key in the map's order; nothing
    // is saved.
    ManagedObject *category(const QString &name, const QVariantMap &values = {})
    {
        ManagedObject *c = m_context->insertNewObject(QStringLiteral("Category"));
        c->setValue(QStringLiteral("categoryName"), name);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            c->setValue(it.key(), it.value());
        return c;
    }

    // Logs a missing widget by name, so a renamed object name shows up in the test output.
    template<typename T> static T *child(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }

    // Types into a field as the user does and ends the edit (as leaving the field does;
    // Return would also press the default button).
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        // Selecting first makes the typed text replace the field's content instead of adding to
        // it.
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->selectAll();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            spin->selectAll();
        QTest::keyClicks(field, text);
        // The signal is emitted by hand to end the edit without a Return press or a change of
        // focus.
        if (auto *line = qobject_cast<QLineEdit *>(field))
            emit line->editingFinished();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            emit spin->editingFinished();
    }

private slots:
    void initTestCase()
    {
        Record::registerClass();
        TBXRunAlertPanel::setPresenter(&m_alerts);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        m_context = ManagedObjectContext::open(QDir(m_dir->path()).filePath(QStringLiteral("sqldata")),
                                               ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        QVERIFY2(m_context, qPrintable(error));
        Clock::setNow(QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC));
    }

    void cleanup()
    {
        m_context.reset();
        Clock::reset();
    }

    void categorySheetAddsAndRefusesARenameOntoAnotherCategory()
    {
        category(QStringLiteral("Tools"));
        CategoryController controller(m_context.get());
        controller.start();
        QWidget window;
        window.show();
        CategorySheet sheet(&controller, &window);
        // The menu command is what opens the sheet, in its add mode.
        controller.addCategoryMenuItem();
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Add Category"));
        auto *confirm = child<QPushButton>(&sheet, "confirmButton");
        QCOMPARE(confirm->text(), QStringLiteral("Add"));
        auto *name = child<QLineEdit>(&sheet, "nameField");
        QCOMPARE(name->text(), QStringLiteral("New Category"));
        // The default name comes preselected, so the keys typed below replace it.
        QCOMPARE(name->selectedText(), QStringLiteral("New Category"));
        // No policy: the insurance controls cannot be used.
        QVERIFY(!child<QCheckBox>(&sheet, "insureAllCheckbox")->isEnabled());

        QTest::keyClicks(name, QStringLiteral("Garden"));
        auto *typeMenu = child<QComboBox>(&sheet, "typeMenu");
        QCOMPARE(typeMenu->currentText(), QStringLiteral("Stuff"));
        // Adds one empty template row, whose first cell is then given the field name.
        QTest::mouseClick(child<QPushButton>(&sheet, "addTemplateButton"), Qt::LeftButton);
        auto *templates = child<QTableWidget>(&sheet, "templateTable");
        QCOMPARE(templates->rowCount(), 1);
        templates->item(0, 0)->setText(QStringLiteral("Serial"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        // A successful add closes the sheet; the new category carries one custom field named
        // "Serial".
        QVERIFY(!sheet.isVisible());
        ManagedObject *garden = controller.categoryNamed(QStringLiteral("Garden"));
        QVERIFY(garden);
        const QVariantList fields = garden->valueForKey(QStringLiteral("customField")).toList();
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().value<ManagedObject *>()->valueForKey(QStringLiteral("customFieldName")).toString(),
                 QStringLiteral("Serial"));

        // A double click on its row opens it for editing; onto "Tools" the rename is refused.
        EventBus::instance().post(Events::TBXSourceDoubleClicked, nullptr,
                                  { { EventKeys::categoryName, QStringLiteral("Garden") } });
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Edit Category"));
        QCOMPARE(confirm->text(), QStringLiteral("Save"));
        QCOMPARE(templates->rowCount(), 1);
        // Selected by hand, since the typed name must replace "Garden".
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Tools"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        // The refused rename keeps the sheet open, shows a problem naming "Tools", and leaves the
        // stored name as "Garden".
        QVERIFY(sheet.isVisible());
        auto *problem = child<QLabel>(&sheet, "problemLabel");
        QVERIFY(problem->isVisibleTo(&sheet));
        QVERIFY(problem->text().contains(QStringLiteral("\"Tools\"")));
        QCOMPARE(garden->valueForKey(QStringLiteral("categoryName")).toString(), QStringLiteral("Garden"));
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
    }

    void vehicleSheetRecomputesAndSwitchesType()
    {
        // Bought 12 months before the pinned now, with a 36-month and 36000-mile warranty and
        // 12000 miles driven.
        category(QStringLiteral("Car"),
                 { { "categoryType", "Vehicle" },
                   { "catAutoPurchDate", Clock::now().addMonths(-12) },
                   { "catAutoMfgWarrantyMonths", 36 },
                   { "catAutoMfgWarranyMiles", 36000 },
                   { "catAutoCurrentMileage", 12000 } });
        CategoryController controller(m_context.get());
        controller.selectCategoryNamed(QStringLiteral("Car"));
        QWidget window;
        window.show();
        CategoryDetailSheet sheet(&controller, &window);
        controller.handleEditCategoryFolder();
        QVERIFY(sheet.isVisible());
        QVERIFY(child<QWidget>(&sheet, "vehicleBox")->isVisibleTo(&sheet));
        QVERIFY(!child<QWidget>(&sheet, "buildingBox")->isVisibleTo(&sheet));
        QVERIFY(sheet.photoWell());
        auto *warranty = child<QLabel>(&sheet, "warrantyText");
        auto *level = child<QProgressBar>(&sheet, "warrantyLevel");
        // 36 − 12 = 24 months and 36000 − 12000 = 24000 miles remain, two thirds of the warranty,
        // which the bar shows as 66.
        QCOMPARE(warranty->text(), QStringLiteral("24 Months/24000 Miles"));
        QCOMPARE(level->value(), 66);
        QCOMPARE(child<QSpinBox>(&sheet, "currentMileage")->value(), 12000);

        // 40000 miles passes the 36000-mile limit, so the text reads expired and the bar drops to
        // 0.
        type(child<QSpinBox>(&sheet, "currentMileage"), QStringLiteral("40000"));
        QCOMPARE(warranty->text(), QStringLiteral("Warranty Expired"));
        QCOMPARE(level->value(), 0);

        auto *typeMenu = child<QComboBox>(&sheet, "typeMenu");
        typeMenu->setCurrentIndex(typeMenu->findText(QStringLiteral("Building")));
        // setCurrentIndex does not emit activated, which fires only for a user's choice, so it is
        // emitted by hand.
        emit typeMenu->activated(typeMenu->currentIndex());
        QCOMPARE(controller.typeTitle(), QStringLiteral("Building"));
        // Done stores the new type; the sheet stays open and switches to the building box.
        QTest::mouseClick(child<QPushButton>(&sheet, "doneButton"), Qt::LeftButton);
        QCOMPARE(
            controller.categoryNamed(QStringLiteral("Car"))->valueForKey(QStringLiteral("categoryType")).toString(),
            QStringLiteral("Building"));
        QVERIFY(sheet.isVisible());
        QVERIFY(child<QWidget>(&sheet, "buildingBox")->isVisibleTo(&sheet));
        QVERIFY(warranty->text().isEmpty()); // a building without its own purchase date shows nothing
    }

    void windowGetsTheCommandAndTheInsurancePane()
    {
        // With one policy named "Home", the policy table has one row and later the category
        // sheet's insure-all checkbox is enabled.
        ManagedObject *policy = m_context->insertNewObject(QStringLiteral("InsurancePolicy"));
        policy->setValue(QStringLiteral("policyName"), QStringLiteral("Home"));
        MainWindow window;
        OrganisingPanes panes(&window, m_context.get());
        QAction *newCategory = panes.newCategoryAction();
        QVERIFY(window.menuNamed(QStringLiteral("fileMenu"))->actions().contains(newCategory));
        auto *pane
            = qobject_cast<InsurancePane *>(window.preferencesWindow()->pane(PreferenceController::Pane::Insurance));
        QVERIFY(pane);
        pane->show();
        auto *policies = child<QTableWidget>(pane, "policyTable");
        QCOMPARE(policies->rowCount(), 1);
        // Adding a coverage needs a selected policy.
        QVERIFY(!child<QPushButton>(pane, "addCoverageButton")->isEnabled());
        policies->selectRow(0);
        QVERIFY(child<QPushButton>(pane, "addCoverageButton")->isEnabled());
        QTest::mouseClick(child<QPushButton>(pane, "addCoverageButton"), Qt::LeftButton);
        auto *coverages = child<QTableWidget>(pane, "coverageTable");
        QCOMPARE(coverages->rowCount(), 1);
        QCOMPARE(coverages->item(0, 0)->text(), QStringLiteral("Coverage Name"));
        // Editing the amount cell writes 100 to the coverage's coverageAmount.
        coverages->item(0, 1)->setText(QStringLiteral("100"));
        QCOMPARE(panes.insurance()
                     .coveragesOfSelectedPolicy()
                     .first()
                     ->valueForKey(QStringLiteral("coverageAmount"))
                     .toDouble(),
                 100.0);

        window.show();
        // The File-menu action opens the panes' category sheet; Escape closes it again.
        newCategory->trigger();
        QVERIFY(panes.categorySheet()->isVisible());
        QVERIFY(child<QCheckBox>(panes.categorySheet(), "insureAllCheckbox")->isEnabled());
        QTest::keyClick(panes.categorySheet(), Qt::Key_Escape);
        QVERIFY(!panes.categorySheet()->isVisible());
    }
};

// A QApplication is created here as well, which the sheets and windows require.
QTEST_MAIN(TestCategorySheets)
#include "tst_categorysheets.moc"
