/*
 * Reads and writes the e-mail and website attributes of Vendor or Manufacturer objects; the kind
 * given at construction picks both the entity and the attribute prefix. The setters trim or
 * complete the value and then save through SaveFailureConvention. The URL methods build links from
 * what is stored.
 */
#include "records/ContactLinks.h"

#include "core/SaveFailureConvention.h"
#include "core/URLChecker.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"

ContactLinks::ContactLinks(ManagedObjectContext *context, Kind kind)
    : m_context(context)
    , m_kind(kind)
{
}

QString ContactLinks::key(const char *suffix) const
{
    // For example, Kind::Vendor with "Email" gives "vendorEmail"; any other kind gives
    // "manufacturerEmail".
    return (m_kind == Kind::Vendor ? QStringLiteral("vendor") : QStringLiteral("manufacturer")) + QLatin1String(suffix);
}

ManagedObject *ContactLinks::entryNamed(const QString &name, bool create) const
{
    // A name of only whitespace gives none, but any other name is looked up and stored untrimmed.
    if (name.trimmed().isEmpty())
        return nullptr;
    const QString entity = m_kind == Kind::Vendor ? QStringLiteral("Vendor") : QStringLiteral("Manufacturer");
    // The fetch limit is 1, so when several entries share a name, the first one returned is used.
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { key("Name"), name }), {}, 1 });
    if (!found.isEmpty() || !create)
        return found.isEmpty() ? nullptr : found.first();
    // Made only when nothing matched and create is set. It is saved at once, so later fetches find
    // it.
    ManagedObject *made = m_context->insertNewObject(entity);
    made->setValue(key("Name"), name);
    SaveFailureConvention::commitChanges(*m_context, made);
    return made;
}

QString ContactLinks::email(const ManagedObject *entry) const
{
    return entry ? entry->valueForKey(key("Email")).toString() : QString();
}

QString ContactLinks::website(const ManagedObject *entry) const
{
    return entry ? entry->valueForKey(key("Website")).toString() : QString();
}

bool ContactLinks::setEmail(ManagedObject *entry, const QString &email) const
{
    if (!entry || !entry->setValue(key("Email"), email.trimmed()))
        return false;
    return SaveFailureConvention::commitChanges(*m_context, entry);
}

bool ContactLinks::setWebsite(ManagedObject *entry, const QString &website) const
{
    // The completed string is stored, not the typed one. If setValue fails, nothing is saved and
    // false is returned.
    if (!entry || !entry->setValue(key("Website"), URLChecker::validateURLString(website)))
        return false;
    return SaveFailureConvention::commitChanges(*m_context, entry);
}

QUrl ContactLinks::mailtoURL(const ManagedObject *entry) const
{
    const QString address = email(entry);
    return address.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:%1").arg(address));
}

QUrl ContactLinks::websiteURL(const ManagedObject *entry) const
{
    // Completed again when read, so a website stored in any other form still gives a full URL.
    const QString address = URLChecker::validateURLString(website(entry));
    return address.isEmpty() ? QUrl() : QUrl(address);
}
