/*
 * Builds, once and on first use, a map from each three-letter ISO code in Qt's locale data to the
 * symbol most locales with that code write, then answers both lookups from that cached table.
 * Because the table is a QMap, its keys come back sorted. An unknown code gets an empty string.
 */
#include "core/CurrencyCodes.h"

#include <QHash>
#include <QLocale>
#include <QMap>

namespace {

// Code -> symbol, read once: scanning every locale takes a moment.
const QMap<QString, QString> &symbols()
{
    static const QMap<QString, QString> table = [] {
        // Counts, for each currency code, how many locales write each symbol for it.
        QHash<QString, QHash<QString, int>> votes;
        for (const QLocale &locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
            if (code.size() == 3)
                ++votes[code][locale.currencySymbol(QLocale::CurrencySymbol)];
        }
        QMap<QString, QString> result;
        for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
            QString best;
            // Starts below any real count, so the first symbol seen always wins until a larger
            // count appears.
            int most = -1;
            // For example, if "$" and "US$" each had 3 votes, "$" wins because it is shorter.
            for (auto s = it->cbegin(); s != it->cend(); ++s)
                // Ties go to the shorter, then the smaller text, so the choice is stable.
                if (s.value() > most
                    || (s.value() == most
                        && (s.key().size() < best.size() || (s.key().size() == best.size() && s.key() < best)))) {
                    best = s.key();
                    most = s.value();
                }
            result.insert(it.key(), best);
        }
        return result;
    }();
    return table;
}

} // namespace

QStringList CurrencyCodes::isoCurrencyNames()
{
    return symbols().keys();
}

QString CurrencyCodes::symbolForCode(const QString &code)
{
    return symbols().value(code);
}
