/*
 * Turns the objects read from a first-generation store into managed objects of the current model.
 * convert walks entityMapping in order and inserts one object per known source object. Records and
 * payment methods are filled through their migration classes, and other entities attribute by
 * attribute through convertValue. A second pass links relationships once every object exists.
 * Records whose recordID is unreadable or already in the library are skipped, unknown kinds are
 * counted, and every problem is gathered into the report with ProblemList capping how many are
 * listed.
 */
#include "exchange/Stashly1ImportMigration.h"

#include "base/PropertyList.h"
#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "core/RecordNotes.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDateTime>

#include <cmath>

namespace {

// Seconds since 1 January 2001 UTC, as the old store writes dates.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// The order in which entities are converted: members before their owners, so
// that relationships find their members made.
const QList<std::pair<QString, QString>> &entityMapping()
{
    static const QList<std::pair<QString, QString>> mapping {
        { QStringLiteral("FILEDATA"), QStringLiteral("FileData") },
        { QStringLiteral("RECORDCUSTOMFIELD"), QStringLiteral("RecordCustomField") },
        { QStringLiteral("CUSTOMFIELD"), QStringLiteral("CustomField") },
        { QStringLiteral("CATEGORY"), QStringLiteral("Category") },
        { QStringLiteral("LOCATION"), QStringLiteral("Location") },
        { QStringLiteral("PAYMENTMETHOD"), QStringLiteral("PaymentMethod") },
        { QStringLiteral("RECORD"), Record::Entity },
    };
    return mapping;
}

// Problems past this many are counted, not listed.
constexpr int kMaxListedProblems = 100;

// Passes problems on to a list until it holds kMaxListedProblems entries and counts the rest.
// Problems already in the list count toward that limit.
class ProblemList
{
public:
    explicit ProblemList(QStringList *list)
        : m_list(list)
    {
    }
    // The count of dropped problems is appended once, when the list is destroyed at the end of
    // convert.
    ~ProblemList()
    {
        if (m_dropped > 0)
            m_list->append(QStringLiteral("... and %1 more problems of the same kinds.").arg(m_dropped));
    }
    void add(const QString &problem)
    {
        if (m_list->size() < kMaxListedProblems)
            m_list->append(problem);
        else
            ++m_dropped;
    }

private:
    QStringList *m_list;
    int m_dropped = 0;
};

// Sets one attribute from the old value, reporting a value that does not read
// as the attribute's type or that the attribute does not take.
void copyAttribute(const OldStoreObject &source, const QString &oldName, ManagedObject *destination, const QString &key,
                   QStringList *problems)
{
    const OldStoreObject::Value *value = source.attribute(oldName);
    const int index = destination->entity().attributeIndex(key);
    // An old object without the attribute, or a key the destination entity lacks, is passed over
    // without a problem.
    if (!value || index < 0)
        return;
    const QVariant converted
        = Stashly1ImportMigration::convertValue(*value, destination->entity().attributes().at(index).type);
    // An empty text from AttributeLimits::check means the value is accepted, and only then is it
    // set. A value that does not convert is quoted cut to 40 characters.
    QString refused = converted.isValid()
        ? AttributeLimits::check(destination->entityName(), key, converted)
        : QStringLiteral("\"%1\" does not read as a value of its kind").arg(value->text.left(40));
    if (refused.isEmpty() && !destination->setValue(key, converted))
        refused = QStringLiteral("the value was not taken");
    if (!refused.isEmpty())
        problems->append(QStringLiteral("%1 %2: %3 was left out (%4).").arg(source.entity, source.id, key, refused));
}

// A text following an archive's object references (UIDs read as integers).
QString archivedText(const QVariantList &objects, QVariant value)
{
    // At most eight steps are taken, so references that loop back on themselves end with an empty
    // text.
    for (int hops = 0; hops < 8; ++hops) {
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        // An integer is an index into $objects; an index outside it ends the walk with an empty
        // text.
        if (value.typeId() == QMetaType::LongLong) {
            const qint64 index = value.toLongLong();
            if (index < 0 || index >= objects.size())
                return {};
            value = objects.at(index);
            continue;
        }
        // Example: root 1 with objects[1] = {"NS.string": "Hi"} gives "Hi" on the second step. A
        // map without either key, or any other type, yields nothing.
        const QVariantMap map = value.toMap();
        if (map.contains(QStringLiteral("NSString")))
            value = map.value(QStringLiteral("NSString"));
        else if (map.contains(QStringLiteral("NS.string")))
            value = map.value(QStringLiteral("NS.string"));
        else
            return {};
    }
    return {};
}

// What the current model expects of objects the old one left open: every
// category has a type, and a library has one default location.
void fillCurrentRules(ManagedObject *object, bool hadDefaultLocation)
{
    // An imported category with an empty type gets "Stuff".
    if (object->entityName() == QLatin1String("Category")
        && object->valueForKey(QStringLiteral("categoryType")).toString().isEmpty())
        object->setValue(QStringLiteral("categoryType"), QStringLiteral("Stuff"));
    // When the library already had a default location, each imported one is cleared, so the
    // existing default stays the only one.
    if (object->entityName() == QLatin1String("Location") && hadDefaultLocation)
        object->setValue(QStringLiteral("isDefault"), false);
}

} // namespace

