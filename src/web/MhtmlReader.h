#pragma once

#include "web/WebArchive.h"

#include <QByteArray>

#include <optional>

// Reads the single-file form the page engine saves a page in (a
// multipart/related MIME message): the first part is the page, the others
// the pictures, style sheets and frames it was drawn with.
namespace MhtmlReader {

// The archive the message holds; none when it is not such a message or has
// no part.
std::optional<WebArchive> read(const QByteArray &message);

// Decodes a quoted-printable body (soft line breaks removed).
QByteArray decodeQuotedPrintable(const QByteArray &body);

} // namespace MhtmlReader
