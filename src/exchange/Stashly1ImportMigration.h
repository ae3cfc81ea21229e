#pragma once

#include "exchange/OldStoreReader.h"
#include "store/AttributeDescription.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class ManagedObject;
class ManagedObjectContext;
class Record;

// The entity mapping from the first generation's model to the current one.
// Records and payment methods follow their own policies (the two classes
// below); categories, locations, attached-file entries and custom fields take
// every attribute whose name matches one of the current entity (without regard
// to case, as the old store writes names in lower case). Relationships are
// joined by the ids the old store names; an id that names no converted object
// is reported and left out.
class Stashly1ImportMigration
{
public:
    struct Report
    {
        // Converted objects per current entity name.
        QMap<QString, int> converted;
        // What could not be converted, one sentence each.
        QStringList problems;
        // Every object inserted, in order (for undoing a failed import).
        QList<ManagedObject *> inserted;
        QList<Record *> records;
    };

    // The current entity an old entity (upper case as the store writes it)
    // becomes; empty for one that is not converted.
    static QString destinationEntity(const QString &oldEntity);

    // Inserts the converted objects into `context` (it does not save). Records
    // whose recordID the library already has are not converted again.
    static Report convert(const QList<OldStoreObject> &objects, ManagedObjectContext &context,
                          const QString &defaultCurrency);

    // The recordID texts of the library's records.
    static QSet<QString> recordIDsOf(const ManagedObjectContext &context);

    // The value of an old attribute as the current attribute's type; invalid
    // when the text does not read as that type.
    static QVariant convertValue(const OldStoreObject::Value &value, AttributeDescription::Type type);
};

// An old Record becomes a new Record: notes as formatted text, quantity 1, the
// default currency, the purchase location as vendor, and the listed attributes
// copied under their names.
class Stashly1ImportRecordMigrationClass
{
public:
    static const QStringList &copiedAttributes();
    static void createDestinationInstance(const OldStoreObject &source, Record *destination,
                                          const QString &defaultCurrency, QStringList *problems);
    // The text of the old notes: plain text, or the text of an archived
    // attributed string (a keyed archive in a binary property list).
    static QString notesText(const OldStoreObject::Value &notes, bool *readable);
};

// An old PaymentMethod: "Unnamed Payment" when it has no name, never the
// default, the listed attributes copied.
class Stashly1ImportPaymentsMigrationClass
{
public:
    static inline const QString unnamedPayment = QStringLiteral("Unnamed Payment");
    static const QStringList &copiedAttributes();
    static void createDestinationInstance(const OldStoreObject &source, ManagedObject *destination,
                                          QStringList *problems);
};
