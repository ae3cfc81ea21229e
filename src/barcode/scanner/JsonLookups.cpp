/*
 * Three JSON lookup services share small helpers. jsonObject parses a body into an object or
 * nothing, insertText stores only non-empty trimmed text, and withQuery builds a request address
 * on base(). Each lookup sends a GET through LookupHttp and maps the service's product object to
 * record keys in recordOf. It reports answers that are not usable JSON as unusable, apart from
 * each service's own form of a not-found reply. It returns found only when LookupRecord::isFound
 * accepts the record. knows sends plain digit codes to the goods databases and ISBN barcodes to
 * the book service, and the food database turns ISBNs away.
 */
#include "barcode/scanner/JsonLookups.h"

#include "barcode/scanner/BarcodeText.h"
#include "barcode/scanner/LookupRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that parses to an array or a scalar also counts as no object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void insertText(QVariantMap &record, const QString &key, const QString &value)
{
    const QString text = value.trimmed();
    if (!text.isEmpty())
        record.insert(key, text);
}

QString firstListEntry(const QString &commaList)
{
    // "Brand A, Brand B" gives "Brand A"; text without a comma is returned whole.
    return commaList.section(QLatin1Char(','), 0, 0).trimmed();
}

QString priceText(double price)
{
    // Always two decimals: 19.5 gives "19.50".
    return QString::number(price, 'f', 2);
}

QUrl withQuery(QUrl url, const QString &path, const QList<std::pair<QString, QString>> &items)
{
    // The base's path and query are replaced while its scheme, host and port stay, and QUrlQuery
    // encodes the values.
    url.setPath(path);
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(key, value);
    url.setQuery(query);
    return url;
}

} // namespace

// --- UPCitemdb

bool UpcItemDbLookup::knows(const QString &code) const
{
    // Its codes are digits; a 13th character of another kind goes no further.
    return BarcodeText::isDigits(code);
}

QVariantMap UpcItemDbLookup::recordOf(const QJsonObject &item)
{
    QVariantMap record;
    insertText(record, LookupRecord::title, item.value(QLatin1String("title")).toString());
    // Books carry their publisher where other goods have a brand.
    QString brand = item.value(QLatin1String("brand")).toString();
    // A blank brand or the placeholder "N/A" falls back to the publisher.
    if (brand.trimmed().isEmpty() || brand == QLatin1String("N/A"))
        brand = item.value(QLatin1String("publisher")).toString();
    insertText(record, LookupRecord::brand, brand);
    insertText(record, LookupRecord::model, item.value(QLatin1String("model")).toString());
    // "Media > Books": the last step of the path names the category.
    insertText(record, LookupRecord::category,
               item.value(QLatin1String("category")).toString().section(QLatin1Char('>'), -1));
    // Only the first image is kept.
    const QJsonArray images = item.value(QLatin1String("images")).toArray();
    if (!images.isEmpty())
        insertText(record, LookupRecord::imagePath, images.first().toString());
    // A list price only where an offer states one; recorded prices are too wild to trust.
    for (const QJsonValue &offer : item.value(QLatin1String("offers")).toArray()) {
        const QJsonValue listPrice = offer.toObject().value(QLatin1String("list_price"));
        // Only a positive number counts, so a price given as text, or as zero, is passed over; the
        // first offer that qualifies wins.
        if (listPrice.isDouble() && listPrice.toDouble() > 0) {
            record.insert(LookupRecord::listPrice, priceText(listPrice.toDouble()));
            break;
        }
    }
    return record;
}

LookupOutcome UpcItemDbLookup::lookup(const QString &code, const LookupHttp &http)
{
    const HttpAnswer answer
        = http.get(withQuery(base(), QStringLiteral("/prod/trial/lookup"), { { QStringLiteral("upc"), code } }));
    const std::optional<QJsonObject> json = jsonObject(answer.body);
    // The service's own format check refuses the code: it knows no such product.
    if (answer.status == 400 && json && json->value(QLatin1String("code")).toString() == QLatin1String("INVALID_UPC"))
        return LookupOutcome::notFound();
    // The INVALID_UPC check above returns first, so that 400 never reaches this branch. Any other
    // failure, or a body that is not a JSON object, is reported as unusable.
    if (!answer.isSuccess() || !json)
        return LookupOutcome::fromUnusable(answer, QDateTime::currentDateTimeUtc());
    const QJsonArray items = json->value(QLatin1String("items")).toArray();
    if (items.isEmpty())
        return LookupOutcome::notFound();
    // Only the first item of the answer is used.
    const QVariantMap record = recordOf(items.first().toObject());
    return LookupRecord::isFound(record) ? LookupOutcome::found(record) : LookupOutcome::notFound();
}

// --- Open Food Facts and Open Products Facts

bool OpenFoodFactsLookup::knows(const QString &code) const
{
    // Books are not food; its codes are digits (they end up in the address's path).
    return BarcodeText::isDigits(code) && !BarcodeText::isISBN(code);
}

