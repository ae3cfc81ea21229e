/*
 * Looks up a code in a signed XML catalogue. The item query builds an unsigned request from
 * baseDomain, and signRequest timestamps, percent-encodes, sorts and signs it. XmlDictionaryReader
 * turns each answer body into nested maps, which attributesRecord and largeImage walk with
 * firstOf; firstOf treats a repeated element as its first occurrence. The attributes request comes
 * first, and the images request is sent only when an item was found. lookup turns an empty record
 * into an unusable outcome and otherwise lets LookupRecord::isFound choose between found and not
 * found.
 */
#include "barcode/scanner/CatalogueLookup.h"

#include "barcode/scanner/LookupRecord.h"
#include "barcode/scanner/XmlDictionaryReader.h"
#include "base/Log.h"

#include <QMessageAuthenticationCode>
#include <QVariantList>

#include <charconv>

namespace {

// The key under which textOf reads an element's text from the maps the XML reader gives.
const QString kText = QStringLiteral("text");

// A repeated element arrives as a list, and its first entry is used; an empty list gives an empty
// map, and any other value is read as a single map.
QVariantMap firstOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        return list.isEmpty() ? QVariantMap() : list.first().toMap();
    }
    return v.toMap();
}

// The answer's first item, or none.
QVariantMap firstItem(const QVariantMap &answer)
{
    // Walks ItemSearchResponse, then Items, then Item; a missing step anywhere gives an empty map.
    const QVariant items = answer.value(QStringLiteral("ItemSearchResponse")).toMap().value(QStringLiteral("Items"));
    const QVariantMap first = firstOf(items);
    return first.isEmpty() ? QVariantMap() : firstOf(first.value(QStringLiteral("Item")));
}

QString textOf(const QVariantMap &map, const QString &key)
{
    return firstOf(map.value(key)).value(kText).toString();
}

} // namespace

CatalogueLookup::CatalogueLookup(Account account)
    : m_account(std::move(account))
{
}

bool CatalogueLookup::isUsable() const
{
    return !m_account.accessKey.isEmpty() && !m_account.secretKey.isEmpty() && !m_account.associateTag.isEmpty();
}

QString CatalogueLookup::endpointHost(const QString &locale)
{
    static const QMap<QString, QString> hosts {
        { QStringLiteral("US"), QStringLiteral("webservices.amazon.com") },
        { QStringLiteral("UK"), QStringLiteral("webservices.amazon.co.uk") },
        { QStringLiteral("DE"), QStringLiteral("webservices.amazon.de") },
        { QStringLiteral("JP"), QStringLiteral("webservices.amazon.co.jp") },
        { QStringLiteral("CA"), QStringLiteral("webservices.amazon.ca") },
        { QStringLiteral("FR"), QStringLiteral("webservices.amazon.fr") },
        { QStringLiteral("IT"), QStringLiteral("webservices.amazon.it") },
        { QStringLiteral("CN"), QStringLiteral("webservices.amazon.cn") },
        { QStringLiteral("ES"), QStringLiteral("webservices.amazon.es") },
    };
    // Any locale not in the table, including an empty one, gets the US host.
    return hosts.value(locale, hosts.value(QStringLiteral("US")));
}

QUrl CatalogueLookup::defaultBase() const
{
    return QUrl(QStringLiteral("http://") + endpointHost(m_account.locale));
}

QString CatalogueLookup::baseDomain() const
{
    const QUrl root = base();
    // Only the scheme, host and port of base() are kept, and the fixed request path replaces its
    // path. The key and tag go in unencoded; signRequest encodes the whole query later.
    return root.toString(QUrl::RemovePath | QUrl::StripTrailingSlash)
        + QStringLiteral("/onca/xml?Service=AWSECommerceService&AWSAccessKeyId=%1&Version=2011-08-01&AssociateTag=%2")
              .arg(m_account.accessKey, m_account.associateTag);
}

