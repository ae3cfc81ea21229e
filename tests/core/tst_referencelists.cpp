/*
 * Tests the reference lists through ReferenceListController and, where a table click is imitated,
 * through ReferenceListModel checked by QAbstractItemModelTester. Before each test, init() makes a
 * new settings file and an empty store. fill() then saves entries into the store, a controller is
 * built over that context, and shown() writes its rows back in fill()'s "name*" notation so
 * results can be compared as string lists. Alerts go to a ScriptedAlertPresenter installed once,
 * so tests count them instead of showing panels. Most tests end by checking that the context has
 * no unsaved changes, which requires each controller action to save on its own.
 */
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/MainQueue.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/CurrencyCodes.h"
#include "core/Record.h"
#include "core/ReferenceListController.h"
#include "core/ReferenceListModel.h"
#include "store/ManagedObjectContext.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Kind = ReferenceList::Kind;
using Step = ReferenceListController::Removal::Step;
// Registers Kind with the meta-type system so it can be a QTest data column type through
// addColumn<Kind> and QFETCH; Step has no such registration, so removal_data passes it as an int.
Q_DECLARE_METATYPE(Kind)

// The reference lists: one default, unique names, the account number rule,
// removal with and without replacement, currencies and their symbols.
class TestReferenceLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter bumped in init() so each test gets its own settings file and store path, and no data
    // carries from one test into the next.
    int m_n = 0;
    // Owned store, reset in cleanup() so it is closed before the next init() opens a new one.
    std::unique_ptr<ManagedObjectContext> m_context;
    // Receives every alert panel request once initTestCase installs it; init() empties it so
    // counts are per test.
    ScriptedAlertPresenter m_alerts;

    // Entries "name" or "name*" (the default), in order.
    void fill(Kind kind, const QStringList &entries)
    {
        // Gives the kind's entity, its name key and its default key; the default key is empty for
        // lists that have no default.
        const ReferenceList &l = ReferenceList::of(kind);
        for (QString name : entries) {
            // The loop variable is a copy, so removing the star here leaves the caller's list
            // alone; "Home*" becomes name "Home" with isDefault true.
            const bool isDefault = name.endsWith(QLatin1Char('*'));
            name.remove(QLatin1Char('*'));
            ManagedObject *o = m_context->insertNewObject(l.entity);
            o->setValue(l.nameKey, name);
            // Currency entries also get their symbol, as the program's own entries have one; e.g.
            // "EUR" gets whatever symbolForCode("EUR") returns.
            if (kind == Kind::Currency)
                o->setValue(QStringLiteral("currencySymbol"), CurrencyCodes::symbolForCode(name));
            // For a list without a default key the star is dropped and no flag is stored.
            if (!l.defaultKey.isEmpty())
                o->setValue(l.defaultKey, isDefault);
        }
        // The save lets a controller built afterwards load the entries, and it leaves hasChanges()
        // false at the start of the test.
        QVERIFY(m_context->save());
    }

    // Inserts one Record and sets each key of the map on it. Nothing is saved here; removal()
    // saves afterwards, while currencyReplacementRewritesBothCurrencies leaves the records
    // unsaved.
    Record *record(const QVariantMap &values)
    {
        Record *r = Record::from(m_context->insertNewObject(Record::Entity));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r->setValue(it.key(), it.value());
        return r;
    }

    // The entries as fill() takes them.
    static QStringList shown(const ReferenceListController &c)
    {
        QStringList result;
        // Stars only the row equal to defaultIndex(), so a list without a default shows plain
        // names only.
        for (int row = 0; row < c.count(); ++row)
            result << c.names().at(row) + (row == c.defaultIndex() ? QStringLiteral("*") : QString());
        return result;
    }

