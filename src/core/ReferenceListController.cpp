/*
 * Drives one reference list's editor over the managed object context: adding, editing, choosing
 * the default and removing entries, and rewriting records that name a removed entry. The entries
 * come from an ArrayController on the list's entity, and rows are indexes into its arranged
 * objects. Every change is committed through commit, which saves the context and shows the save
 * alert on failure, and is then announced through entriesChanged or valuesChanged. For currencies
 * it also keeps the set of codes that records use, filled once at construction and extended from
 * record update events.
 */
#include "core/ReferenceListController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "core/AttributeLimits.h"
#include "core/CurrencyCodes.h"
#include "core/CurrencyLabel.h"
#include "core/EntityNameChecker.h"
#include "core/PreferenceController.h"
#include "core/Record.h"
#include "core/URLChecker.h"
#include "store/ArrayController.h"
#include "store/ManagedObjectContext.h"

#include <algorithm>

namespace {

// "inUse" is not stored on an entry; value() answers it from m_codesInUse.
const QString kInUse = QStringLiteral("inUse");
const QString kAccountNumber = QStringLiteral("accountNumber");
const QString kCurrencySymbol = QStringLiteral("currencySymbol");
const QString kWebsiteURL = QStringLiteral("websiteURL");

// The ISO code at the end of a record's currency text ("$ - USD").
QString codeOf(const QString &longCurrency)
{
    // For example, "$ - USD" gives "USD", while a text shorter than three characters, such as
    // "EU", gives an empty code.
    return longCurrency.size() < 3 ? QString() : longCurrency.right(3);
}

} // namespace

