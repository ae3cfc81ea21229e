#pragma once

#include <QList>
#include <QString>

// The Lookup pane's state: which lookup services are asked, in which order,
// and the catalogue account. Read from and written to the settings.
class LookupPreferences
{
public:
    struct Service
    {
        QString name;
        bool enabled = true;
    };

    // The settings as they are: the enabled services in their order, then the
    // ones left out.
    static LookupPreferences load();
    static QString title(const QString &name);

    QList<Service> services;
    QString accessKey;
    QString secretKey;
    QString associateTag;
    QString locale;

    // Moves the service at `index` one place up (-1) or down (+1).
    void move(int index, int step);
    // The lookupProviders text of the enabled services in order.
    QString providersText() const;
    // Writes every value; false when the settings file could not be written.
    bool save() const;
};
