/*
 * Exercises the stashly-cli location, payment, currency, duplicate and set commands on a library
 * that is rebuilt for each test. init points Settings at a temporary settings.ini and deletes the
 * library folder, so the first command of every test creates a fresh package with its defaults,
 * such as the Home location and the Cash payment method. output runs a command and returns its
 * stdout, and show parses the JSON of a single record. state joins the three list commands with
 * the JSON record list, so a refused command can be shown to leave locations, payments, currencies
 * and records exactly as they were.
 */
#include "CliTestSupport.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli location, payment and currency; duplicate; set with tags and
// custom fields. Refused changes leave the library as it was.
class TestReferenceListCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;

    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

    QString output(const QStringList &args)
    {
        QString out, err;
        // A failing command still returns whatever it printed, so the comparison that follows
        // fails and this warning carries stderr to explain why.
        if (run(args, &out, &err) != 0)
            qWarning("%s failed: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(err));
        return out;
    }

    QJsonObject show(const QString &id)
    {
        return QJsonDocument::fromJson(output({ QStringLiteral("show"), id }).toUtf8()).object();
    }

    // What the library holds, as the command line reads it.
    QString state()
    {
        QString all;
        for (const char *list : { "location", "payment", "currency" })
            all += output({ QString::fromLatin1(list), QStringLiteral("list") });
        // The JSON list of all records is included, so moving a record to another location or
        // payment method also shows up as a change of state.
        return all + output({ QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("json") });
    }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        // Deleting the package makes the next command create it again with its defaults, so no
        // test sees another test's records.
        QDir(m_library).removeRecursively();
    }

    void locations()
    {
        // This first add creates the library; naming Work for the record adds Work to the
        // locations next to the default Home, and Work carries no default mark.
        const QString id = output({ QStringLiteral("add"), QStringLiteral("location=Work") }).trimmed();
        QCOMPARE(output({ QStringLiteral("location"), QStringLiteral("list") }),
                 QStringLiteral("Home\tdefault\nWork\t\n"));
        // --default moves the default mark from Home to the new Garage, as the next listing shows.
        QCOMPARE(run({ "location", "add", "Garage", "--default" }), 0);
        QCOMPARE(output({ QStringLiteral("location"), QStringLiteral("list") }),
                 QStringLiteral("Home\t\nWork\t\nGarage\tdefault\n"));
        // Home is not used by any record, so it can be removed without --replace.
        QCOMPARE(run({ "location", "remove", "Home" }), 0);

        // Refused: nothing changes, the reason is told.
        const QString before = state();
        QString err;
        QCOMPARE(run({ "location", "add", "Garage" }, nullptr, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("already")), qPrintable(err));
        // Work still holds the record, so removing it needs --replace; replacing Work with itself
        // or with an unknown location is refused with status 1 as well.
        QCOMPARE(run({ "location", "remove", "Work" }, nullptr, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("--replace")), qPrintable(err));
        QCOMPARE(run({ "location", "remove", "Work", "--replace", "Work" }, nullptr, &err), 1);
        QCOMPARE(run({ "location", "remove", "Work", "--replace", "Nowhere" }, nullptr, &err), 1);
        QCOMPARE(run({ "location", "remove", "Nowhere" }, nullptr, &err), 1);
        // A missing name is a usage error, status 2, while the refusals above have status 1.
        QCOMPARE(run({ "location", "add" }, nullptr, &err), 2);
        QCOMPARE(state(), before);

        // Removing Work with --replace Garage moves the record from Work to Garage.
        QCOMPARE(run({ "location", "remove", "Work", "--replace", "Garage" }), 0);
        QCOMPARE(show(id).value(QStringLiteral("location")).toString(), QStringLiteral("Garage"));
        QCOMPARE(run({ "location", "remove", "Garage" }, nullptr, &err), 1);
        // Garage is now the only location, and the last one can never be removed; the exact
        // message is checked.
        QCOMPARE(err, QStringLiteral("Cannot Delete: You must have at least 1 Location.\n"));
    }

    void paymentMethods()
    {
        const QString id = output({ QStringLiteral("add") }).trimmed();
        QString err;
        QCOMPARE(
            run({ "payment", "add", "Gold Card", "--account", "1234567890", "--warranty-months", "12", "--default" },
                nullptr, &err),
            0);
        // An account number that is too long still lets the card be added with status 0, with a
        // warning on stderr; the listing shows only the last four digits, 7890, and the warranty
        // as +12 Months.
        QVERIFY2(err.contains(QStringLiteral("Account number too long")), qPrintable(err));
        QVERIFY(output({ QStringLiteral("payment"), QStringLiteral("list") })
                    .contains(QStringLiteral("Gold Card\tdefault\t7890\t+12 Months\n")));
        const QString before = state();
        // A warranty that is not a number and an unknown option are usage errors, status 2, and
        // state shows nothing was written.
        QCOMPARE(run({ "payment", "add", "Store Card", "--warranty-months", "many" }, nullptr, &err), 2);
        QCOMPARE(run({ "payment", "add", "Store Card", "--bogus" }, nullptr, &err), 2);
        QCOMPARE(state(), before);
        // The record added at the start uses the default Cash, so removing Cash with --replace
        // moves that record to Gold Card.
        QCOMPARE(run({ "payment", "remove", "Cash", "--replace", "Gold Card" }), 0);
        QCOMPARE(show(id).value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("Gold Card"));
    }

    void currencies()
    {
        output({ QStringLiteral("add") });
        QString err;
        QCOMPARE(run({ "currency", "add", "EUR", "--default" }), 0);
        QVERIFY(output({ QStringLiteral("currency"), QStringLiteral("list") })
                    .contains(QStringLiteral("EUR\tdefault\t\u20ac\t\n")));
        // Making EUR the default currency also stores the default symbol setting, in the form
        // symbol, dash, code.
        QCOMPARE(Settings::text(Settings::defaultCurrencySymbol), QStringLiteral("\u20ac - EUR"));
        // A lowercase word that is not a currency code is a usage error, status 2; adding EUR
        // again is refused with status 1 because it already exists.
        QCOMPARE(run({ "currency", "add", "euro" }, nullptr, &err), 2);
        QCOMPARE(run({ "currency", "add", "EUR" }, nullptr, &err), 1);
    }

    void duplicateTagsAndCustomFields()
    {
        const QString id = output({ QStringLiteral("add"), QStringLiteral("item=Drill") }).trimmed();
        // A record's thumbnail is the file named after its id in Thumbnails; it is written by hand
        // here so that duplicate can be seen to copy it.
        QFile thumb(QDir(m_library).filePath(QStringLiteral("Thumbnails/") + id));
        QVERIFY(thumb.open(QIODevice::WriteOnly));
        thumb.write("drill picture");
        thumb.close();
        QCOMPARE(run({ QStringLiteral("set"), id, QStringLiteral("tags=garage, tools"),
                       QStringLiteral("custom:Voltage=18 V") }),
                 0);
        QJsonObject r = show(id);
        // The tags come back joined by commas without the space that was given after the comma.
        QCOMPARE(r.value(QStringLiteral("tags")).toString(), QStringLiteral("garage,tools"));
        const QJsonArray fields = r.value(QStringLiteral("customField")).toArray();
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.at(0).toObject().value(QStringLiteral("cfTextField")).toString(), QStringLiteral("18 V"));
        // info counts the two distinct tags in the library.
        QVERIFY(output({ QStringLiteral("info") }).contains(QStringLiteral("Tag: 2\n")));
        // A second value of the same name replaces the first.
        QCOMPARE(run({ QStringLiteral("set"), id, QStringLiteral("custom:Voltage=20 V") }), 0);
        // The second Voltage value replaces the first, so the record still has exactly one custom
        // field.
        QCOMPARE(show(id).value(QStringLiteral("customField")).toArray().size(), 1);
        QString err;
        // A custom field with an empty name is a usage error, status 2.
        QCOMPARE(run({ QStringLiteral("set"), id, QStringLiteral("custom:=x") }, nullptr, &err), 2);

        const QString copy = output({ QStringLiteral("duplicate"), id }).trimmed();
        QVERIFY(!copy.isEmpty() && copy != id);
        r = show(copy);
        // The copy gets a new id, its item name with " Copy" appended, the same tags, and a
        // thumbnail copied under its own id.
        QCOMPARE(r.value(QStringLiteral("item")).toString(), QStringLiteral("Drill Copy"));
        QCOMPARE(r.value(QStringLiteral("tags")).toString(), QStringLiteral("garage,tools"));
        QFile copied(QDir(m_library).filePath(QStringLiteral("Thumbnails/") + copy));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("drill picture"));
        // Duplicating an id that does not exist is refused with status 1.
        QCOMPARE(run({ QStringLiteral("duplicate"), QStringLiteral("12345") }, nullptr, &err), 1);
    }
};

QTEST_GUILESS_MAIN(TestReferenceListCli)
#include "tst_referencelistcli.moc"