QVariantMap OpenFoodFactsLookup::recordOf(const QJsonObject &product)
{
    QVariantMap record;
    const QString language = product.value(QLatin1String("lc")).toString();
    // The keys are tried in this order, and the first whose text is non-empty after trimming wins;
    // with lc "fr" the second key is product_name_fr.
    for (const QString &key : { QStringLiteral("product_name"), QStringLiteral("product_name_") + language,
                                QStringLiteral("product_name_en"), QStringLiteral("generic_name"),
                                QStringLiteral("abbreviated_product_name") }) {
        insertText(record, LookupRecord::title, product.value(key).toString());
        if (record.contains(LookupRecord::title))
            break;
    }
    insertText(record, LookupRecord::brand, firstListEntry(product.value(QLatin1String("brands")).toString()));
    insertText(record, LookupRecord::category, firstListEntry(product.value(QLatin1String("categories")).toString()));
    QString image = product.value(QLatin1String("image_front_url")).toString();
    // The front image comes first, with the general image as the fallback.
    if (image.isEmpty())
        image = product.value(QLatin1String("image_url")).toString();
    insertText(record, LookupRecord::imagePath, image);
    return record;
}

LookupOutcome OpenFoodFactsLookup::lookup(const QString &code, const LookupHttp &http)
{
    // The same database of goods that are not food answers the same way.
    QList<QUrl> bases { base() };
    // The second database is asked only when base() is not overridden.
    if (!isOverridden())
        bases << QUrl(QStringLiteral("https://world.openproductsfacts.org"));
    for (const QUrl &root : bases) {
        QUrl url = root;
        // Only the path is replaced; the root's scheme, host, port and query stay.
        url.setPath(QStringLiteral("/api/v2/product/%1.json").arg(code));
        const HttpAnswer answer = http.get(url);
        const std::optional<QJsonObject> json = jsonObject(answer.body);
        // A product that is not there comes as 404 with a JSON body, an unknown
        // or malformed code as 200 with status 0; an HTML page is the front end.
        if ((answer.isSuccess() || answer.status == 404) && json) {
            // Status 1 marks a product. A 404, status 0 or a record that isFound refuses all move
            // on to the next database.
            if (json->value(QLatin1String("status")).toInt() == 1) {
                const QVariantMap record = recordOf(json->value(QLatin1String("product")).toObject());
                if (LookupRecord::isFound(record))
                    return LookupOutcome::found(record);
            }
            continue;
        }
        // Any other answer, such as an error status or an HTML page, ends the search at once as
        // unusable, so a later database is not asked.
        return LookupOutcome::fromUnusable(answer, QDateTime::currentDateTimeUtc());
    }
    // No database gave a product with a usable record.
    return LookupOutcome::notFound();
}

// --- Open Library

bool OpenLibraryLookup::knows(const QString &code) const
{
    return BarcodeText::isISBN(code);
}

QVariantMap OpenLibraryLookup::recordOf(const QJsonObject &book)
{
    QVariantMap record;
    QString title = book.value(QLatin1String("title")).toString().trimmed();
    const QString subtitle = book.value(QLatin1String("subtitle")).toString().trimmed();
    // The subtitle is joined only to a present title: "A" and "B" give "A: B".
    if (!title.isEmpty() && !subtitle.isEmpty())
        title += QStringLiteral(": ") + subtitle;
    insertText(record, LookupRecord::title, title);
    // The first publisher's name is used, or the first author's name when that is blank.
    QString brand
        = book.value(QLatin1String("publishers")).toArray().first().toObject().value(QLatin1String("name")).toString();
    if (brand.trimmed().isEmpty())
        brand
            = book.value(QLatin1String("authors")).toArray().first().toObject().value(QLatin1String("name")).toString();
    insertText(record, LookupRecord::brand, brand);
    // The category is set only for a book with a title, so a record with only a cover or brand
    // gets none.
    if (!title.isEmpty())
        record.insert(LookupRecord::category, QStringLiteral("Books"));
    const QJsonObject cover = book.value(QLatin1String("cover")).toObject();
    // The large cover is tried first, then the medium one.
    QString image = cover.value(QLatin1String("large")).toString();
    if (image.isEmpty())
        image = cover.value(QLatin1String("medium")).toString();
    insertText(record, LookupRecord::imagePath, image);
    return record;
}

LookupOutcome OpenLibraryLookup::lookup(const QString &code, const LookupHttp &http)
{
    // The answer is an object keyed by this same bibkey, which is read back below.
    const QString key = QStringLiteral("ISBN:") + code;
    const HttpAnswer answer = http.get(withQuery(base(), QStringLiteral("/api/books"),
                                                 { { QStringLiteral("bibkeys"), key },
                                                   { QStringLiteral("format"), QStringLiteral("json") },
                                                   { QStringLiteral("jscmd"), QStringLiteral("data") } }));
    const std::optional<QJsonObject> json = jsonObject(answer.body);
    if (!answer.isSuccess() || !json)
        return LookupOutcome::fromUnusable(answer, QDateTime::currentDateTimeUtc());
    // A missing key gives an empty object and therefore an empty record, which isFound then
    // judges.
    const QVariantMap record = recordOf(json->value(key).toObject());
    return LookupRecord::isFound(record) ? LookupOutcome::found(record) : LookupOutcome::notFound();
}
