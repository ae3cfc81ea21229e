/*
 * Turns text a user typed into a complete address. schemeOf decides the path first: a scheme other
 * than http or https is handed back unchanged if it is in the short harmless list and refused
 * otherwise. Text with no scheme, or a web scheme, is split at "/" and put back together with a
 * scheme, a host that has a dot, and the remaining path pieces. validateWebURLString uses the same
 * completion but lets only web or scheme-less text through, and it can put a sentence for the user
 * about any refusal into `problem`.
 */
#include "core/URLChecker.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The scheme the text starts with, in lower case; empty when it has none. A
// name followed by ":" and digits is a host with its port ("localhost:8080").
QString schemeOf(const QString &text)
{
    // A letter, then letters, digits, "+", "." or "-", then ":". The lookahead rejects a colon
    // followed only by digits up to "/" or the end, so "localhost:8080/x" has no scheme while
    // "mailto:a@b" gives "mailto". "host:80abc" fails the lookahead's test and counts as the
    // scheme "host".
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d+(/|$))"));
    const QRegularExpressionMatch match = scheme.match(text);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool isHarmlessOtherScheme(const QString &scheme)
{
    static const QStringList harmless = { QStringLiteral("ftp"),    QStringLiteral("ftps"), QStringLiteral("sftp"),
                                          QStringLiteral("mailto"), QStringLiteral("tel"),  QStringLiteral("about") };
    return harmless.contains(scheme);
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString URLChecker::validateURLString(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString scheme = schemeOf(trimmed);
    if (!scheme.isEmpty() && !isWebScheme(scheme))
        return isHarmlessOtherScheme(scheme) ? trimmed : QString();
    const QStringList pieces = trimmed.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    const QString first = pieces.constFirst().toLower();
    const bool web = first == QLatin1String("http:") || first == QLatin1String("https:");
    QString result;
    qsizetype hostIndex = 0;
    if (web) {
        if (pieces.size() < 2)
            return QString();
        result = first + QLatin1String("//");
        hostIndex = 1;
    } else {
        result = QStringLiteral("http://");
    }
    // ".com" goes after the name, before any port.
    const QString &host = pieces.at(hostIndex);
    const qsizetype colon = host.indexOf(u':');
    const QString name = colon < 0 ? host : host.left(colon);
    result += name;
    if (!name.contains(u'.'))
        result += QLatin1String(".com");
    if (colon >= 0)
        result += host.mid(colon);
    for (qsizetype i = hostIndex + 1; i < pieces.size(); ++i)
        result += u'/' + pieces.at(i);
    return result;
}

QString URLChecker::validateWebURLString(const QString &text, QString *problem)
{
    const QString trimmed = text.trimmed();
    const QString scheme = schemeOf(trimmed);
    QString address;
    // Any other scheme leaves `address` empty, which leads to the "not a web address" sentence
    // below.
    if (scheme.isEmpty() || isWebScheme(scheme))
        address = validateURLString(trimmed);
    if (problem) {
        if (!address.isEmpty())
            problem->clear();
        else if (trimmed.isEmpty())
            *problem = QCoreApplication::translate("URLChecker", "Please type a web address.");
        else
            *problem
                = QCoreApplication::translate("URLChecker",
                                              "\"%1\" is not a web address. Only addresses starting with http:// or "
                                              "https:// can be opened here.")
                      .arg(trimmed.left(80));
    }
    return address;
}
