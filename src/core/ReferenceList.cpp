/*
 * Builds the fixed description of each reference list. `make` fills one description per kind, and
 * `of` builds all four once and hands out references to them. `commandName` and
 * `kindFromCommandName` translate between kinds and the words used on the command line.
 */
#include "core/ReferenceList.h"

#include "base/Events.h"

namespace {

using Type = ReferenceList::Column::Type;

ReferenceList make(ReferenceList::Kind kind)
{
    // Kind comes first and the ten empty members follow in declaration order. Any field a case
    // leaves alone stays empty, which is the header's "none" signal. Currency keeps recordKey and
    // both replacement texts empty. Website also keeps defaultKey, lastEntryMessage and
    // defaultEvent empty.
    ReferenceList list { kind, {}, {}, {}, {}, {}, {}, {}, {}, {}, {} };
    switch (kind) {
    case ReferenceList::Kind::Location:
        list.entity = QStringLiteral("Location");
        list.nameKey = QStringLiteral("locationName");
        list.defaultKey = QStringLiteral("isDefault");
        list.newEntryName = QStringLiteral("New Location");
        list.recordKey = QStringLiteral("location");
        list.lastEntryMessage = QStringLiteral("You must have at least 1 Location.");
        list.replacementTitle = QStringLiteral("Delete Location");
        list.replacementText = QStringLiteral("This Location is in use by one or more Records.");
        list.defaultEvent = Events::TBXLocationDefaultUpdated;
        // The first two column keys are nameKey and defaultKey themselves. That lets the
        // controller send edits of those columns to its renaming and default-marking paths.
        list.columns = { { list.nameKey, QStringLiteral("Location"), Type::Text },
                         { list.defaultKey, QStringLiteral("Default"), Type::Check } };
        break;
    case ReferenceList::Kind::PaymentMethod:
        list.entity = QStringLiteral("PaymentMethod");
        list.nameKey = QStringLiteral("methodName");
        list.defaultKey = QStringLiteral("isDefaultPayment");
        list.newEntryName = QStringLiteral("New Payment Method");
        list.recordKey = QStringLiteral("paymentMethod");
        list.lastEntryMessage = QStringLiteral("You must have at least 1 Payment Method.");
        list.replacementTitle = QStringLiteral("Delete Payment Method");
        list.replacementText = QStringLiteral("This Payment Method may be in use by one or more Records.");
        list.defaultEvent = Events::TBXPaymentMethodIsDefaultUpdated;
        // Account is keyed accountNumber, which the controller shortens to its last four
        // characters. Length is the only Number column of any list.
        list.columns = { { list.nameKey, QStringLiteral("Payment Method"), Type::Text },
                         { list.defaultKey, QStringLiteral("Default"), Type::Check },
                         { QStringLiteral("accountNumber"), QStringLiteral("Account"), Type::Text },
                         { QStringLiteral("bank"), QStringLiteral("Bank"), Type::Text },
                         { QStringLiteral("bankPhoneNumber"), QStringLiteral("Bank Phone"), Type::Text },
                         { QStringLiteral("warrantyAddon"), QStringLiteral("Adds Warranty"), Type::Check },
                         { QStringLiteral("automaticWarrantyNumber"), QStringLiteral("Length"), Type::Number },
                         { QStringLiteral("automaticWarrantyIncrement"), QStringLiteral("Increment"), Type::Text },
                         { QStringLiteral("notes"), QStringLiteral("Notes"), Type::Text } };
        break;
    case ReferenceList::Kind::Currency:
        list.entity = QStringLiteral("Currency");
        list.nameKey = QStringLiteral("currencyName");
        list.defaultKey = QStringLiteral("isDefault");
        list.newEntryName = QStringLiteral("New Currency");
        list.lastEntryMessage = QStringLiteral("You must have at least 1 Currency.");
        list.defaultEvent = Events::TBXCurrencyIsDefaultUpdated;
        // Symbol and In Use are read-only. The symbol follows from the code, and "inUse" is not an
        // attribute at all: the controller works it out from the records.
        list.columns = { { list.nameKey, QStringLiteral("Code"), Type::Text },
                         { QStringLiteral("currencySymbol"), QStringLiteral("Symbol"), Type::ReadOnly },
                         { list.defaultKey, QStringLiteral("Default"), Type::Check },
                         { QStringLiteral("inUse"), QStringLiteral("In Use"), Type::ReadOnly } };
        break;
    case ReferenceList::Kind::Website:
        list.entity = QStringLiteral("Website");
        list.nameKey = QStringLiteral("websiteName");
        list.newEntryName = QStringLiteral("New Website");
        list.columns = { { list.nameKey, QStringLiteral("Website"), Type::Text },
                         { QStringLiteral("websiteURL"), QStringLiteral("Address"), Type::Text } };
        break;
    }
    return list;
}

} // namespace

const ReferenceList &ReferenceList::of(Kind kind)
{
    // The array is built on the first call only, and C++11 makes that initialisation thread-safe.
    // Its order must match the Kind enum, because it is indexed by int(kind).
    static const ReferenceList lists[]
        = { make(Kind::Location), make(Kind::PaymentMethod), make(Kind::Currency), make(Kind::Website) };
    return lists[int(kind)];
}

QString ReferenceList::commandName(Kind kind)
{
    switch (kind) {
    case Kind::Location:
        return QStringLiteral("location");
    case Kind::PaymentMethod:
        return QStringLiteral("payment");
    case Kind::Currency:
        return QStringLiteral("currency");
    case Kind::Website:
        // Website breaks out so that every path returns, even for a value outside the enum.
        break;
    }
    return QStringLiteral("website");
}

bool ReferenceList::kindFromCommandName(const QString &name, Kind *kind)
{
    // This is an exact, case-sensitive match: "payment" gives PaymentMethod, while "Payment"
    // returns false. *kind is written only on a match.
    for (const Kind k : { Kind::Location, Kind::PaymentMethod, Kind::Currency, Kind::Website })
        if (commandName(k) == name) {
            *kind = k;
            return true;
        }
    return false;
}
