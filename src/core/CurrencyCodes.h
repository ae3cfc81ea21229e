#pragma once

#include <QString>
#include <QStringList>

// ISO 4217 currency codes and their symbols, from Qt's locale data.
class CurrencyCodes
{
public:
    // Every code some locale uses, sorted: the codes offered when a
    // currency's code is typed.
    static QStringList isoCurrencyNames();
    // The symbol the locales of that code write (the one most of them use,
    // "$" rather than "US$"); empty for a code no locale uses.
    static QString symbolForCode(const QString &code);
};