QString CatalogueLookup::encodeQuery(const QString &query)
{
    QString out;
    const QByteArray bytes = query.toUtf8();
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // '=', '&' and '%' are kept so that a whole query can pass through: its separators
        // survive, and an already encoded %XX is not encoded a second time.
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '~' || c == '=' || c == '&' || c == '%';
        if (kept)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString CatalogueLookup::base64StringFromData(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString CatalogueLookup::hmacSHA256(const QString &text, const QString &secretKey)
{
    // QMessageAuthenticationCode hashes keys longer than the block first, as RFC 2104 says.
    return base64StringFromData(
        QMessageAuthenticationCode::hash(text.toUtf8(), secretKey.toUtf8(), QCryptographicHash::Sha256));
}

QString CatalogueLookup::signRequest(const QString &request, const QString &secretKey, const QDateTime &now)
{
    const qsizetype question = request.indexOf(QLatin1Char('?'));
    const QString prefix = question < 0 ? request : request.left(question);
    QString query = question < 0 ? QString() : request.mid(question + 1);
    // A timestamp already in the query is kept; otherwise now is added in UTC, to the second.
    if (!query.contains(QLatin1String("&Timestamp")))
        query += QStringLiteral("&Timestamp=") + now.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));

    QStringList parameters = encodeQuery(query).split(QLatin1Char('&'));
    // The encoded key=value pieces are sorted by code unit. After encoding every piece is ASCII,
    // so this is byte order: for example AWSAccessKeyId sorts before ItemPage, and ItemPage before
    // Operation.
    std::sort(parameters.begin(), parameters.end());
    const QString canonical = parameters.join(QLatin1Char('&'));

    // The scheme's "://" ends where the host begins; the path starts at the next "/".
    const qsizetype schemeEnd = prefix.indexOf(QLatin1String("://"));
    const QString hostAndPath = schemeEnd < 0 ? prefix : prefix.mid(schemeEnd + 3);
    const qsizetype slash = hostAndPath.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? hostAndPath : hostAndPath.left(slash);
    const QString path = slash < 0 ? QStringLiteral("/") : hostAndPath.mid(slash);

    const QString toSign = QStringLiteral("GET\n%1\n%2\n%3").arg(host, path, canonical);
    QString signature = hmacSHA256(toSign, secretKey);
    // '+' and '=' from the Base64 output are escaped because the signature is appended to the
    // query as it is, and there a '+' may be read as a space.
    signature.replace(QLatin1Char('+'), QLatin1String("%2B"));
    signature.replace(QLatin1Char('='), QLatin1String("%3D"));
    // The canonical query replaces the original one, so the parameters sent are exactly the ones
    // that were signed.
    return prefix + QStringLiteral("?%1&Signature=%2").arg(canonical, signature);
}

