/*
 * Turns a multipart/related MIME message into a WebArchive. The top headers are split off and
 * read, the boundary parameter cuts the body into parts, and each part gets its own headers and
 * body. toResource decodes each body by its transfer encoding, base64 or quoted-printable, and
 * leaves any other encoding as it is. The first part becomes the main resource and the rest the
 * subresources, in order.
 */
#include "web/MhtmlReader.h"

#include <QList>

namespace {

// One MIME part before its body is decoded.
struct Part
{
    QMap<QByteArray, QByteArray> headers; // names in lower case, continuation lines joined
    QByteArray body;
};

// Splits at the first empty line; either line ending is accepted.
std::pair<QByteArray, QByteArray> splitHead(const QByteArray &text)
{
    // Whichever blank line comes first wins: with \n\n at 10 and \r\n\r\n at 40 the head is the
    // first 10 bytes and the body starts at 12. With no blank line the whole text is head and the
    // body is empty.
    qsizetype crlf = text.indexOf("\r\n\r\n");
    qsizetype lf = text.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return { text.left(crlf), text.mid(crlf + 4) };
    if (lf >= 0)
        return { text.left(lf), text.mid(lf + 2) };
    return { text, {} };
}

// Lines starting with a space or tab are folded into the previous header, or dropped before any
// header. Lines with no name before a colon are skipped. A repeated name keeps its last value,
// since QMap::insert replaces.
QMap<QByteArray, QByteArray> parseHeaders(const QByteArray &head)
{
    QMap<QByteArray, QByteArray> headers;
    QByteArray last;
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
            if (!last.isEmpty())
                headers[last] += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        last = line.left(colon).trimmed().toLower();
        headers.insert(last, line.mid(colon + 1).trimmed());
    }
    return headers;
}

// Only the piece is lower-cased, so the match ignores case only for a lower-case name; the value
// keeps its case and loses one pair of surrounding quotes, e.g. boundary="abc" gives abc.
QByteArray parameter(const QByteArray &value, const QByteArray &name)
{
    for (const QByteArray &piece : value.split(';')) {
        const QByteArray trimmed = piece.trimmed();
        if (trimmed.toLower().startsWith(name + '=')) {
            QByteArray v = trimmed.mid(name.size() + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

WebResource toResource(const Part &part)
{
    const QByteArray type = part.headers.value("content-type");
    const QByteArray encoding = part.headers.value("content-transfer-encoding").toLower();
    QByteArray data = part.body;
    if (encoding == "base64")
        data = QByteArray::fromBase64(data);
    else if (encoding == "quoted-printable")
        data = MhtmlReader::decodeQuotedPrintable(data);
    WebResource resource;
    resource.data = data;
    // The MIME type is the text before any ';', lower-cased: Text/HTML; charset=utf-8 gives
    // text/html.
    resource.mimeType = QString::fromLatin1(type.split(';').first().trimmed().toLower());
    resource.textEncodingName = QString::fromLatin1(parameter(type, "charset"));
    // Text with no charset is taken as UTF-8; other types keep an empty encoding name.
    if (resource.textEncodingName.isEmpty() && resource.mimeType.startsWith(QLatin1String("text/")))
        resource.textEncodingName = QStringLiteral("UTF-8");
    // A missing content-location gives an empty URL.
    resource.url = QUrl(QString::fromUtf8(part.headers.value("content-location")));
    return resource;
}

} // namespace

namespace MhtmlReader {

// An '=' before a line break, of either ending, is a soft break and vanishes; an '=' with two hex
// digits becomes that byte, e.g. =3D gives '='; any other '=' is copied as it is.
QByteArray decodeQuotedPrintable(const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < body.size() && body.at(i + 1) == '\n') {
            i += 1;
            continue;
        }
        if (i + 2 < body.size() && body.at(i + 1) == '\r' && body.at(i + 2) == '\n') {
            i += 2;
            continue;
        }
        bool ok = false;
        const int value = i + 2 < body.size() ? body.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            out += char(value);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<WebArchive> read(const QByteArray &message)
{
    const auto [head, body] = splitHead(message);
    const QMap<QByteArray, QByteArray> headers = parseHeaders(head);
    const QByteArray type = headers.value("content-type");
    // The type is compared without case; anything but multipart/related gives no archive.
    if (!type.toLower().startsWith("multipart/related"))
        return std::nullopt;
    const QByteArray boundary = parameter(type, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // A delimiter followed by -- closes the message, and anything after it is ignored.
        if (body.mid(start, 2) == "--")
            break; // the closing delimiter
        const qsizetype next = body.indexOf(delimiter, start);
        // With no further delimiter, the last part runs to the end of the body.
        QByteArray chunk = body.mid(start, next < 0 ? -1 : next - start);
        // The line break after the delimiter, and the one before the next, belong to neither part.
        if (chunk.startsWith("\r\n"))
            chunk.remove(0, 2);
        else if (chunk.startsWith('\n'))
            chunk.remove(0, 1);
        if (chunk.endsWith("\r\n"))
            chunk.chop(2);
        else if (chunk.endsWith('\n'))
            chunk.chop(1);
        const auto [partHead, partBody] = splitHead(chunk);
        parts.append({ parseHeaders(partHead), partBody });
        at = next;
    }
    if (parts.isEmpty())
        return std::nullopt;
    WebArchive archive;
    archive.mainResource = toResource(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i)
        archive.subresources.append(toResource(parts.at(i)));
    return archive;
}

} // namespace MhtmlReader
