/*
 * Builds a one-record library on disk and opens it in a main window with navigation panes, a
 * record controller and the edit commands. It then edits the record through the form as a user
 * would: typing a new location, adding a tag token, and adding and removing custom field rows.
 * Last, it triggers Duplicate. Each step works on the same record, which is selected by clicking
 * its row, so every check reads the object the form is bound to.
 */
#include "../navigation/NavigationTestSupport.h"
#include "navigation/VisibleAssetController.h"
#include "records/RecordController.h"
#include "store/ArrayController.h"
#include "ui/MainWindow.h"
#include "ui/NavigationPanes.h"
#include "ui/RecordArea.h"
#include "ui/RecordEditCommands.h"
#include "ui/RecordForm.h"
#include "ui/RecordListView.h"
#include "ui/TagTokenField.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using NavigationTestSupport::TestLibrary;

// The record form's editing controls and Edit > Duplicate in the main window.
class TestRecordEditUi : public QObject
{
    Q_OBJECT

private slots:
    void formAndDuplicate()
    {
        TestLibrary lib;
        // Creates the package's Files folder before the record controller is given the package
        // path.
        QDir().mkpath(lib.package + QStringLiteral("/Files"));
        lib.category(QStringLiteral("Tools"));
        lib.location(QStringLiteral("Garage"));
        lib.record({ { "item", "Hammer" }, { "category", "Tools" }, { "location", "Garage" } });
        // Saved before any window is built, so the later object counts start from a stored
        // library.
        QVERIFY(lib.context->save());
        MainWindow window;
        auto *panes = new NavigationPanes(&window, lib.context.get(), 0);
        RecordController records(lib.context.get(), lib.package);
        // Only the shared record array controller is handed over; the second slot is left null.
        records.setRecordArrayControllers(&VisibleAssetController::sharedManager().recordArrayController(), nullptr);
        // The commands act on this record controller and on the form that the panes show.
        RecordEditCommands commands(&window, &records, panes->recordForm());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RecordListView *list = panes->recordArea()->listView();
        // QTRY_ polls, because the list fills through the event loop after the window appears.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // Clicks the centre of column 1 in row 0, which selects the record and loads it into the
        // form.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
        RecordForm *form = panes->recordForm();
        // Waits until the selection reaches the form; hammer keeps that record for all the checks
        // below.
        QTRY_VERIFY(form->record());
        Record *hammer = form->record();

        // A new location typed into the form joins the list.
        auto *location = form->findChild<QComboBox *>(QStringLiteral("locationPopup"));
        location->setFocus();
        // Selecting all first makes the typed text replace Garage instead of being appended to it.
        location->lineEdit()->selectAll();
        QTest::keyClicks(location->lineEdit(), QStringLiteral("Shed"));
        QTest::keyClick(location->lineEdit(), Qt::Key_Return);
        QCOMPARE(hammer->location(), QStringLiteral("Shed"));
        // Two Location objects now exist: Garage from the setup and the new Shed.
        QCOMPARE(lib.context->countForFetchRequest({ QStringLiteral("Location"), {}, {}, 0 }), 2);

        // Tags through the token field; the name joins the tag list.
        auto *tags = form->findChild<TagTokenField *>();
        tags->lineEdit()->setFocus();
        // The trailing comma ends the token, so no Return is needed.
        QTest::keyClicks(tags->lineEdit(), QStringLiteral("heavy,"));
        QCOMPARE(hammer->tags(), QStringLiteral("heavy"));
        // There is one Tag object, because no tag existed before "heavy".
        QCOMPARE(lib.context->countForFetchRequest({ QStringLiteral("Tag"), {}, {}, 0 }), 1);

        // Custom fields: add two, remove the selected one.
        auto *table = form->findChild<QTableWidget *>(QStringLiteral("customFieldTable"));
        form->findChild<QToolButton *>(QStringLiteral("addCustomFieldButton"))->click();
        form->findChild<QToolButton *>(QStringLiteral("addCustomFieldButton"))->click();
        QTRY_COMPARE(table->rowCount(), 2);
        // Row 1 is the second of the two new rows, so deleting it leaves one row.
        table->setCurrentCell(1, 1);
        form->findChild<QToolButton *>(QStringLiteral("deleteCustomFieldButton"))->click();
        QTRY_COMPARE(table->rowCount(), 1);

        // Edit > Duplicate.
        QCOMPARE(commands.duplicateAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        commands.duplicateAction()->trigger();
        // Two records now exist: the original and its duplicate.
        QCOMPARE(lib.context->countForFetchRequest({ Record::Entity, {}, {}, 0 }), 2);
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // Duplicate leaves the context with no unsaved changes.
        QVERIFY(!lib.context->hasChanges());
    }
};

QTEST_MAIN(TestRecordEditUi)
#include "tst_recordeditui.moc"