ReferenceListController::ReferenceListController(ManagedObjectContext *context, ReferenceList::Kind kind,
                                                 QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_kind(kind)
    , m_array(std::make_unique<ArrayController>(context, ReferenceList::of(kind).entity))
{
    // The first fetch happens before anything reads rows. Currency lists also scan records once,
    // then watch record updates for newly used codes.
    m_array->fetch();
    EventBus &bus = EventBus::instance();
    bus.observe(this, Events::ManagedObjectContextObjectsDidChange, [this](const Event &e) { handleContextChange(e); });
    if (kind == ReferenceList::Kind::Currency) {
        scanCurrenciesInUse();
        bus.observe(this, Events::TBXRecordReqUpdate, [this](const Event &e) { handleUpdateCurrencyInUse(e); });
    }
}

ReferenceListController::~ReferenceListController()
{
    EventBus::instance().remove(this);
}

QString ReferenceListController::accountNumberTooLongTitle()
{
    return QStringLiteral("Account number too long");
}

QString ReferenceListController::accountNumberTooLongMessage()
{
    return QStringLiteral("For security, Stashly will only save the last 4 characters of your account number.");
}

QList<ManagedObject *> ReferenceListController::entries() const
{
    return m_array->arrangedObjects();
}

ManagedObject *ReferenceListController::entry(int row) const
{
    const QList<ManagedObject *> &all = m_array->arrangedObjects();
    // Rows outside the array give nullptr rather than failing.
    return row >= 0 && row < all.size() ? all.at(row) : nullptr;
}

QStringList ReferenceListController::names() const
{
    QStringList result;
    for (const ManagedObject *e : entries())
        result.append(e->valueForKey(list().nameKey).toString());
    return result;
}

int ReferenceListController::indexOfName(const QString &name) const
{
    // This returns the first exact, case-sensitive match, or -1.
    return int(names().indexOf(name));
}

int ReferenceListController::defaultIndex() const
{
    // Lists without a default, which means websites, always answer -1. Otherwise it is the first
    // row marked, or -1.
    if (list().defaultKey.isEmpty())
        return -1;
    const QList<ManagedObject *> all = entries();
    for (int row = 0; row < all.size(); ++row)
        if (all.at(row)->valueForKey(list().defaultKey).toBool())
            return row;
    return -1;
}

QVariant ReferenceListController::value(int row, const QString &key) const
{
    // This is checked before the row lookup, because "inUse" has no stored value.
    if (key == kInUse)
        return inUse(row);
    const ManagedObject *e = entry(row);
    return e ? e->valueForKey(key) : QVariant();
}

void ReferenceListController::reload()
{
    m_array->fetch();
    emit entriesChanged();
}

int ReferenceListController::add(const QString &wanted)
{
    const ReferenceList &l = list();
    // A blank or all-space name becomes the list's new-entry name, and "  Garage " becomes
    // "Garage". EntityNameChecker::checkName then compares it with the present entries.
    const QString proposed = wanted.trimmed().isEmpty() ? l.newEntryName : wanted.trimmed();
    const QString name = EntityNameChecker::checkName(proposed, *m_array, l.nameKey);
    ManagedObject *made = m_context->insertNewObject(l.entity);
    if (!made)
        return -1;
    made->setValue(l.nameKey, name);
    if (m_kind == ReferenceList::Kind::Currency)
        made->setValue(kCurrencySymbol, CurrencyCodes::symbolForCode(name));
    if (!l.defaultKey.isEmpty())
        made->setValue(l.defaultKey, false);
    if (m_kind == ReferenceList::Kind::Website)
        made->setValue(kWebsiteURL, QStringLiteral("http://"));
    // The commit and refetch come before the lookup, so the new object appears in arrangedObjects.
    // Row is its sorted position, or -1 if it is not there.
    commit();
    m_array->fetch();
    const int row = int(entries().indexOf(made));
    emit entriesChanged();
    if (m_kind == ReferenceList::Kind::Location)
        EventBus::instance().post(Events::TBXLocationAdded, this);
    emit entryAdded(row);
    return row;
}

bool ReferenceListController::setValue(int row, const QString &key, const QVariant &value, QString *error)
{
    ManagedObject *e = entry(row);
    if (!e)
        return false;
    const ReferenceList &l = list();
    // The default column's value is never read: any edit of that column makes this row the
    // default.
    if (key == l.nameKey)
        return setName(e, value.toString().trimmed(), error);
    if (key == l.defaultKey)
        return setDefault(row);
    // The symbol follows the code and "inUse" is computed, so both refuse edits.
    if (key == kInUse || key == kCurrencySymbol)
        return false;
    QVariant v = value;
    if (m_kind == ReferenceList::Kind::PaymentMethod && key == kAccountNumber) {
        // This fails only when the entry refuses the value. A number that gets shortened still
        // counts as success.
        if (!setAccountNumber(e, v.toString()))
            return false;
    } else {
        if (m_kind == ReferenceList::Kind::Website && key == kWebsiteURL) {
            // A website is opened in the browser: only a web address will do,
            // and anything else is refused with a reason, never stored blank.
            QString problem;
            // The value stored is the checker's returned string, not the text as typed.
            v = URLChecker::validateWebURLString(v.toString(), &problem);
            if (!problem.isEmpty()) {
                if (error)
                    *error = problem;
                return false;
            }
        }
        // Every other attribute, including a checked URL, must pass the entity's limits before it
        // is set.
        const QString problem = AttributeLimits::check(l.entity, key, v);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        if (!e->setValue(key, v))
            return false;
    }
    // The save result is not consulted: a failed save shows the alert, and the method still
    // returns true.
    commit();
    emit valuesChanged();
    return true;
}

bool ReferenceListController::setName(ManagedObject *entry, const QString &name, QString *error)
{
    const ReferenceList &l = list();
    // An empty or unchanged name is refused without a reason.
    if (name.isEmpty() || name == entry->valueForKey(l.nameKey).toString())
        return false;
    if (m_kind == ReferenceList::Kind::Currency) {
        // A code stands for one currency: a second entry of it would give records
        // two identical choices.
        if (indexOfName(name) >= 0) {
            if (error)
                *error = QStringLiteral("The currency %1 is already in the list.").arg(name);
            return false;
        }
        // The default mark is read before renaming, because the setting must follow the new code.
        const bool wasDefault = entry->valueForKey(l.defaultKey).toBool();
        entry->setValue(l.nameKey, name);
        entry->setValue(kCurrencySymbol, CurrencyCodes::symbolForCode(name));
        // New records take the default's text: it follows the new code.
        if (wasDefault)
            writeDefaultCurrencySetting();
        commit();
        EventBus::instance().post(Events::TBXCurrencyUpdated, entry);
        emit valuesChanged();
        return true;
    }
    entry->setValue(l.nameKey, name);
    if (m_kind == ReferenceList::Kind::Location)
        EventBus::instance().post(Events::TBXLocationNameUpdated, entry, { { EventKeys::newName, name } });
    // A name another entry has gets the next free number (Kitchen becomes Kitchen 1).
    if (m_kind != ReferenceList::Kind::Website) {
        // Websites skip this step, so two websites may share a name.
        const QString unique = EntityNameChecker::kvoCheckName(name, *m_array, l.nameKey);
        if (unique != name)
            entry->setValue(l.nameKey, unique);
    }
    commit();
    emit valuesChanged();
    return true;
}

bool ReferenceListController::setAccountNumber(ManagedObject *entry, const QString &number)
{
    // Up to four characters are stored as typed, and an empty text is stored as a null value.
    // "123456789" is stored as "6789", then the signal fires and an alert is queued.
    if (number.size() <= 4)
        return entry->setValue(kAccountNumber, number.isEmpty() ? QVariant() : QVariant(number));
    entry->setValue(kAccountNumber, number.right(4));
    emit accountNumberShortened();
    MainQueue::async([] {
        TBXRunAlertPanel::runInformational(accountNumberTooLongTitle(), accountNumberTooLongMessage(),
                                           QStringLiteral("OK"));
    });
    return true;
}

bool ReferenceListController::setDefault(int row)
{
    ManagedObject *chosen = entry(row);
    const ReferenceList &l = list();
    if (!chosen || l.defaultKey.isEmpty())
        return false;
    // Every entry is written, so exactly one ends up true whatever the marks were before.
    for (ManagedObject *e : entries())
        e->setValue(l.defaultKey, e == chosen);
    if (m_kind == ReferenceList::Kind::Currency)
        writeDefaultCurrencySetting();
    commit();
    EventBus::instance().post(l.defaultEvent, chosen);
    emit valuesChanged();
    return true;
}

void ReferenceListController::writeDefaultCurrencySetting()
{
    const int row = defaultIndex();
    // When no entry is marked, nothing is written and the setting keeps its old text.
    if (row >= 0)
        Settings::setValue(Settings::defaultCurrencySymbol, CurrencyLabel::longCurrency(*entry(row)));
}

QList<ManagedObject *> ReferenceListController::recordsOf(int row) const
{
    const ManagedObject *e = entry(row);
    const ReferenceList &l = list();
    if (!e)
        return {};
    const QString name = e->valueForKey(l.nameKey).toString();
    if (m_kind == ReferenceList::Kind::Currency) {
        QList<ManagedObject *> found;
        // Records are fetched without a predicate and matched here on the code at the end of
        // either currency attribute.
        for (ManagedObject *r : m_context->executeFetchRequest({ Record::Entity, {}, {}, 0 }))
            if (codeOf(r->valueForKey(QStringLiteral("currency")).toString()) == name
                || codeOf(r->valueForKey(QStringLiteral("replacementCurrency")).toString()) == name)
                found.append(r);
        return found;
    }
    if (l.recordKey.isEmpty())
        return {};
    // Other lists match records whose recordKey equals the entry's current name exactly. A list
    // with no recordKey has no records.
    return m_context->executeFetchRequest(
        { Record::Entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { l.recordKey, name }), {}, 0 });
}

