// The scanner's rules without a network or a window: the repeat rule, the
// code list and its report, code checks, request signing, the XML reader and
// the catalogue's answers.

#include "barcode/scanner/BarcodeText.h"
#include "barcode/scanner/CatalogueLookup.h"
#include "barcode/scanner/CodeListReport.h"
#include "barcode/scanner/LookupRecord.h"
#include "barcode/scanner/RepeatRule.h"
#include "barcode/scanner/XmlDictionaryReader.h"

#include <QTest>

class TestScannerLogic : public QObject
{
    Q_OBJECT

private slots:
    void repeatRule_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<QStringList>("reads");
        // The index of each read that reports its code.
        QTest::addColumn<QList<int>>("reported");
        QTest::newRow("accurate: three in a row") << 0 << QStringList { "A", "A", "A" } << QList<int> { 2 };
        QTest::newRow("accurate: A A B A A A reports once, at the end")
            << 0 << QStringList { "A", "A", "B", "A", "A", "A" } << QList<int> { 5 };
        QTest::newRow("accurate: frames without a code do not count")
            << 0 << QStringList { "A", "", "A", "/12345678901", "A" } << QList<int> { 4 };
        QTest::newRow("accurate: two only") << 0 << QStringList { "A", "A", "B", "B" } << QList<int> {};
        QTest::newRow("fast: two in a row") << 1 << QStringList { "A", "A" } << QList<int> { 1 };
        QTest::newRow("fast: a third read starts a new pair")
            << 1 << QStringList { "A", "A", "A", "A" } << QList<int> { 1, 3 };
        QTest::newRow("fast: alternating codes never pair") << 1 << QStringList { "A", "B", "A", "B" } << QList<int> {};
    }

    void repeatRule()
    {
        QFETCH(int, segment);
        QFETCH(QStringList, reads);
        QFETCH(QList<int>, reported);
        RepeatRule rule;
        rule.setSegment(segment);
        QList<int> got;
        for (int i = 0; i < reads.size(); ++i) {
            const std::optional<QString> code = rule.offer(reads.at(i));
            if (code) {
                QCOMPARE(*code, reads.at(i));
                got << i;
            }
        }
        QCOMPARE(got, reported);
    }

    void repeatRulePausesAfterALookup()
    {
        RepeatRule rule;
        // Nothing to pause after before the first lookup.
        QVERIFY(rule.frameArrived());
        rule.lookupStarted();
        for (int frame = 1; frame <= RepeatRule::pauseFrames; ++frame)
            QVERIFY2(!rule.frameArrived(), qPrintable(QString::number(frame)));
        QVERIFY(rule.frameArrived());
        QVERIFY(rule.frameArrived());
        rule.lookupStarted();
        QVERIFY(!rule.frameArrived());
    }

    void codeChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCode");
        QTest::addColumn<QString>("note");
        QTest::newRow("UPC-A") << "036000291452" << true << "";
        QTest::newRow("EAN-13") << "4006381333931" << true << "";
        QTest::newRow("EAN-13, wrong check digit: still a code")
            << "4006381333932" << true << "The check digit of 4006381333932 is wrong: it should be 1.";
        QTest::newRow("UPC-A, wrong check digit")
            << "036000291453" << true << "The check digit of 036000291453 is wrong: it should be 2.";
        QTest::newRow("12 digits and any 13th character") << "036000291452x" << true << "";
        QTest::newRow("11 digits") << "03600029145" << false << "";
        QTest::newRow("14 digits") << "40063813339311" << false << "";
        QTest::newRow("a letter among the first 12") << "0360002914a2" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void codeChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, isCode);
        QFETCH(QString, note);
        QCOMPARE(BarcodeText::validateUPC(text), isCode);
        QCOMPARE(BarcodeText::checkDigitNote(text), note);
    }

    void codeListSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("invalid");
        QTest::newRow("comma and space: split at the comma")
            << "036000291452, 4006381333931" << QStringList { "036000291452", "4006381333931" } << QString();
        QTest::newRow("lines, the last one empty") << "036000291452\n4006381333931\n"
                                                   << QStringList { "036000291452", "4006381333931", "" } << QString();
        QTest::newRow("spaces") << "036000291452 4006381333931" << QStringList { "036000291452", "4006381333931" }
                                << QString();
        QTest::newRow("lines win over commas")
            << "036000291452\n4006381333931,x" << QStringList { "036000291452", "4006381333931,x" } << QString();
        QTest::newRow("a word first: refused") << "hello 036000291452" << QStringList {} << "hello";
        QTest::newRow("nothing") << "" << QStringList {} << "";
    }

    void codeListSplit()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QFETCH(QString, invalid);
        const CodeListReport::Split split = CodeListReport::split(text);
        QCOMPARE(split.pieces, pieces);
        QCOMPARE(split.isValid(), invalid.isNull());
        if (!invalid.isNull())
            QCOMPARE(split.invalidFirstPiece, invalid);
    }

    void reportText_data()
    {
        QTest::addColumn<int>("failedCount");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none failed") << 0 << QStringList {} << "3 new records were created.\n1 barcodes were invalid.";
        QTest::newRow("two failed") << 2 << QStringList {}
                                    << "3 new records were created.\n1 barcodes were invalid.\nThe following barcodes "
                                       "failed to be looked up on Amazon: 100000000000, 100000000001";
        QTest::newRow("26 failed") << 26 << QStringList {}
                                   << "3 new records were created.\n1 barcodes were invalid.\n26 barcodes failed to be "
                                      "looked up on Amazon";
        QTest::newRow("a wrong check digit")
            << 0 << QStringList { "The check digit of 4006381333932 is wrong: it should be 1." }
            << "3 new records were created.\n1 barcodes were invalid.\nThe check digit of 4006381333932 is wrong: it "
               "should be 1.";
    }

    void reportText()
    {
        QFETCH(int, failedCount);
        QFETCH(QStringList, notes);
        QFETCH(QString, text);
        QStringList failed;
        for (int i = 0; i < failedCount; ++i)
            failed << QString::number(100000000000LL + i);
        QCOMPARE(CodeListReport::reportText(3, 1, failed, notes), text);
    }

    // Published examples of the query-signature scheme (version 2), with the
    // example secret key "1234567890":
    // - "Example REST Requests", Product Advertising API Developer Guide,
    //   https://docs.aws.amazon.com/AWSECommerceService/latest/DG/rest-signature.html
    //   (the 2013-08-01 edition: ItemLookup with AKIAIOSFODNN7EXAMPLE, signature
    //   j7bZM0LXZ9eXeZruTqWm2DIvDYVUU3wxPPpp+iXxzQc=);
    // - the same page in the 2011-08-01 guide (ItemLookup with the access key
    //   00000000000000000000, signature Nace+U3Az4OhN7tISqgs1vdLBHBEijWcBeCqL5xN9xg=),
    //   and its "ItemSearch Examples" (an already encoded "Johnny%20Depp",
    //   signature TuM6E5L9u/uNqOX09ET03BXVmHLVFfJIna5cxXuHxiU=).
    void signPublishedExamples_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("signedRequest");
        QTest::newRow("ItemLookup 2013")
            << "http://webservices.amazon.com/onca/"
               "xml?Service=AWSECommerceService&AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=mytag-20&Operation="
               "ItemLookup&ItemId=0679722769&ResponseGroup=Images,ItemAttributes,Offers,Reviews&Version=2013-08-01&"
               "Timestamp=2014-08-18T12:00:00Z"
            << "http://webservices.amazon.com/onca/"
               "xml?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=mytag-20&ItemId=0679722769&Operation=ItemLookup&"
               "ResponseGroup=Images%2CItemAttributes%2COffers%2CReviews&Service=AWSECommerceService&Timestamp=2014-"
               "08-18T12%3A00%3A00Z&Version=2013-08-01&Signature=j7bZM0LXZ9eXeZruTqWm2DIvDYVUU3wxPPpp%2BiXxzQc%3D";
        QTest::newRow("ItemLookup 2009")
            << "http://webservices.amazon.com/onca/"
               "xml?Service=AWSECommerceService&AWSAccessKeyId=00000000000000000000&Operation=ItemLookup&ItemId="
               "0679722769&ResponseGroup=ItemAttributes,Offers,Images,Reviews&Version=2009-01-06&Timestamp=2009-01-"
               "01T12:00:00Z"
            << "http://webservices.amazon.com/onca/"
               "xml?AWSAccessKeyId=00000000000000000000&ItemId=0679722769&Operation=ItemLookup&ResponseGroup="
               "ItemAttributes%2COffers%2CImages%2CReviews&Service=AWSECommerceService&Timestamp=2009-01-01T12%3A00%"
               "3A00Z&Version=2009-01-06&Signature=Nace%2BU3Az4OhN7tISqgs1vdLBHBEijWcBeCqL5xN9xg%3D";
        // No timestamp in the request: the one of the example is added.
        QTest::newRow("ItemSearch, encoded once")
            << "http://ecs.amazonaws.co.uk/onca/"
               "xml?Service=AWSECommerceService&AWSAccessKeyId=00000000000000000000&Operation=ItemSearch&Actor=Johnny%"
               "20Depp&ResponseGroup=ItemAttributes,Offers,Images,Reviews,Variations&Version=2009-01-01&SearchIndex="
               "DVD&Sort=salesrank&AssociateTag=mytag-20"
            << "http://ecs.amazonaws.co.uk/onca/"
               "xml?AWSAccessKeyId=00000000000000000000&Actor=Johnny%20Depp&AssociateTag=mytag-20&Operation="
               "ItemSearch&ResponseGroup=ItemAttributes%2COffers%2CImages%2CReviews%2CVariations&SearchIndex=DVD&"
               "Service=AWSECommerceService&Sort=salesrank&Timestamp=2009-01-01T12%3A00%3A00Z&Version=2009-01-01&"
               "Signature=TuM6E5L9u/uNqOX09ET03BXVmHLVFfJIna5cxXuHxiU%3D";
    }

    void signPublishedExamples()
    {
        QFETCH(QString, request);
        QFETCH(QString, signedRequest);
        const QDateTime now(QDate(2009, 1, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(CatalogueLookup::signRequest(request, QStringLiteral("1234567890"), now), signedRequest);
    }

    void signRequestOfALookup()
    {
        CatalogueLookup::Account account { QStringLiteral("AKIAIOSFODNN7EXAMPLE"), QStringLiteral("secret"),
                                           QStringLiteral("tag-20"), QStringLiteral("XX") };
        const CatalogueLookup lookup(account);
        // Any catalogue code outside the list asks the US catalogue.
        QVERIFY(lookup.baseDomain().startsWith(QLatin1String("http://webservices.amazon.com/onca/xml?")));
        const QString request
            = lookup.baseDomain()
            + QStringLiteral(
                  "&Operation=ItemSearch&Keywords=a b+c/é50%&SearchIndex=All&ItemPage=1&ResponseGroup=ItemAttributes");
        const QString signedRequest
            = CatalogueLookup::signRequest(request, account.secretKey, QDateTime::currentDateTimeUtc());
        const QString query = signedRequest.section(QLatin1Char('?'), 1);
        QStringList names;
        for (const QString &pair : query.split(QLatin1Char('&')))
            names << pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(names,
                 QStringList({ "AWSAccessKeyId", "AssociateTag", "ItemPage", "Keywords", "Operation", "ResponseGroup",
                               "SearchIndex", "Service", "Timestamp", "Version", "Signature" }));
        // Odd characters once, as UTF-8; a percent sign stays as it is.
        QVERIFY2(query.contains(QLatin1String("&Keywords=a%20b%2Bc%2F%C3%A950%&")), qPrintable(query));
        // Signing the signedRequest query again adds no second timestamp.
        const QString again = CatalogueLookup::signRequest(signedRequest.section(QStringLiteral("&Signature="), 0, 0),
                                                           account.secretKey, QDateTime::currentDateTimeUtc());
        QCOMPARE(again.count(QLatin1String("Timestamp=")), 1);
        QCOMPARE(again, signedRequest);
    }

    void base64AndHmac()
    {
        QCOMPARE(CatalogueLookup::base64StringFromData({}), QString());
        QCOMPARE(CatalogueLookup::base64StringFromData("\xfb\xff"), QStringLiteral("+/8="));
        // RFC 4231 test case 2 (key "Jefe"), in Base64.
        QCOMPARE(
            CatalogueLookup::hmacSHA256(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe")),
            QString::fromLatin1(
                QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843").toBase64()));
    }

    void xmlNestedAndRepeated()
    {
        const QVariantMap root = XmlDictionaryReader::read(
            "<?xml version=\"1.0\"?><a x=\"1\"><b>one</b><b>two</b><b>three</b><c><d>deep</d></c><e/></a>");
        const QVariantMap a = root.value("a").toMap();
        QCOMPARE(a.value("x").toString(), QStringLiteral("1"));
        const QVariantList b = a.value("b").toList();
        QCOMPARE(b.size(), 3);
        QCOMPARE(b.at(2).toMap().value("text").toString(), QStringLiteral("three"));
        QCOMPARE(a.value("c").toMap().value("d").toMap().value("text").toString(), QStringLiteral("deep"));
        QVERIFY(a.contains("e"));
        QVERIFY(!a.value("e").toMap().contains("text"));
    }

    void xmlHostileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("entity expansion") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
            "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><l>&c;</l>");
        QTest::newRow("external entity") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
        QTest::newRow("undeclared entity") << QByteArray("<r>&x;</r>");
        QTest::newRow("deep nesting") << QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
        QTest::newRow("huge text") << "<r>" + QByteArray(XmlDictionaryReader::maximumBytes, 'x') + "</r>";
        QTest::newRow("malformed") << QByteArray("<r><s></r>");
    }

    void xmlHostileIsRefused()
    {
        QFETCH(QByteArray, xml);
        QString error;
        QCOMPARE(XmlDictionaryReader::read(xml, &error), QVariantMap());
        QVERIFY(!error.isEmpty());
    }

    void catalogueAnswer_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("wholeUnits");
        QTest::addColumn<QVariantMap>("record");
        const QByteArray full = "<Title>Lamp</Title><Category>Lighting</Category><ProductGroup>Home</ProductGroup>"
                                "<Model>L-1</Model><Brand>Lumo</Brand><ListPrice><Amount>1999</Amount></ListPrice>";
        QTest::newRow("every field") << full << false
                                     << QVariantMap { { "title", "Lamp" },
                                                      { "category", "Lighting" },
                                                      { "model", "L-1" },
                                                      { "brand", "Lumo" },
                                                      { "listPrice", "19.99" } };
        QTest::newRow("whole currency units") << full << true
                                              << QVariantMap { { "title", "Lamp" },
                                                               { "category", "Lighting" },
                                                               { "model", "L-1" },
                                                               { "brand", "Lumo" },
                                                               { "listPrice", "1999" } };
        QTest::newRow("ProductGroup stands in for Category")
            << QByteArray("<Title>Mug</Title><ProductGroup>Kitchen</ProductGroup><Model/>") << false
            << QVariantMap { { "title", "Mug" }, { "category", "Kitchen" } };
    }

    void catalogueAnswer()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(bool, wholeUnits);
        QFETCH(QVariantMap, record);
        // Two items: the first one counts.
        const QByteArray xml = "<ItemSearchResponse><Items><Item><ItemAttributes>" + attributes
            + "</ItemAttributes></Item><Item><ItemAttributes><Title>Other</Title></ItemAttributes></Item></Items>"
              "</ItemSearchResponse>";
        QCOMPARE(CatalogueLookup::attributesRecord(XmlDictionaryReader::read(xml), wholeUnits), record);
    }

    void catalogueImage()
    {
        const QByteArray xml = "<ItemSearchResponse><Items><Item><LargeImage><URL>http://img/large.jpg</URL>"
                               "</LargeImage></Item></Items></ItemSearchResponse>";
        QCOMPARE(CatalogueLookup::largeImage(XmlDictionaryReader::read(xml)), QStringLiteral("http://img/large.jpg"));
        QCOMPARE(CatalogueLookup::largeImage(XmlDictionaryReader::read("<ItemSearchResponse/>")), QString());
    }
};

QTEST_GUILESS_MAIN(TestScannerLogic)
#include "tst_scannerlogic.moc"
