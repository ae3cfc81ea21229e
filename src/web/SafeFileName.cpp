/*
 * Turns names that come from pages and servers into file names confined to their folder, and finds
 * a free path for them. Titles and download names share two helpers: one replaces control
 * characters and both slash kinds, the other strips leading dots and blanks. They differ in
 * replacement character, length limit and fallback name. unusedPathIn only inspects the file
 * system and reserves nothing.
 */
#include "web/SafeFileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr qsizetype kMaxTitleLength = 120;

QString withoutControls(const QString &text, QChar replacement)
{
    QString out;
    out.reserve(text.size());
    // Qt iterates UTF-16 code units, so a character outside the basic plane passes through as two
    // surrogates, which are not control characters.
    for (const QChar c : text)
        out += (c.category() == QChar::Other_Control || c == u'/' || c == u'\\') ? replacement : c;
    return out;
}

QString withoutLeadingDots(QString name)
{
    // Strips dots and spaces in any mix, so ". .hidden" becomes "hidden".
    while (name.startsWith(u'.') || name.startsWith(u' '))
        name.remove(0, 1);
    return name;
}

} // namespace

namespace SafeFileName {

QString forPageTitle(const QString &title)
{
    // Trimmed before and after the replacement, so a title like "  /etc  " becomes "-etc".
    QString name = withoutLeadingDots(withoutControls(title.trimmed(), u'-').trimmed());
    if (name.size() > kMaxTitleLength) {
        name.truncate(kMaxTitleLength);
        // Never split a character that takes two code units.
        if (name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
        name = name.trimmed();
    }
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

QString forDownload(const QString &name)
{
    QString last = name;
    const qsizetype cut = qMax(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
    if (cut >= 0)
        last = last.mid(cut + 1);
    last = withoutControls(last, u'_').trimmed();
    // Replacing repeatedly collapses any run: "a....b" becomes "a..b", then "a.b".
    while (last.contains(QLatin1String("..")))
        last.replace(QLatin1String(".."), QLatin1String("."));
    last = withoutLeadingDots(last);
    // Long names keep their end, so the extension survives.
    if (last.size() > 200)
        last = last.right(200);
    return last.isEmpty() ? QStringLiteral("download") : last;
}

QString unusedPathIn(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // A dangling symlink reports as not existing, which is why isSymLink is checked too.
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
        return candidate;
    const QFileInfo info(name);
    const QString complete = info.completeSuffix();
    // A compound "tar." suffix is kept whole, so "x.tar.gz" becomes "x 2.tar.gz". For other names
    // only the last suffix counts, so "a.b.pdf" becomes "a.b 2.pdf".
    const QString suffix = complete.startsWith(QLatin1String("tar."), Qt::CaseInsensitive) ? complete : info.suffix();
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    // The loop has no upper bound and ends at the first number that names nothing.
    for (int n = 2;; ++n) {
        candidate = dir.filePath(suffix.isEmpty() ? QStringLiteral("%1 %2").arg(stem).arg(n)
                                                  : QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

} // namespace SafeFileName
