#pragma once

#include <QString>
#include <QVariantMap>

// The lookup record: what a lookup service knows of a code, as record
// creation takes it. Keys are only present when the answer had them.
namespace LookupRecord {

inline const QString title = QStringLiteral("title");
inline const QString category = QStringLiteral("category");
inline const QString model = QStringLiteral("model");
inline const QString brand = QStringLiteral("brand");
inline const QString listPrice = QStringLiteral("listPrice");
inline const QString imagePath = QStringLiteral("imagePath");
inline const QString barcode = QStringLiteral("barcode");
// Which service answered (its name in the lookupProviders setting).
inline const QString provider = QStringLiteral("provider");

// Callers treat a record without a title as "not found".
inline bool isFound(const QVariantMap &record)
{
    return !record.value(title).toString().isEmpty();
}

} // namespace LookupRecord