QString Stashly1ImportMigration::destinationEntity(const QString &oldEntity)
{
    // Names are compared case-insensitively. An unknown old name yields the empty text, which
    // convert counts as an unknown kind.
    for (const auto &[old, current] : entityMapping())
        if (old.compare(oldEntity, Qt::CaseInsensitive) == 0)
            return current;
    return {};
}

QSet<QString> Stashly1ImportMigration::recordIDsOf(const ManagedObjectContext &context)
{
    QSet<QString> ids;
    // Each record's recordID is normalized through recordIDText, the same form that convert and
    // makeThumbnails compare with.
    for (const ManagedObject *record : context.executeFetchRequest(FetchRequest { Record::Entity, {}, {}, 0 }))
        if (const QVariant id = record->valueForKey(QStringLiteral("recordID")); id.isValid())
            ids.insert(Record::recordIDText(id.toDouble()));
    return ids;
}

QVariant Stashly1ImportMigration::convertValue(const OldStoreObject::Value &value, AttributeDescription::Type type)
{
    using T = AttributeDescription::Type;
    const QString text = value.text.trimmed();
    bool ok = false;
    switch (type) {
    case T::Text:
        // Binary data is not text, so it is refused.
        if (value.type == QLatin1String("binary"))
            return {};
        // Text keeps its surrounding whitespace; only the other types read the trimmed form.
        return value.text;
    case T::Integer: {
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        // A whole number written as a real ("3.0") by a tool that rewrote the store.
        const double d = text.toDouble(&ok);
        // Example: "3.0" gives 3, while "3.5" does not survive the round trip through qlonglong
        // and gives an invalid value.
        return ok && d == double(qlonglong(d)) ? QVariant(qlonglong(d)) : QVariant();
    }
    case T::Number: {
        const double d = text.toDouble(&ok);
        // NaN and infinities are refused.
        return ok && std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case T::Boolean:
        // Only these six spellings count; anything else, such as "2", is invalid.
        if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return false;
        return {};
    case T::Date: {
        const double seconds = text.toDouble(&ok);
        // Dates the calendar can hold: within some ten thousand years of 2001.
        if (!ok || !std::isfinite(seconds) || std::abs(seconds) > 3.0e11)
            return {};
        // Seconds become rounded milliseconds, e.g. "86400" gives 2001-01-02 00:00 UTC, and
        // "-0.0004" rounds to the reference date itself.
        return kReferenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
    }
    case T::Bytes: {
        if (value.type != QLatin1String("binary"))
            return value.text.toUtf8();
        QByteArray base64 = value.text.toLatin1();
        // Whitespace from line-wrapped base64 is stripped before decoding; any other bad character
        // makes the whole value invalid.
        base64.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray());
        base64.replace('\t', QByteArray());
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QVariant(*decoded) : QVariant();
    }
    }
    return {};
}

