#pragma once

#include <QString>
#include <QUrl>

class ManagedObject;
class ManagedObjectContext;

// The e-mail address and website of a vendor or manufacturer: looked up by
// name, stored (a website completed the way a typed address is), and turned
// into the links the record form opens.
class ContactLinks
{
public:
    enum class Kind { Vendor, Manufacturer };

    ContactLinks(ManagedObjectContext *context, Kind kind);

    // The entry of that name; with `create`, made (and saved) when missing.
    // None for an empty name.
    ManagedObject *entryNamed(const QString &name, bool create = false) const;

    QString email(const ManagedObject *entry) const;
    QString website(const ManagedObject *entry) const;
    // Saved; the website as URLChecker completes it ("acme" -> "http://acme.com").
    bool setEmail(ManagedObject *entry, const QString &email) const;
    bool setWebsite(ManagedObject *entry, const QString &website) const;

    // "mailto:<address>"; empty without an entry or an address.
    QUrl mailtoURL(const ManagedObject *entry) const;
    // The completed website; empty without one.
    QUrl websiteURL(const ManagedObject *entry) const;

private:
    QString key(const char *suffix) const;

    ManagedObjectContext *m_context;
    Kind m_kind;
};
