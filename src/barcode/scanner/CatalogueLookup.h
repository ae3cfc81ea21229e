#pragma once

#include "barcode/scanner/LookupProvider.h"

#include <QDateTime>
#include <QVariantMap>

// The signed product catalogue: two ItemSearch requests per code (attributes,
// then images), signed with the account's secret key (query signature
// version 2), answered in XML.
class CatalogueLookup : public LookupProvider
{
public:
    struct Account
    {
        QString accessKey;
        QString secretKey;
        QString associateTag;
        QString locale = QStringLiteral("US"); // the catalogue code
    };

    explicit CatalogueLookup(Account account);

    QString name() const override { return QStringLiteral("catalogue"); }
    // Without an access key, secret and associate tag it cannot be asked.
    bool isUsable() const override;
    QUrl defaultBase() const override;
    // Regions answer apart, also behind one overriding address.
    QString cacheOrigin() const override { return base().toString() + QStringLiteral("#") + m_account.locale; }
    int minimumIntervalMs() const override { return 1000; }
    LookupOutcome lookup(const QString &code, const LookupHttp &http) override;

    // The catalogue's regional host for a catalogue code; "US" for any code
    // not in the list.
    static QString endpointHost(const QString &locale);
    // The base request of the selected catalogue (with an override's scheme,
    // host and port in place of the region's), unsigned.
    QString baseDomain() const;
    QString currentLocale() const { return m_account.locale; }

    // The lookup record of a code: empty when a fetch failed, only "barcode"
    // when the catalogue has no such item.
    QVariantMap queryAmazonForItemData(const QString &code, const LookupHttp &http, HttpAnswer *failure = nullptr);

    // The signed address of a request "prefix?query": a timestamp added unless
    // the query has one, the query percent-encoded and sorted by character
    // code, and the Base64 HMAC-SHA256 of "GET\nhost\npath\nquery" appended.
    static QString signRequest(const QString &request, const QString &secretKey,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());
    static QString hmacSHA256(const QString &text, const QString &secretKey);
    static QString base64StringFromData(const QByteArray &data);
    // The query encoding of the signature scheme: UTF-8 bytes of everything but
    // letters, digits, "-_.~=" and "&%" as %XX.
    static QString encodeQuery(const QString &query);

    // The record of the two answers (attributes and images) as the XML reader
    // gives them. `wholeUnits`: the catalogue quotes prices in whole currency
    // units, not hundredths.
    static QVariantMap attributesRecord(const QVariantMap &answer, bool wholeUnits);
    static QString largeImage(const QVariantMap &answer);
    // Amount text to the list price text: hundredths (or whole units) as the
    // shortest decimal of a 32-bit float ("1999" gives "19.99").
    static QString listPriceText(const QString &amount, bool wholeUnits);

private:
    Account m_account;
};