QString CatalogueLookup::listPriceText(const QString &amount, bool wholeUnits)
{
    // Text that does not parse as a number gives 0, which prints as "0".
    float price = amount.trimmed().toFloat();
    if (!wholeUnits) {
        // Hundredths become whole units through two divisions by ten: 1999 becomes 199.9, then
        // 19.99.
        price /= 10;
        price /= 10;
    }
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back as the same float, so
    // 19.99f prints as "19.99" and not as its full binary value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, price);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QVariantMap CatalogueLookup::attributesRecord(const QVariantMap &answer, bool wholeUnits)
{
    QVariantMap record;
    const QVariantMap attributes = firstOf(firstItem(answer).value(QStringLiteral("ItemAttributes")));
    const auto take = [&](const QString &element, const QString &key) {
        const QString text = textOf(attributes, element);
        if (!text.isEmpty())
            record.insert(key, text);
    };
    take(QStringLiteral("Title"), LookupRecord::title);
    take(QStringLiteral("ProductGroup"), LookupRecord::category);
    // Category is taken after ProductGroup, so it replaces ProductGroup when both are present.
    take(QStringLiteral("Category"), LookupRecord::category);
    take(QStringLiteral("Model"), LookupRecord::model);
    take(QStringLiteral("Brand"), LookupRecord::brand);
    // The price is read from ListPrice, then Amount; no price entry is added when the amount is
    // missing or empty.
    const QString amount = textOf(firstOf(attributes.value(QStringLiteral("ListPrice"))), QStringLiteral("Amount"));
    if (!amount.isEmpty())
        record.insert(LookupRecord::listPrice, listPriceText(amount, wholeUnits));
    return record;
}

QString CatalogueLookup::largeImage(const QVariantMap &answer)
{
    return textOf(firstOf(firstItem(answer).value(QStringLiteral("LargeImage"))), QStringLiteral("URL"));
}

QVariantMap CatalogueLookup::queryAmazonForItemData(const QString &code, const LookupHttp &http, HttpAnswer *failure)
{
    // Each fetch is one signed ItemSearch for the raw code with one response group, and the code
    // is encoded during signing. A failed answer is stored in failure and gives no value. A body
    // that did not read cleanly is logged, but the map read from it is still returned.
    const auto fetch = [&](const QString &group) -> std::optional<QVariantMap> {
        const QString request
            = QStringLiteral("%1&Operation=ItemSearch&Keywords=%2&SearchIndex=All&ItemPage=1&ResponseGroup=%3")
                  .arg(baseDomain(), code, group);
        // Sent exactly as signed: the query is encoded already.
        const HttpAnswer answer = http.get(QUrl::fromEncoded(signRequest(request, m_account.secretKey).toUtf8()));
        if (!answer.isSuccess()) {
            if (failure)
                *failure = answer;
            return std::nullopt;
        }
        QString error;
        const QVariantMap read = XmlDictionaryReader::read(answer.body, &error);
        if (!error.isEmpty())
            Log::entry(QStringLiteral("CatalogueLookup: the answer for '%1' was not read: %2").arg(code, error));
        return read;
    };

    const std::optional<QVariantMap> attributes = fetch(QStringLiteral("ItemAttributes"));
    if (!attributes) {
        Log::always(QStringLiteral("Error fetching Small Response Group data for barcode '%1'\nError: %2")
                        .arg(code, failure ? failure->error : QString()));
        return {};
    }
    // A catalogue that quotes whole yen gives its price as it is.
    QVariantMap record = attributesRecord(*attributes, m_account.locale == QLatin1String("JP"));
    // Without an item the record holds only the code, and the images request is skipped. The
    // non-empty map tells lookup that the fetch itself worked.
    if (firstItem(*attributes).isEmpty()) {
        record.insert(LookupRecord::barcode, code);
        return record;
    }
    const std::optional<QVariantMap> images = fetch(QStringLiteral("Images"));
    if (!images) {
        Log::always(QStringLiteral("Error fetching Images Response Group data for barcode '%1'").arg(code));
        // A failed images request throws away the attributes already read, so the code counts as a
        // failed fetch.
        return {};
    }
    const QString image = largeImage(*images);
    if (!image.isEmpty())
        record.insert(LookupRecord::imagePath, image);
    // The code is added last, so every completed query returns a non-empty map.
    record.insert(LookupRecord::barcode, code);
    return record;
}

LookupOutcome CatalogueLookup::lookup(const QString &code, const LookupHttp &http)
{
    HttpAnswer failure;
    QVariantMap record = queryAmazonForItemData(code, http, &failure);
    // The map is empty only when a fetch failed, and failure then holds the answer that failed.
    if (record.isEmpty())
        return LookupOutcome::fromUnusable(failure, QDateTime::currentDateTimeUtc());
    if (!LookupRecord::isFound(record))
        return LookupOutcome::notFound();
    // The code only marked the record as non-empty, so the found record is returned without it.
    record.remove(LookupRecord::barcode);
    return LookupOutcome::found(record);
}
