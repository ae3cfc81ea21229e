/*
 * Drives three widgets with simulated input, each test against a fresh managed object context: the
 * tag token field with its completer, the preferences toolbar, and a reference list pane that
 * removes a location through its replacement sheet. Alerts go to a scripted presenter that is
 * installed once, so the tests can read what would have been shown without a dialog blocking them.
 * Each test gets its own settings file and store directory, numbered through m_n. cleanup drops
 * the context before the next init opens another one.
 */
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "core/ReferenceListController.h"
#include "records/TagController.h"
#include "store/ManagedObjectContext.h"
#include "ui/PreferencesWindow.h"
#include "ui/ReferenceListPane.h"
#include "ui/ReplacementSheet.h"
#include "ui/TagTokenField.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// The tag token field, the preferences toolbar and a reference list pane with
// its replacement sheet, driven as a user would.
class TestReferenceUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers each test's files: the first test gets s1.ini and store 1, the next gets s2.ini and
    // store 2, and so on.
    int m_n = 0;
    std::unique_ptr<ManagedObjectContext> m_context;
    // Receives every alert raised while it is the presenter; init clears it so each test counts
    // only its own alerts.
    ScriptedAlertPresenter m_alerts;

    // Reads the labels named tagToken, in the order findChildren returns them, to see what the
    // field actually displays.
    static QStringList shownTokens(const TagTokenField &field)
    {
        QStringList texts;
        for (const QLabel *label : field.findChildren<QLabel *>(QStringLiteral("tagToken")))
            texts << label->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Registered once for the whole run, before any context stores records.
        Record::registerClass();
        // Installed for the whole run, so no test ever shows a real alert panel.
        TBXRunAlertPanel::setPresenter(&m_alerts);
    }

    void init()
    {
        // Because of the pre-increment, the first test uses s1.ini and a store named 1.
        Settings::setFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_n)));
        QString error;
        // CreateIfMissing makes a new store in the temporary directory; if opening fails, error
        // holds the reason that QVERIFY2 prints.
        m_context = ManagedObjectContext::open(m_dir.filePath(QString::number(m_n)),
                                               ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        QVERIFY2(m_context, qPrintable(error));
        m_alerts.clear();
    }

    // The context is dropped after each test so that the next init starts clean.
    void cleanup() { m_context.reset(); }

    void tokenField()
    {
        TagController tags(m_context.get());
        // Two existing names share the prefix "ga", so typing "ga" later offers both of them.
        tags.tokenForText(QStringLiteral("garden"));
        tags.tokenForText(QStringLiteral("garage"));
        TagTokenField field;
        // Completions and new tokens both go through the tag controller, which is how a typed name
        // reaches its tag list.
        field.setCompletionSource([&tags](const QString &prefix) { return tags.completions(prefix); });
        field.setTokenMaker([&tags](const QString &text) { return tags.tokenForText(text); });
        // Sets "old" as a starting token; the signal spy is created only after this.
        field.setTokens({ QStringLiteral("old") });
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // Counts tokensEdited from here on: once after "tools,", once after Return on "garage" and
        // once after Backspace, which makes 3.
        QSignalSpy edited(&field, &TagTokenField::tokensEdited);
        QLineEdit *edit = field.lineEdit();
        edit->setFocus();

        // A comma ends a token; the new name joins the tag list.
        QTest::keyClicks(edit, QStringLiteral("tools,"));
        QCOMPARE(field.tokens(), (QStringList { "old", "tools" }));
        QCOMPARE(shownTokens(field), (QStringList { "old", "tools" }));
        QVERIFY(tags.getAppTagArray().contains(QStringLiteral("tools")));
        // Typing offers the names that begin so.
        QTest::keyClicks(edit, QStringLiteral("ga"));
        QCompleter *completer = field.findChild<QCompleter *>();
        QVERIFY(completer);
        QTRY_VERIFY(completer->popup()->isVisible());
        // "garden" and "garage" both match "ga", while "old" and "tools" do not.
        QCOMPARE(completer->completionModel()->rowCount(), 2);
        // The popup is hidden by hand so that it does not take the next keys or the Return.
        completer->popup()->hide();
        QTest::keyClicks(edit, QStringLiteral("rage"));
        completer->popup()->hide();
        // Return ends "garage" as a token, the same way a comma does.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(field.tokens(), (QStringList { "old", "tools", "garage" }));
        // Backspace in the empty text takes the last token away.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(field.tokens(), (QStringList { "old", "tools" }));
        QCOMPARE(shownTokens(field), (QStringList { "old", "tools" }));
        QCOMPARE(edited.count(), 3);
        QCOMPARE(edited.last().first().toStringList(), (QStringList { "old", "tools" }));
        // Showing tokens is no edit.
        field.setTokens({});
        // setTokens changes what is shown but does not emit tokensEdited.
        QCOMPARE(edited.count(), 3);
    }

    void toolbarShowsEveryPane()
    {
        PreferencesWindow window;
        // The reference list panes are added before the window opens, so each pane has a toolbar
        // action.
        ReferenceListPane::installPanes(&window, m_context.get());
        window.openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *bar = window.findChild<QToolBar *>();
        QVERIFY(bar);
        // For every pane, its action is found by the toolbar identifier used as an object name;
        // its button must be visible and lie wholly inside the bar's rect.
        for (const PreferenceController::Pane pane : PreferenceController::panes()) {
            QAction *action = window.findChild<QAction *>(PreferenceController::toolbarIdentifier(pane));
            QVERIFY(action);
            QWidget *button = bar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
            QVERIFY(bar->rect().contains(button->geometry()));
        }
    }

    void paneRemovesWithReplacement()
    {
        for (const char *name : { "Home", "Work" }) {
            ManagedObject *o = m_context->insertNewObject(QStringLiteral("Location"));
            o->setValue(QStringLiteral("locationName"), QString::fromLatin1(name));
            // Home is the default location and Work is not.
            o->setValue(QStringLiteral("isDefault"), qstrcmp(name, "Home") == 0);
        }
        Record *r = Record::from(m_context->insertNewObject(Record::Entity));
        // The record uses Home, so deleting Home requires a replacement.
        r->setLocation(QStringLiteral("Home"));
        QVERIFY(m_context->save());
        ReferenceListPane pane(m_context.get(), ReferenceList::Kind::Location);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Row 0 is Home: the sheet then offers Work, and the record moves to Work.
        pane.table()->selectRow(0);
        pane.removeSelected();
        auto *sheet = pane.findChild<ReplacementSheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        // The sheet preselects the only other name.
        QCOMPARE(sheet->chosenName(), QStringLiteral("Work"));
        sheet->findChild<QPushButton *>(QStringLiteral("deleteAndReplaceButton"))->click();
        QCOMPARE(r->location(), QStringLiteral("Work"));
        QCOMPARE(pane.controller()->names(), QStringList { "Work" });
        // With Home gone, Work is the only name, so it sits at index 0 and is the default.
        QCOMPARE(pane.controller()->defaultIndex(), 0);
        // The last one is refused with an alert.
        pane.table()->selectRow(0);
        // Only Work remains, so the removal is refused with an alert and no sheet opens.
        pane.removeSelected();
        QCOMPARE(m_alerts.alerts().size(), 1);
        QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Cannot Delete"));
        QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("You must have at least 1 Location."));
        // Adding opens the new name for editing.
        pane.findChild<QToolButton *>(QStringLiteral("addButton"))->click();
        // The new name is appended at the end of the list.
        QCOMPARE(pane.controller()->names().last(), QStringLiteral("New Location"));
        // A line edit inside the table shows that the new row's name is open for editing.
        QTRY_VERIFY(pane.table()->findChild<QLineEdit *>());
    }
};

QTEST_MAIN(TestReferenceUi)
#include "tst_referenceui.moc"