private slots:
    void initTestCase()
    {
        // Must run before any Record::from call in the tests.
        Record::registerClass();
        TBXRunAlertPanel::setPresenter(&m_alerts);
    }

    void init()
    {
        // The first test gets "s1.ini" and store "1", the second "s2.ini" and "2", all under the
        // one temporary folder.
        Settings::setFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_n)));
        QString error;
        // CreateIfMissing gives an empty store. On failure the null pointer stops the test, and
        // QVERIFY2 prints the text that open() wrote into error.
        m_context = ManagedObjectContext::open(m_dir.filePath(QString::number(m_n)),
                                               ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        QVERIFY2(m_context, qPrintable(error));
        m_alerts.clear();
    }

    void cleanup() { m_context.reset(); }

    // Each row names the row to click, whether the click checks or unchecks it, the list expected
    // afterwards, and the one event that must be posted.
    void exactlyOneDefault_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("mark");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("event");
        const QStringList homeWork { "Home*", "Work" };
        QTest::newRow("location moves") << Kind::Location << homeWork << 1 << QVariant(true)
                                        << QStringList { "Home", "Work*" } << Events::TBXLocationDefaultUpdated;
        // Unchecking the only default is refused in effect: the list stays the same, yet the test
        // still expects exactly one event to be posted.
        QTest::newRow("clearing the default's own mark keeps it")
            << Kind::Location << homeWork << 0 << QVariant(false) << homeWork << Events::TBXLocationDefaultUpdated;
        QTest::newRow("a list without any default gets one")
            << Kind::PaymentMethod << QStringList { "Cash", "Visa" } << 1 << QVariant(true)
            << QStringList { "Cash", "Visa*" } << Events::TBXPaymentMethodIsDefaultUpdated;
        // fill() saved two default flags; checking GBP must clear both of them, leaving a single
        // default.
        QTest::newRow("two marked become one")
            << Kind::Currency << QStringList { "USD*", "EUR*", "GBP" } << 2 << QVariant(true)
            << QStringList { "USD", "EUR", "GBP*" } << Events::TBXCurrencyIsDefaultUpdated;
    }

    void exactlyOneDefault()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, before);
        QFETCH(int, row);
        QFETCH(QVariant, mark);
        QFETCH(QStringList, after);
        QFETCH(QString, event);
        fill(kind, before);
        ReferenceListController c(m_context.get(), kind);
        ReferenceListModel model(&c);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        int posted = 0;
        // Counts posts of the expected event. The observer is removed right after setData, so
        // later posts are not counted and the lambda, which holds a reference to posted, no longer
        // gets called.
        EventBus::instance().observe(this, event, [&](const Event &) { ++posted; });
        // Through the table, as a click on the check box.
        const QModelIndex cell = model.index(row, model.columnOfKey(ReferenceList::of(kind).defaultKey));
        // A check box cell takes CheckStateRole with Qt::Checked or Qt::Unchecked, not a bool.
        QVERIFY(model.setData(cell, mark.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        EventBus::instance().remove(this);
        QCOMPARE(shown(c), after);
        QCOMPARE(posted, 1);
        QVERIFY(!m_context->hasChanges());
        // Only the currency row moves the default to GBP, and the setting takes the "symbol -
        // code" form that records carry.
        if (kind == Kind::Currency)
            QCOMPARE(Settings::text(Settings::defaultCurrencySymbol),
                     CurrencyCodes::symbolForCode(QStringLiteral("GBP")) + QStringLiteral(" - GBP"));
    }

    void removal_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("usedBy"); // the name records carry, or none
        QTest::addColumn<QString>("remove");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("recordsCarry");
        // Short names so each row fits; the step column is compared as an int.
        const int refused = int(Step::Refused), ask = int(Step::NeedsReplacement), removed = int(Step::Removed);
        // For every kind, removing the last entry is refused.
        QTest::newRow("last location refused") << Kind::Location << QStringList { "Home*" } << ""
                                               << "Home" << refused << "" << QStringList { "Home*" } << "";
        // Together with the next row: whether the removed default came first or second, the
        // default passes to the first remaining entry.
        QTest::newRow("unused location goes at once; the default passes back")
            << Kind::Location << QStringList { "Home", "Work*", "Garage" } << ""
            << "Work" << removed << "" << QStringList { "Home*", "Garage" } << "";
        QTest::newRow("unused first default passes to the second")
            << Kind::Location << QStringList { "Home*", "Work", "Garage" } << ""
            << "Home" << removed << "" << QStringList { "Work*", "Garage" } << "";
        // A location that records use needs a replacement, and the record's field is then
        // rewritten to it.
        QTest::newRow("used location: records take the replacement")
            << Kind::Location << QStringList { "Home*", "Work" } << "Work"
            << "Work" << ask << "Home" << QStringList { "Home*" } << "Home";
        QTest::newRow("payment default with replacement")
            << Kind::PaymentMethod << QStringList { "Cash", "Visa*", "Check" } << "Visa"
            << "Visa" << ask << "Check" << QStringList { "Cash*", "Check" } << "Check";
        // Payment methods ask for a replacement even when no record uses the entry.
        QTest::newRow("unused payment still asks") << Kind::PaymentMethod << QStringList { "Cash*", "Visa" } << ""
                                                   << "Visa" << ask << "Cash" << QStringList { "Cash*" } << "";
        QTest::newRow("last payment refused") << Kind::PaymentMethod << QStringList { "Cash*" } << ""
                                              << "Cash" << refused << "" << QStringList { "Cash*" } << "";
        // A currency goes without asking even while it is in use, and the record keeps its old "$
        // - USD" text.
        QTest::newRow("currency goes at once, records keep their text")
            << Kind::Currency << QStringList { "USD*", "EUR" } << "USD"
            << "USD" << removed << "" << QStringList { "EUR*" } << "$ - USD";
        QTest::newRow("last currency refused") << Kind::Currency << QStringList { "EUR*" } << ""
                                               << "EUR" << refused << "" << QStringList { "EUR*" } << "";
    }

    void removal()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, before);
        QFETCH(QString, usedBy);
        QFETCH(QString, remove);
        QFETCH(int, step);
        QFETCH(QString, replacement);
        QFETCH(QStringList, after);
        QFETCH(QString, recordsCarry);
        fill(kind, before);
        // Currency records store their text under "currency" rather than under the list's record
        // key.
        const QString key = kind == Kind::Currency ? QStringLiteral("currency") : ReferenceList::of(kind).recordKey;
        Record *r = nullptr;
        if (!usedBy.isEmpty()) {
            // Currency records carry "symbol - code" text; usedBy "USD" gives "$ - USD", which
            // that data row expects records to keep.
            r = record({ { key, kind == Kind::Currency ? QStringLiteral("$ - ") + usedBy : usedBy } });
            // Saved before the controller is built, so the controller sees the record as a user of
            // the entry.
            QVERIFY(m_context->save());
        }
        ReferenceListController c(m_context.get(), kind);
        const int row = c.indexOfName(remove);
        // For the Removed step no deleteAndReplace follows, so requestRemoval itself must delete
        // the entry; for the other steps it only describes what is needed.
        const ReferenceListController::Removal removal = c.requestRemoval(row);
        QCOMPARE(int(removal.step), step);
        if (removal.step == Step::Refused) {
            QCOMPARE(removal.title, QStringLiteral("Cannot Delete"));
            QCOMPARE(removal.text, ReferenceList::of(kind).lastEntryMessage);
            // A refused entry cannot be deleted by calling deleteAndReplace directly either.
            QVERIFY(!c.deleteAndReplace(row, remove));
        }
        if (removal.step == Step::NeedsReplacement) {
            QCOMPARE(removal.title, ReferenceList::of(kind).replacementTitle);
            // The names offered as replacements leave out the entry that is being removed.
            QVERIFY(!removal.otherNames.contains(remove));
            // A name that is not another entry changes nothing.
            QVERIFY(!c.deleteAndReplace(row, remove));
            QVERIFY(!c.deleteAndReplace(row, QStringLiteral("Nowhere")));
            // Both failed calls left the list at its original size.
            QCOMPARE(c.count(), before.size());
            QVERIFY(c.deleteAndReplace(row, replacement));
        }
        QCOMPARE(shown(c), after);
        // r exists only for rows whose usedBy is non-empty.
        if (r)
            QCOMPARE(r->valueForKey(key).toString(), recordsCarry);
        QVERIFY(!m_context->hasChanges());
    }

    // The USD entry counts as used twice: r uses it in both fields, and other uses it only as its
    // replacement currency. Replacing it with EUR must rewrite every field that held "$ - USD".
    void currencyReplacementRewritesBothCurrencies()
    {
        fill(Kind::Currency, { "USD*", "EUR" });
        Record *r = record({ { "currency", "$ - USD" }, { "replacementCurrency", "$ - USD" } });
        Record *other = record({ { "currency", "\u20ac - EUR" }, { "replacementCurrency", "$ - USD" } });
        ReferenceListController c(m_context.get(), Kind::Currency);
        QCOMPARE(c.recordsUsing(0), 2);
        QVERIFY(c.deleteAndReplace(0, QStringLiteral("EUR")));
        const QString euro = CurrencyCodes::symbolForCode(QStringLiteral("EUR")) + QStringLiteral(" - EUR");
        QCOMPARE(r->currency(), euro);
        QCOMPARE(r->replacementCurrency(), euro);
        QCOMPARE(other->replacementCurrency(), euro);
        // With USD gone, EUR takes the default.
        QCOMPARE(shown(c), QStringList { "EUR*" });
    }

    void uniqueNames()
    {
        fill(Kind::Location, { "Home*", "Kitchen" });
        ReferenceListController c(m_context.get(), Kind::Location);
        QSignalSpy added(&c, &ReferenceListController::entryAdded);
        // add() returns the new row; names are made unique by counting up: "New Location", then
        // "New Location 1".
        QCOMPARE(c.add(), 2);
        QCOMPARE(c.add(), 3);
        QCOMPARE(added.count(), 2);
        QCOMPARE(c.names(), (QStringList { "Home", "Kitchen", "New Location", "New Location 1" }));
        // Renaming onto a taken name takes the next free number.
        QVERIFY(c.setValue(2, QStringLiteral("locationName"), QStringLiteral("Kitchen")));
        QCOMPARE(c.names().at(2), QStringLiteral("Kitchen 1"));
        // An empty name is ignored; the name of the entry itself is no change.
        QVERIFY(!c.setValue(3, QStringLiteral("locationName"), QStringLiteral("  ")));
        QVERIFY(!c.setValue(1, QStringLiteral("locationName"), QStringLiteral("Kitchen")));
        QCOMPARE(shown(c), (QStringList { "Home*", "Kitchen", "Kitchen 1", "New Location 1" }));

        // Currencies refuse a second entry of a code.
        fill(Kind::Currency, { "USD*", "EUR" });
        ReferenceListController currencies(m_context.get(), Kind::Currency);
        QString why;
        // Currencies refuse a duplicate outright instead of numbering it, and the reason names the
        // code.
        QVERIFY(!currencies.setValue(1, QStringLiteral("currencyName"), QStringLiteral("USD"), &why));
        QVERIFY(why.contains(QStringLiteral("USD")));
        QCOMPARE(currencies.names(), (QStringList { "USD", "EUR" }));
    }

    void accountNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("alert");
        // Ten characters keep only the last four and raise the alert; exactly four, or none, are
        // stored as typed without an alert.
        QTest::newRow("ten digits") << "1234567890"
                                    << "7890" << true;
        QTest::newRow("four digits") << "1234"
                                     << "1234" << false;
        QTest::newRow("none") << ""
                              << "" << false;
    }

    void accountNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, alert);
        fill(Kind::PaymentMethod, { "Visa*" });
        ReferenceListController c(m_context.get(), Kind::PaymentMethod);
        QSignalSpy beep(&c, &ReferenceListController::accountNumberShortened);
        // The return value is not checked; only the stored value and the alerts are.
        c.setValue(0, QStringLiteral("accountNumber"), typed);
        QCoreApplication::processEvents(); // the alert follows the change
        QCOMPARE(c.value(0, QStringLiteral("accountNumber")).toString(), stored);
        QCOMPARE(beep.count(), alert ? 1 : 0);
        // The shortening reaches the presenter as exactly one alert.
        QCOMPARE(m_alerts.alerts().size(), alert ? 1 : 0);
        if (alert) {
            QCOMPARE(m_alerts.alerts().first().title, QStringLiteral("Account number too long"));
            QCOMPARE(
                m_alerts.alerts().first().message,
                QStringLiteral("For security, Stashly will only save the last 4 characters of your account number."));
        }
    }

    void currencies()
    {
        const QStringList codes = CurrencyCodes::isoCurrencyNames();
        for (const char *code : { "USD", "EUR", "GBP", "JPY", "CHF" })
            QVERIFY2(codes.contains(QLatin1String(code)), code);
        QCOMPARE(CurrencyCodes::symbolForCode(QStringLiteral("EUR")), QStringLiteral("\u20ac"));
        QCOMPARE(CurrencyCodes::symbolForCode(QStringLiteral("USD")), QStringLiteral("$"));
        // An unknown code yields an empty symbol rather than failing.
        QCOMPARE(CurrencyCodes::symbolForCode(QStringLiteral("QQQ")), QString());

        fill(Kind::Currency, { "USD*" });
        ReferenceListController c(m_context.get(), Kind::Currency);
        const int row = c.add();
        // Setting a currency's code also fills its symbol.
        QVERIFY(c.setValue(row, QStringLiteral("currencyName"), QStringLiteral("EUR")));
        QCOMPARE(c.value(row, QStringLiteral("currencySymbol")).toString(), QStringLiteral("\u20ac"));
        // Renaming the default's code carries into the setting new records read.
        QVERIFY(c.setDefault(row));
        QVERIFY(c.setValue(row, QStringLiteral("currencyName"), QStringLiteral("GBP")));
        // The new default's text is "symbol - code", here the pound sign and GBP.
        QCOMPARE(Settings::text(Settings::defaultCurrencySymbol), QStringLiteral("\u00a3 - GBP"));

        // In use: records seen at start, then every currency a record is given.
        QVERIFY(!c.inUse(0));
        Record *r = record({});
        // With notification not delayed, the test expects c, built before this record existed, to
        // see the new currency use at once.
        r->setDelayNotification(false);
        r->setReplacementCurrency(QStringLiteral("$ - USD"));
        QVERIFY(c.inUse(0));
        // GBP, given to no record, stays unused.
        QVERIFY(!c.inUse(row));
        // A controller built afterwards finds the same use while loading, although the record has
        // not been saved.
        ReferenceListController later(m_context.get(), Kind::Currency);
        QVERIFY(later.inUse(0));
    }

    void websites()
    {
        // The website list starts empty; no fill() is needed.
        ReferenceListController c(m_context.get(), Kind::Website);
        ReferenceListModel model(&c);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(c.add(), 0);
        QCOMPARE(c.value(0, QStringLiteral("websiteURL")).toString(), QStringLiteral("http://"));
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("shop.example.org//deals")));
        QCOMPARE(c.value(0, QStringLiteral("websiteURL")).toString(), QStringLiteral("http://shop.example.org/deals"));
        // Scripts, data, files and other schemes are refused with a reason; the address stays.
        QSignalSpy refused(&model, &ReferenceListModel::valueRefused);
        for (const char *typed : { "javascript:alert(1)", "data:text/html,hi", "file:///etc/passwd", "mailto:a@b.c" }) {
            QVERIFY2(!model.setData(model.index(0, 1), QString::fromLatin1(typed)), typed);
            QCOMPARE(c.value(0, QStringLiteral("websiteURL")).toString(),
                     QStringLiteral("http://shop.example.org/deals"));
        }
        // Each of the four refusals emitted valueRefused once; the first reason is checked for its
        // wording.
        QCOMPARE(refused.count(), 4);
        QVERIFY(refused.first().first().toString().contains(QStringLiteral("is not a web address")));
        QCOMPARE(c.add(), 1);
        // A list without a default may become empty.
        QVERIFY(c.removeRows({ 1, 0 }));
        QCOMPARE(model.rowCount(), 0);
    }
};

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReferenceLists)
#include "tst_referencelists.moc"
