/*
 * Loads, reorders and saves the lookup pane's choices. It turns the comma-separated
 * lookupProviders setting into a list of every known service with an enabled flag, and back again.
 * load puts the enabled services first, in setting order, and then every other known name,
 * disabled, so each known service appears exactly once. Unknown or repeated names in the setting
 * are dropped. providersText and save write only the enabled names, in list order.
 */
#include "barcode/scanner/LookupPreferences.h"

#include "barcode/scanner/LookupCascade.h"
#include "base/Settings.h"

LookupPreferences LookupPreferences::load()
{
    LookupPreferences p;
    QStringList enabled;
    for (const QString &name : Settings::text(Settings::lookupProviders).split(QLatin1Char(','))) {
        const QString n = name.trimmed().toLower();
        // Example: the setting " openlibrary,foo,OpenLibrary" gives enabled [openlibrary]; the
        // other three known names follow, disabled, in providerNames order.
        if (LookupCascade::providerNames().contains(n) && !enabled.contains(n))
            enabled << n;
    }
    for (const QString &name : enabled)
        p.services.append({ name, true });
    for (const QString &name : LookupCascade::providerNames())
        if (!enabled.contains(name))
            p.services.append({ name, false });
    p.accessKey = Settings::text(Settings::catalogueAccessKey);
    p.secretKey = Settings::text(Settings::catalogueSecretKey);
    p.associateTag = Settings::text(Settings::catalogueAssociateTag);
    p.locale = Settings::text(Settings::catalogueLocale);
    return p;
}

QString LookupPreferences::title(const QString &name)
{
    if (name == QLatin1String("catalogue"))
        return QStringLiteral("Amazon product catalogue (needs an account)");
    if (name == QLatin1String("upcitemdb"))
        return QStringLiteral("UPCitemdb (100 lookups a day)");
    if (name == QLatin1String("openfoodfacts"))
        return QStringLiteral("Open Food Facts and Open Products Facts");
    if (name == QLatin1String("openlibrary"))
        return QStringLiteral("Open Library (books)");
    return name;
}

void LookupPreferences::move(int index, int step)
{
    const int target = index + step;
    // A move past either end is ignored, so moving the first entry up changes nothing.
    if (index < 0 || index >= services.size() || target < 0 || target >= services.size())
        return;
    services.swapItemsAt(index, target);
}

QString LookupPreferences::providersText() const
{
    QStringList names;
    for (const Service &s : services)
        if (s.enabled)
            names << s.name;
    return names.join(QLatin1Char(','));
}

bool LookupPreferences::save() const
{
    bool ok = Settings::setValue(Settings::lookupProviders, providersText());
    // Every write is attempted even after one fails; ok ends false if any of them failed.
    ok = Settings::setValue(Settings::catalogueAccessKey, accessKey.trimmed()) && ok;
    ok = Settings::setValue(Settings::catalogueSecretKey, secretKey.trimmed()) && ok;
    ok = Settings::setValue(Settings::catalogueAssociateTag, associateTag.trimmed()) && ok;
    // Stored trimmed and upper-cased, the same form the cascade builds from the setting.
    ok = Settings::setValue(Settings::catalogueLocale, locale.trimmed().toUpper()) && ok;
    return ok;
}
