#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What tells the reference lists apart: the entity, the attribute holding an
// entry's name and its default mark, the name of a new entry, the record
// attributes that name an entry, and the texts of removal. One description per
// list; the list controller and its table model read everything from here.
struct ReferenceList
{
    enum class Kind { Location, PaymentMethod, Currency, Website };

    // One column of the list's table: an attribute of the entry.
    struct Column
    {
        enum class Type { Text, Check, Number, ReadOnly };
        QString key;
        QString title;
        Type type = Type::Text;
    };

    Kind kind;
    QString entity;
    QString nameKey;
    // Empty for a list without a default (websites).
    QString defaultKey;
    QString newEntryName;
    // Record attribute that carries an entry's name; empty when records do not.
    QString recordKey;
    // "You must have at least 1 ..."; empty when the list may become empty.
    QString lastEntryMessage;
    // Title and text of the replacement sheet; empty when removal needs none.
    QString replacementTitle;
    QString replacementText;
    // The event posted when an entry is marked as the default.
    QString defaultEvent;
    QList<Column> columns;

    static const ReferenceList &of(Kind kind);
    // "location", "payment", "currency", "website" and back (for the command line).
    static QString commandName(Kind kind);
    static bool kindFromCommandName(const QString &name, Kind *kind);
};
