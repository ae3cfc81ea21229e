#pragma once

#include <QString>
#include <QStringList>

// The names of attached files inside a record's folder. A stored name is one
// plain name in that folder: never a path, never "." or "..", never a name
// that another file there already has in any letter case (so the folder
// survives a copy to a file system that ignores case), and short enough for
// every common file system.
class AttachmentNames
{
public:
    struct Split
    {
        QString baseName;
        QString extension;
    };

    // The text after the last "." is the extension; the base name is the rest
    // without that dot. A name without a dot has an empty extension.
    static Split split(const QString &fileName);

    // createSaveAsFilename: "base.ext" when no file of that name (in any case)
    // is in `destination` or among `taken`, else "base-(1).ext", "base-(2).ext" ...
    // A name without extension becomes "base.".
    static QString createSaveAsFilename(const QString &baseName, const QString &extension, const QString &destination,
                                        const QStringList &taken = {});

    // The name a file from outside is stored under before numbering: path
    // separators of any platform and control characters become "_".
    static QString storableName(const QString &fileName);

    // Why `name` cannot name a file inside a record's folder (empty when it can):
    // empty, "." or "..", or holding a path separator (the package's own rule).
    static QString problemWithName(const QString &name);

    // The longest stored name in UTF-8 bytes.
    static constexpr int MaxNameBytes = 255;
};
