/*
 * Turns command-line text into the value an attribute of each type stores, writes fields for
 * tab-separated listings and reads a listing's format choice. cliAttributeValue reads the text by
 * the attribute's type and, on a bad value, returns none with one sentence in `error`.
 */
#include "CliAttributeValue.h"

#include "core/RecordNotes.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

std::optional<QVariant> cliAttributeValue(const AttributeDescription &attribute, const QString &text, QString *error)
{
    using Type = AttributeDescription::Type;
    // The test comes before trimming, so only truly empty text clears; "  " is read by type
    // instead, and for Integer it trims to "" and fails.
    if (text.isEmpty())
        return QVariant();
    const QString t = text.trimmed();
    bool ok = false;
    switch (attribute.type) {
    case Type::Text:
        // Text keeps the untrimmed text, spaces included; the other types read the trimmed `t`.
        return QVariant(text);
    case Type::Integer: {
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        *error = QStringLiteral("%1 takes a whole number, not \"%2\"").arg(attribute.name, text);
        return std::nullopt;
    }
    case Type::Number: {
        // The C locale makes "12.5" read the same for every user, so "12,5" fails; isfinite keeps
        // out infinite and not-a-number results.
        const double d = QLocale::c().toDouble(t, &ok);
        if (ok && std::isfinite(d))
            return QVariant(d);
        *error = QStringLiteral("%1 takes a number such as 12.5, not \"%2\"").arg(attribute.name, text);
        return std::nullopt;
    }
    case Type::Boolean:
        // Case is ignored, so "TRUE" and "False" pass, but "1" and "yes" do not.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        *error = QStringLiteral("%1 takes true or false, not \"%2\"").arg(attribute.name, text);
        return std::nullopt;
    case Type::Date: {
        // ISO 8601; without a time zone the time is local, as the user reads it.
        QDateTime date = QDateTime::fromString(t, Qt::ISODateWithMs);
        // A date alone such as 2024-01-15 (10 characters) that fails as a date and time becomes
        // the start of that local day.
        if (!date.isValid() && t.size() == 10)
            date = QDate::fromString(t, Qt::ISODate).startOfDay();
        if (date.isValid())
            return QVariant(date.toUTC());
        *error = QStringLiteral("%1 takes a date in ISO 8601 such as 2024-01-15 or 2024-01-15T10:30:00, not \"%2\"")
                     .arg(attribute.name, text);
        return std::nullopt;
    }
    case Type::Bytes:
        // Notes take the untrimmed text.
        return QVariant(RecordNotes::fromPlainText(text));
    }
    return std::nullopt;
}

QString cliTsvCell(QString text)
{
    // One object per line, one field per tab: those characters are written escaped.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

std::optional<bool> cliJsonFormat(const QStringList &args)
{
    // Only these exact lists match; "--format TSV" or extra words give none.
    if (args.isEmpty() || args == QStringList { QStringLiteral("--format"), QStringLiteral("tsv") })
        return false;
    if (args == QStringList { QStringLiteral("--format"), QStringLiteral("json") })
        return true;
    return std::nullopt;
}
