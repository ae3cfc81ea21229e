/*
 * Checks the category and insurance commands of the command-line tool on a library package in a
 * temporary folder, with the clock fixed so date-based figures come out the same on each run. init
 * wipes the package, fixes the time and adds a policy named Home, which also makes the library
 * with its first-run categories. Commands that must work go through ok, and the tests compare its
 * output. Refusals are checked by comparing a snapshot of the JSON listings of categories, records
 * and coverage totals taken before and after. Read-only commands are checked by hashing the
 * sqldata store.
 */
#include "CliTestSupport.h"

#include "base/Clock.h"
#include "base/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// stashly-cli category and insurance: the same controllers as the window,
// refusals that change nothing, and reads that leave the library unchanged.
class TestOrganisingCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_library;

    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        return runCliOn(m_library, args, out, err);
    }

    // Runs a command that must work; its output.
    QString ok(const QStringList &args)
    {
        QString out, err;
        const int status = run(args, &out, &err);
        if (status != 0)
            qWarning("%s failed: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(err));
        // A failed command yields a marker text that no expected output equals, and the warning
        // shows its error.
        return status == 0 ? out : QStringLiteral("(failed)");
    }

    QJsonObject show(const QString &id)
    {
        return QJsonDocument::fromJson(ok({ QStringLiteral("show"), id }).toUtf8()).object();
    }

    // What a refused command must leave as it was: categories, records and coverages.
    QString snapshot()
    {
        return ok({ "category", "list", "--format", "json" }) + ok({ "list", "--format", "json" })
            + ok({ "insurance", "totals", "--format", "json" });
    }

    QByteArray storeHash() const
    {
        QFile f(QDir(m_library).filePath(QStringLiteral("sqldata")));
        // SHA-256 of the whole store file, or an empty array when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }

    QString categoryLine(const QString &name)
    {
        for (const QString &line : ok({ "category", "list" }).split(QLatin1Char('\n')))
            if (line.startsWith(name + QLatin1Char('\t')))
                return line;
        // Empty when no category has that name.
        return QString();
    }

private slots:
    void init()
    {
        Settings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_library = m_dir.filePath(QStringLiteral("Test.stashlyd"));
        QDir(m_library).removeRecursively();
        // Every date in details_data is measured against this fixed time.
        Clock::setNow(QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC));
        ok({ "insurance", "policy", "add", "Home" }); // makes the library too
    }

    // Resets the clock so the fixed time does not carry past this test.
    void cleanup() { Clock::reset(); }

    void addEditAndRename()
    {
        QCOMPARE(ok({ "category", "add", "Garden", "--template", "Serial" }), QStringLiteral("Garden\n"));
        // The name Garden is taken, so the new category is numbered.
        QCOMPARE(ok({ "category", "add", "Garden" }), QStringLiteral("Garden 1\n"));
        const QString a = ok({ "add", "--category", "Garden" }).trimmed();
        const QString b = ok({ "add", "--category", "Garden 1" }).trimmed();
        // The fields are name, type, record count, insured or not, policy and coverage. Stuff is
        // the type when none is given.
        QCOMPARE(categoryLine("Garden"), QStringLiteral("Garden\tStuff\t1\tno\t\t"));
        // The Serial template gives the record in Garden one custom field.
        QCOMPARE(show(a).value("customField").toArray().size(), 1);

        QCOMPARE(ok({ "category", "edit", "Garden", "--name", "Yard", "--type", "Collection", "--template", "Size" }),
                 QStringLiteral("Yard\n"));
        QCOMPARE(show(a).value("category").toString(), QStringLiteral("Yard"));
        // Switching the template to Size adds a second field to a record already in the category,
        // and the rename reaches that record. The record in Garden 1 keeps its category.
        QCOMPARE(show(a).value("customField").toArray().size(), 2);
        QCOMPARE(show(b).value("category").toString(), QStringLiteral("Garden 1"));
        QCOMPARE(categoryLine("Yard"), QStringLiteral("Yard\tCollection\t1\tno\t\t"));

        // Onto another category's name: refused, nothing changed.
        const QString before = snapshot();
        QString err;
        // The attribute in the same call must not be saved either, which the snapshot check below
        // covers.
        QCOMPARE(run({ "category", "edit", "Yard", "--name", "Garden 1", "catAutoCurrentMileage=5" }, nullptr, &err),
                 1);
        QVERIFY(err.contains(QStringLiteral("\"Garden 1\"")));
        QCOMPARE(snapshot(), before);
        QCOMPARE(show(a).value("category").toString(), QStringLiteral("Yard"));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Tools, used here without being made, comes from the first-run categories.
        QTest::newRow("unknown category") << QStringList { "category", "edit", "Nope", "--type", "Stuff" } << 1;
        QTest::newRow("unknown type") << QStringList { "category", "add", "X", "--type", "Boat" } << 2;
        QTest::newRow("unknown coverage") << QStringList { "category", "add", "X", "--insure", "Home/Nope" } << 1;
        QTest::newRow("both insure options")
            << QStringList { "category", "edit", "Tools", "--insure", "Home/A", "--no-insure" } << 2;
        QTest::newRow("unknown attribute") << QStringList { "category", "edit", "Tools", "colour=red" } << 2;
        // Setting the photo file name as an attribute is refused with 2.
        QTest::newRow("photo by key") << QStringList { "category", "edit", "Tools", "catPhotoFilename=../x" } << 2;
        QTest::newRow("out of range") << QStringList { "category", "edit", "Tools", "catAutoMfgWarrantyMonths=-1" }
                                      << 2;
        // details is refused for Tools, whose type is Stuff.
        QTest::newRow("details of stuff") << QStringList { "category", "details", "Tools" } << 1;
        QTest::newRow("duplicate policy") << QStringList { "insurance", "policy", "add", "Home" } << 1;
        QTest::newRow("bad limit") << QStringList { "insurance", "coverage", "add", "Home", "A", "lots" } << 2;
        QTest::newRow("negative limit") << QStringList { "insurance", "coverage", "add", "Home", "A", "-5" } << 2;
        QTest::newRow("no such policy") << QStringList { "insurance", "coverage", "add", "Car", "A", "5" } << 1;
    }

    void badInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // Each refusal must leave categories, records and coverage totals exactly as this snapshot
        // holds them.
        const QString before = snapshot();
        QString err;
        QCOMPARE(run(args, nullptr, &err), status);
        QVERIFY(!err.isEmpty());
        QCOMPARE(snapshot(), before);
    }

    void details_data()
    {
        QTest::addColumn<QStringList>("edit");
        QTest::addColumn<QString>("json");
        QTest::newRow("vehicle a year in") << QStringList {
            "My Car", "catAutoPurchDate=2023-06-15T12:00:00Z", "catAutoMfgWarrantyMonths=36",
            "catAutoMfgWarranyMiles=36000", "catAutoCurrentMileage=12000"
        } << R"({"paymentsLevel":null,"paymentsMaximum":null,"paymentsText":null,"warrantyLevel":66,"warrantyText":"24 Months/24000 Miles"})";
        QTest::newRow("vehicle over its miles") << QStringList {
            "My Car", "catAutoPurchDate=2023-06-15T12:00:00Z", "catAutoMfgWarrantyMonths=36",
            "catAutoMfgWarranyMiles=36000", "catAutoCurrentMileage=40000"
        } << R"({"paymentsLevel":null,"paymentsMaximum":null,"paymentsText":null,"warrantyLevel":0,"warrantyText":"Warranty Expired"})";
        QTest::newRow("building loan 5 years into 30") << QStringList {
            "My Home", "catBuildingPurchDate=2019-06-15T12:00:00Z", "catLeaseLoanTermYears=30", "catLeaseLoanPaid=Loan"
        } << R"({"paymentsLevel":300,"paymentsMaximum":360,"paymentsText":"300 Payments","warrantyLevel":null,"warrantyText":null})";
        // Saved through the sheet, which marks a loan that has run out as paid off.
        QTest::newRow("paid-off vehicle loan") << QStringList {
            "My Car", "catAutoPurchDate=2020-04-15T12:00:00Z", "catLeaseLoanTermMonths=48", "catLeaseLoanPaid=Loan"
        } << R"({"paymentsLevel":0,"paymentsMaximum":null,"paymentsText":"Paid off","warrantyLevel":null,"warrantyText":null})";
    }

    void details()
    {
        QFETCH(QStringList, edit);
        QFETCH(QString, json);
        // The first-run defaults hold a vehicle and a building category.
        QVERIFY(categoryLine(edit.first()).contains(QStringLiteral("\tVehicle\t"))
                || categoryLine(edit.first()).contains(QStringLiteral("\tBuilding\t")));
        // Clearing the other kind's values first: a default may carry some.
        ok(QStringList { "category", "edit" } + edit);
        // Hashed after the edit, so only details itself could change the store from here.
        const QByteArray before = storeHash();
        // In the paid-off row, all 48 months of a loan taken 50 months before the fixed time have
        // run out, so the level is 0 and no maximum is given.
        QCOMPARE(ok({ "category", "details", edit.first() }).trimmed(), json);
        QCOMPARE(storeHash(), before);
    }

    void insuranceTotals()
    {
        ok({ "insurance", "coverage", "add", "Home", "Contents", "1000" });
        ok({ "insurance", "coverage", "add", "Home", "Jewellery", "5000" });
        ok({ "add", "--category", "Tools", "replacementCost=600" });
        ok({ "add", "--category", "Tools", "purchasePrice=300" });
        ok({ "add", "--category", "Tools", "replacementCost=700", "replacementCurrency=€ - EUR" });
        // This gives three Tools records: a replacement cost of 600, a purchase price of 300 only,
        // and 700 in euros. The Toys record is outside the coverage.
        ok({ "add", "--category", "Toys", "replacementCost=50" });
        ok({ "category", "edit", "Tools", "--insure", "Home/Contents" });
        QCOMPARE(categoryLine("Tools"), QStringLiteral("Tools\tStuff\t3\tyes\tHome\tContents"));

        const QByteArray before = storeHash();
        // 900 = 600 + 300, so a record without a replacement cost counts its purchase price, and
        // the euro record goes under other currencies. Jewellery totals 0 because no category is
        // insured under it.
        QCOMPARE(ok({ "insurance", "totals" }),
                 QStringLiteral("policy\tcoverage\tlimit\ttotal\tstatus\tother currencies\n"
                                "Home\tContents\t1000.00\t900.00\tOK\tEUR 700.00\n"
                                "Home\tJewellery\t5000.00\t0.00\tOK\t\n"));
        const QJsonObject first
            = QJsonDocument::fromJson(ok({ "insurance", "totals", "--format", "json" }).split('\n').first().toUtf8())
                  .object();
        // These three values are the JSON form of the Contents row above: the 900 total over 3
        // records, with 700 kept apart as EUR.
        QCOMPARE(first.value("total").toDouble(), 900.0);
        QCOMPARE(first.value("records").toInt(), 3);
        QCOMPARE(first.value("otherCurrencies").toObject().value("EUR").toDouble(), 700.0);
        // The totals command, in both forms, must leave the store unchanged.
        QCOMPARE(storeHash(), before);

        ok({ "add", "--category", "Tools", "replacementCost=200" });
        ok({ "category", "edit", "Tools", "--no-insure" });
        // Over the limit: told in an alert, and saved all the same.
        ok({ "category", "edit", "Tools", "--insure", "Home/Contents" });
        // The new 200 raises the total to 1100, which is over the 1000 limit once Tools is insured
        // again.
        QVERIFY(ok({ "insurance", "totals" }).contains(QStringLiteral("Home\tContents\t1000.00\t1100.00\tOVER")));
        ok({ "category", "edit", "Tools", "--no-insure" });
        // With Tools uninsured, the coverage holds nothing.
        QVERIFY(ok({ "insurance", "totals" }).contains(QStringLiteral("Home\tContents\t1000.00\t0.00\tOK")));
    }
};

QTEST_GUILESS_MAIN(TestOrganisingCli)
#include "tst_organisingcli.moc"
