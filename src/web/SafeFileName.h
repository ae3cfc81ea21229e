#pragma once

#include <QString>

// Names for files that pages hand us: a page title becomes an archive's name
// and a server's name a download's. Neither may leave the folder it is meant
// for, hide itself or replace a file already there.
namespace SafeFileName {

// The title with path separators and control characters replaced by "-",
// leading dots and blanks dropped, at most 120 characters; "Untitled" when
// nothing is left.
QString forPageTitle(const QString &title);

// The last component of the name (after any "/" or "\"), with control
// characters replaced, no leading dot, and no ".." left anywhere; "download"
// when nothing is left.
QString forDownload(const QString &name);

// A path in `folder` for `name` that names no existing file: the name itself,
// else "stem 2.ext", "stem 3.ext" ...
QString unusedPathIn(const QString &folder, const QString &name);

} // namespace SafeFileName