ReferenceListController::Removal ReferenceListController::requestRemoval(int row)
{
    Removal removal;
    const ReferenceList &l = list();
    if (!entry(row))
        return removal;
    // Lists that must keep one entry refuse to drop their last one. Websites have no such message
    // and may become empty.
    if (!l.lastEntryMessage.isEmpty() && count() <= 1) {
        removal.title = QStringLiteral("Cannot Delete");
        removal.text = l.lastEntryMessage;
        return removal;
    }
    // Locations ask only when records use them; payment methods always ask.
    const bool ask
        = !l.replacementTitle.isEmpty() && (m_kind == ReferenceList::Kind::PaymentMethod || recordsUsing(row) > 0);
    if (ask) {
        removal.step = Removal::Step::NeedsReplacement;
        removal.title = l.replacementTitle;
        removal.text = l.replacementText;
        removal.otherNames = names();
        // removeAt(row) drops the right name because names() follows the same arranged order as
        // rows. The sort comes afterwards.
        removal.otherNames.removeAt(row);
        std::sort(removal.otherNames.begin(), removal.otherNames.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return removal;
    }
    removeEntry(row);
    removal.step = Removal::Step::Removed;
    return removal;
}

bool ReferenceListController::deleteAndReplace(int row, const QString &replacement, QString *error)
{
    const ReferenceList &l = list();
    ManagedObject *removed = entry(row);
    const int replacementRow = indexOfName(replacement);
    // The replacement must be a different entry that exists. A name that is missing or is the
    // removed entry itself is refused.
    if (!removed || replacementRow < 0 || replacementRow == row || count() <= 1) {
        if (error)
            *error = QStringLiteral("\"%1\" is not another entry of the list.").arg(replacement);
        return false;
    }
    // Records are gathered while the entry still exists, because recordsOf reads its name.
    const QList<ManagedObject *> records = recordsOf(row);
    if (m_kind == ReferenceList::Kind::Currency) {
        const QString code = removed->valueForKey(l.nameKey).toString();
        // Each attribute is checked separately. A record whose currency matches but whose
        // replacementCurrency does not has only its currency rewritten.
        const QString replacementText = CurrencyLabel::longCurrency(*entry(replacementRow));
        for (ManagedObject *r : records)
            for (const QString &key : { QStringLiteral("currency"), QStringLiteral("replacementCurrency") })
                if (codeOf(r->valueForKey(key).toString()) == code)
                    r->setValue(key, replacementText);
    } else {
        for (ManagedObject *r : records)
            r->setValue(l.recordKey, replacement);
    }
    // The record changes are saved together with the deletion by removeEntry's commit.
    removeEntry(row);
    return true;
}

bool ReferenceListController::removeWithoutReplacement(int row, QString *error)
{
    if (!entry(row))
        return false;
    if (!list().lastEntryMessage.isEmpty() && count() <= 1) {
        if (error)
            *error = list().lastEntryMessage;
        return false;
    }
    removeEntry(row);
    return true;
}

bool ReferenceListController::removeRows(QList<int> rows)
{
    // Sorting and removing duplicates make a repeated row count once, and rows out of range are
    // dropped below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<ManagedObject *> doomed;
    for (int row : rows)
        if (ManagedObject *e = entry(row))
            doomed.append(e);
    // The call is refused when nothing valid is named, or when it would empty a list that must
    // keep one entry.
    if (doomed.isEmpty() || (!list().lastEntryMessage.isEmpty() && doomed.size() >= count()))
        return false;
    for (ManagedObject *e : doomed)
        m_context->deleteObject(e);
    commit();
    reload();
    return true;
}

void ReferenceListController::passDefaultOn(int removedRow)
{
    // The entry before the removed default takes its place; the second when
    // it was the first. Every list keeps exactly one default.
    const ReferenceList &l = list();
    // This acts only when the removed entry is the default and another entry remains.
    if (l.defaultKey.isEmpty() || removedRow != defaultIndex() || count() <= 1)
        return;
    // Removing row 0 hands the default to row 1, and removing row 3 hands it to row 2. Rows still
    // include the removed entry here.
    const int heir = removedRow == 0 ? 1 : removedRow - 1;
    for (int row = 0; row < count(); ++row)
        entry(row)->setValue(l.defaultKey, row == heir);
}

void ReferenceListController::removeEntry(int row)
{
    // The default is passed on before deletion, while the removed row's index is still valid.
    passDefaultOn(row);
    m_context->deleteObject(entry(row));
    if (m_kind == ReferenceList::Kind::Currency)
        writeDefaultCurrencySetting();
    commit();
    reload();
    if (m_kind == ReferenceList::Kind::Location)
        EventBus::instance().post(Events::TBXLocationDeleted, this);
}

bool ReferenceListController::commit()
{
    // Pending changes are processed before saving, so the save covers them.
    m_context->processPendingChanges();
    QString message;
    if (m_context->save(&message))
        return true;
    PreferenceController::showDatabaseSaveError(message);
    return false;
}

void ReferenceListController::handleContextChange(const Event &event)
{
    // This is true when the notification's list under the key holds any object of this list's
    // entity.
    const auto touches = [this, &event](const QString &key) {
        for (const QVariant &v : event.userInfo.value(key).toList()) {
            const auto *o = v.value<ManagedObject *>();
            if (o && o->entityName() == list().entity)
                return true;
        }
        return false;
    };
    // Inserts and deletes change the rows, so the array is refetched. Updates only change values.
    if (touches(ManagedObjectContext::InsertedKey) || touches(ManagedObjectContext::DeletedKey)) {
        m_array->fetch();
        emit entriesChanged();
    } else if (touches(ManagedObjectContext::UpdatedKey)) {
        emit valuesChanged();
    }
}

bool ReferenceListController::inUse(int row) const
{
    const ManagedObject *e = entry(row);
    // Only currency entries can be in use. Other lists answer false.
    return e && m_kind == ReferenceList::Kind::Currency
        && m_codesInUse.contains(e->valueForKey(list().nameKey).toString());
}

void ReferenceListController::scanCurrenciesInUse()
{
    // Codes from both currency attributes of each fetched record are collected. Nothing in this
    // class removes a code once added.
    for (const ManagedObject *r : m_context->executeFetchRequest({ Record::Entity, {}, {}, 0 }))
        for (const QString &key : { QStringLiteral("currency"), QStringLiteral("replacementCurrency") }) {
            const QString code = codeOf(r->valueForKey(key).toString());
            if (!code.isEmpty())
                m_codesInUse.insert(code);
        }
}

void ReferenceListController::handleUpdateCurrencyInUse(const Event &event)
{
    // The accessor name decides which currency attribute changed. Any other accessor is ignored.
    const QString accessor = event.userInfo.value(EventKeys::recAccessorName).toString();
    QString key;
    if (accessor == QLatin1String("setCurrency"))
        key = QStringLiteral("currency");
    else if (accessor == QLatin1String("setReplacementCurrency"))
        key = QStringLiteral("replacementCurrency");
    else
        return;
    const Record *record = Record::from(static_cast<const ManagedObject *>(event.object));
    const QString code = record ? codeOf(record->valueForKey(key).toString()) : QString();
    // An empty code or one already known changes nothing, so no signal is sent.
    if (code.isEmpty() || m_codesInUse.contains(code))
        return;
    m_codesInUse.insert(code);
    emit valuesChanged();
}