Stashly1ImportMigration::Report Stashly1ImportMigration::convert(const QList<OldStoreObject> &objects,
                                                                 ManagedObjectContext &context,
                                                                 const QString &defaultCurrency)
{
    Report report;
    ProblemList problems(&report.problems);
    QStringList scratch; // one object's problems, then listed
    // This set starts with the library's recordIDs and grows with each record converted, so a
    // recordID repeated in the old store is converted only once.
    QSet<QString> knownRecordIDs = recordIDsOf(context);

    // This is counted before anything is inserted, so imported locations cannot change it.
    const bool hadDefaultLocation
        = context.countForFetchRequest(FetchRequest {
              QStringLiteral("Location"), Predicate::fromFormat(QStringLiteral("isDefault == %@"), { true }), {}, 0 })
        > 0;
    QHash<QString, ManagedObject *> byOldID;
    QMap<QString, int> unknown;
    // Entities form the outer loop, so all objects of one kind are made before the next kind,
    // whatever their order in the store.
    for (const auto &[oldEntity, entity] : entityMapping()) {
        for (const OldStoreObject &source : objects) {
            if (source.entity.compare(oldEntity, Qt::CaseInsensitive) != 0)
                continue;
            if (entity == Record::Entity) {
                const OldStoreObject::Value *id = source.attribute(QStringLiteral("recordID"));
                const QVariant number = id ? convertValue(*id, AttributeDescription::Type::Number) : QVariant();
                if (!number.isValid()) {
                    problems.add(QStringLiteral("%1 %2 has no readable recordID and was not converted.")
                                     .arg(source.entity, source.id));
                    continue;
                }
                const QString text = Record::recordIDText(number.toDouble());
                if (knownRecordIDs.contains(text)) {
                    problems.add(QStringLiteral("The record %1 is already in the library and was not converted again.")
                                     .arg(text));
                    continue;
                }
                knownRecordIDs.insert(text);
            }
            ManagedObject *object = context.insertNewObject(entity);
            // An object the context does not insert is skipped without a problem and without an
            // old-ID entry, so links to it are later reported as missing.
            if (!object)
                continue;
            report.inserted << object;
            // A later object with the same old id replaces the earlier one in byOldID.
            byOldID.insert(source.id, object);
            if (Record *record = Record::from(object)) {
                Stashly1ImportRecordMigrationClass::createDestinationInstance(source, record, defaultCurrency,
                                                                              &scratch);
                report.records << record;
            } else if (entity == QLatin1String("PaymentMethod")) {
                Stashly1ImportPaymentsMigrationClass::createDestinationInstance(source, object, &scratch);
            } else {
                for (const AttributeDescription &attribute : object->entity().attributes())
                    copyAttribute(source, attribute.name, object, attribute.name, &scratch);
                fillCurrentRules(object, hadDefaultLocation);
            }
            // Each object's problems pass through ProblemList, so the cap applies across the whole
            // import.
            for (const QString &problem : std::as_const(scratch))
                problems.add(problem);
            scratch.clear();
            // Objects are counted per destination entity.
            ++report.converted[entity];
        }
    }
    // Unknown kinds are counted per old name. QMap lists them in name order, with each name cut to
    // 60 characters.
    for (const OldStoreObject &source : objects)
        if (destinationEntity(source.entity).isEmpty())
            ++unknown[source.entity];
    for (auto it = unknown.cbegin(); it != unknown.cend(); ++it)
        problems.add(QStringLiteral("%1 objects of the unknown kind \"%2\" were not converted.")
                         .arg(it.value())
                         .arg(it.key().left(60)));

    // Relationships, now that every object exists.
    for (const OldStoreObject &source : objects) {
        // Only converted objects own links, so skipped records and unknown kinds are passed over.
        ManagedObject *owner = byOldID.value(source.id);
        if (!owner)
            continue;
        for (const RelationshipDescription &relationship : owner->entity().relationships()) {
            const QStringList ids = source.relationship(relationship.name);
            if (ids.isEmpty())
                continue;
            ToManySet members = owner->mutableSetValueForKey(relationship.name);
            for (const QString &id : ids) {
                ManagedObject *member = byOldID.value(id);
                // A member that is missing, of the wrong entity, or refused by the set is reported
                // with its old id cut to 40 characters and left out; the other members are still
                // added.
                if (!member || member->entityName() != relationship.destinationEntity || !members.addObject(member))
                    problems.add(QStringLiteral("%1 %2: %3 names %4, which is not in the store; the link was left "
                                                "out.")
                                     .arg(source.entity, source.id, relationship.name, id.left(40)));
            }
        }
    }
    return report;
}

