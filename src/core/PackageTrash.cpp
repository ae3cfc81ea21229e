/*
 * Removes one entry inside a library package while refusing any name or path that could reach
 * outside it. Each piece is checked on its own first, then the walk starts from the package's
 * canonical path and checks every intermediate folder before the last piece is removed. `remove`
 * reports success when the entry is gone or was never there, and gives a reason only when it
 * refuses or removal fails.
 */
#include "core/PackageTrash.h"

#include "core/PackageCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PackageTrash::problemWithPiece(const QString &piece)
{
    if (piece.isEmpty())
        return QStringLiteral("the name is empty");
    if (piece == QLatin1String(".") || piece == QLatin1String(".."))
        return QStringLiteral("\"%1\" names a folder, not a file").arg(piece);
    // A NUL character is refused along with both separators. For example, "../x" fails here
    // because of the '/', even though ".." alone was already caught above.
    if (piece.contains(QLatin1Char('/')) || piece.contains(QLatin1Char('\\')) || piece.contains(QChar(0)))
        return QStringLiteral("\"%1\" holds a path separator; a name in the library is a plain file name").arg(piece);
    return {};
}

bool PackageTrash::remove(const QString &package, const QStringList &pieces, QString *why)
{
    // The reason is written only when the caller passed a place for it; the result is always
    // false.
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (pieces.isEmpty())
        return refuse(QStringLiteral("nothing is named"));
    for (const QString &piece : pieces)
        if (const QString problem = problemWithPiece(piece); !problem.isEmpty())
            return refuse(problem);
    // This is empty when the package does not exist. Every later path is built from this resolved
    // form, not from the text the caller gave.
    const QString root = QFileInfo(package).canonicalFilePath();
    if (root.isEmpty())
        return refuse(QStringLiteral("the library %1 does not exist").arg(package));
    // Every folder on the way is a real folder of the package: its canonical
    // path is exactly the path spelled from the package's own.
    QString expected = root;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        expected += QLatin1Char('/') + pieces.at(i);
        const QFileInfo folder(expected);
        // A dangling link has exists() false but isSymLink() true. It therefore counts as present
        // and is refused below, rather than being taken for an absent folder.
        if (!folder.exists() && !folder.isSymLink())
            return true; // nothing there to remove
        // Since the root is canonical and earlier pieces passed, a differing canonical path means
        // this piece resolves somewhere else. For pieces {"Files","abc","doc.pdf"}, "Files" and
        // "abc" are checked here.
        if (folder.isSymLink() || !folder.isDir() || folder.canonicalFilePath() != expected)
            return refuse(QStringLiteral("%1 is not a folder of the library").arg(expected));
    }
    const QString target = expected + QLatin1Char('/') + pieces.last();
    const QFileInfo info(target);
    // A dangling link as the last piece is still removed as a link.
    if (!info.exists() && !info.isSymLink())
        return true;
    // Links inside a folder lose only themselves; nothing behind them is followed.
    const bool removed = PackageCopy::removeTree(target);
    if (!removed)
        return refuse(QStringLiteral("%1 could not be removed").arg(target));
    return true;
}
