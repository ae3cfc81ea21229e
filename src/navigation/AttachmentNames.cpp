/*
 * Builds and checks the names of attached files. split parts a name at its last dot, and
 * storableName replaces path separators and control characters. createSaveAsFilename numbers a
 * name until, compared case-folded, it matches nothing in the folder or in `taken`, and each try
 * is cut by fitted to 255 UTF-8 bytes.
 */
#include "navigation/AttachmentNames.h"

#include "core/PackageTrash.h"

#include <QDir>
#include <QSet>

namespace {

// Shortens the base name (then the extension) until "base<suffix>.ext" fits.
QString fitted(QString base, QString extension, const QString &suffix)
{
    const auto make = [&] { return base + suffix + QLatin1Char('.') + extension; };
    // A trailing low surrogate means the last character is a surrogate pair, so both halves are
    // removed. The extension shrinks only once the base is empty, and the suffix is never cut, so
    // the number survives.
    while (make().toUtf8().size() > AttachmentNames::MaxNameBytes && !base.isEmpty())
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    while (make().toUtf8().size() > AttachmentNames::MaxNameBytes && !extension.isEmpty())
        extension.chop(extension.size() > 1 && extension.at(extension.size() - 1).isLowSurrogate() ? 2 : 1);
    return make();
}

} // namespace

AttachmentNames::Split AttachmentNames::split(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return { fileName, {} };
    return { fileName.left(dot), fileName.mid(dot + 1) };
}

QString AttachmentNames::createSaveAsFilename(const QString &baseName, const QString &extension,
                                              const QString &destination, const QStringList &taken)
{
    QSet<QString> used;
    const QStringList present
        = QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : present)
        used.insert(name.toCaseFolded());
    for (const QString &name : taken)
        used.insert(name.toCaseFolded());
    QString candidate = fitted(baseName, extension, {});
    // With "a.txt" and "A-(1).txt" present, the loop returns "a-(2).txt"; each try is fitted again
    // because the suffix grows.
    for (int n = 1; used.contains(candidate.toCaseFolded()); ++n)
        candidate = fitted(baseName, extension, QStringLiteral("-(%1)").arg(n));
    return candidate;
}

QString AttachmentNames::storableName(const QString &fileName)
{
    QString name = fileName;
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return name;
}

QString AttachmentNames::problemWithName(const QString &name)
{
    return PackageTrash::problemWithPiece(name);
}