const QStringList &Stashly1ImportRecordMigrationClass::copiedAttributes()
{
    // These attributes keep the same name in the current record model.
    static const QStringList names {
        QStringLiteral("addon"),
        QStringLiteral("category"),
        QStringLiteral("condition"),
        QStringLiteral("expirationDate"),
        QStringLiteral("imageUID"),
        QStringLiteral("item"),
        QStringLiteral("location"),
        QStringLiteral("manufacturer"),
        QStringLiteral("model"),
        QStringLiteral("paymentMethod"),
        QStringLiteral("photo"),
        QStringLiteral("purchaseDate"),
        QStringLiteral("purchasePrice"),
        QStringLiteral("recordID"),
        QStringLiteral("replacementCost"),
        QStringLiteral("serialNumber"),
        QStringLiteral("warrantyLengthIncrement"),
        QStringLiteral("warrantyLengthNumber"),
        QStringLiteral("warrantyLevel"),
        QStringLiteral("warrantyUsed"),
        QStringLiteral("xWarrantyLengthIncrement"),
        QStringLiteral("xWarrantyLengthNumber"),
    };
    return names;
}

QString Stashly1ImportRecordMigrationClass::notesText(const OldStoreObject::Value &notes, bool *readable)
{
    *readable = true;
    // Plain notes are taken as they are; binary notes are base64 of a property-list archive.
    if (notes.type != QLatin1String("binary"))
        return notes.text;
    const QVariant bytes = Stashly1ImportMigration::convertValue(notes, AttributeDescription::Type::Bytes);
    const std::optional<QVariant> archive = bytes.isValid() ? PropertyList::read(bytes.toByteArray()) : std::nullopt;
    if (archive) {
        const QVariantMap root = archive->toMap();
        const QVariantList objects = root.value(QStringLiteral("$objects")).toList();
        const QVariant top = root.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"));
        // The text is found by following $top's root through $objects. An archive without these,
        // or bytes that do not parse, make the notes unreadable.
        if (!objects.isEmpty() && top.isValid())
            return archivedText(objects, top);
    }
    *readable = false;
    return {};
}

void Stashly1ImportRecordMigrationClass::createDestinationInstance(const OldStoreObject &source, Record *destination,
                                                                   const QString &defaultCurrency,
                                                                   QStringList *problems)
{
    for (const QString &name : copiedAttributes())
        copyAttribute(source, name, destination, name, problems);
    if (const OldStoreObject::Value *notes = source.attribute(QStringLiteral("notes"))) {
        bool readable = false;
        const QString text = notesText(*notes, &readable);
        // Unreadable notes become a problem, while readable but empty notes leave the record's
        // notes unset.
        if (!readable)
            problems->append(
                QStringLiteral("%1 %2: the notes could not be read and were left out.").arg(source.entity, source.id));
        else if (!text.isEmpty())
            destination->setNotes(RecordNotes::fromPlainText(text));
    }
    // Quantity and currencies are not taken from the old object: each record gets one item and the
    // default currency for both prices.
    destination->setRecordQty(1);
    destination->setCurrency(defaultCurrency);
    destination->setReplacementCurrency(defaultCurrency);
    // The old purchaseLocation is stored as vendorName.
    copyAttribute(source, QStringLiteral("purchaseLocation"), destination, QStringLiteral("vendorName"), problems);
}

const QStringList &Stashly1ImportPaymentsMigrationClass::copiedAttributes()
{
    static const QStringList names {
        QStringLiteral("accountNumber"),           QStringLiteral("automaticWarrantyIncrement"),
        QStringLiteral("automaticWarrantyNumber"), QStringLiteral("bank"),
        QStringLiteral("bankPhoneNumber"),         QStringLiteral("notes"),
        QStringLiteral("warrantyAddon"),
    };
    return names;
}

void Stashly1ImportPaymentsMigrationClass::createDestinationInstance(const OldStoreObject &source,
                                                                     ManagedObject *destination, QStringList *problems)
{
    const OldStoreObject::Value *name = source.attribute(QStringLiteral("methodName"));
    // An absent or empty method name becomes unnamedPayment.
    destination->setValue(QStringLiteral("methodName"), name && !name->text.isEmpty() ? name->text : unnamedPayment);
    // Each imported method starts out as not the default.
    destination->setValue(QStringLiteral("isDefaultPayment"), false);
    for (const QString &key : copiedAttributes())
        copyAttribute(source, key, destination, key, problems);
}
