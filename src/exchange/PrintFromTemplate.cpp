/*
 * Builds the summary report as HTML and puts it on paper, in a PDF or in an HTML file. reportHtml
 * cuts the header and row blocks out of the template and fills their "%%name%%" placeholders with
 * HTML-escaped record values. The header is filled once, the row block once per record, and the
 * joined body is put where the insertion marker stands in the filled template. print lays any such
 * HTML out with QTextDocument on a paged device, and writePdf uses it through a QPdfWriter.
 * writePdf and writeHtml write through QSaveFile, so a failed write leaves whatever file was at
 * the path before.
 */
#include "PrintFromTemplate.h"

#include "core/Record.h"
#include "store/ManagedObject.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHash>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

// Kept as a free function outside every namespace because Q_INIT_RESOURCE must be used there; it
// registers the "exchange" resource so the ":/exchange/..." path below can be opened.
static void initResources()
{
    Q_INIT_RESOURCE(exchange);
}

namespace {

// Put in place of an empty value, so every cell gets some content.
const QString kSpace = QStringLiteral(" ");

// The text between the end of `begin` and the start of `end`; none without both.
std::optional<QString> block(const QString &text, const QString &begin, const QString &end)
{
    // Only the first `begin` counts, and `end` is looked for after it. For example, with
    // "<A>xyz<B>", begin "<A>" and end "<B>", the result is "xyz".
    const qsizetype from = text.indexOf(begin);
    if (from < 0)
        return std::nullopt;
    const qsizetype start = from + begin.size();
    const qsizetype to = text.indexOf(end, start);
    if (to < 0)
        return std::nullopt;
    return text.mid(start, to - start);
}

// Every "%%name%%" whose name is in `values` replaced, in one pass: what a
// value brings in is never read as a placeholder itself.
QString fill(const QString &text, const QHash<QString, QString> &values)
{
    static const QString mark = QStringLiteral("%%");
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    // Worked example with x → "1": in "5%% off %%x%%" the first pair of marks encloses " off ",
    // which is no key, so "5%% off " is copied and the search restarts at the second mark; that
    // mark then pairs with the last one around "x", and the result is "5%% off 1".
    while (at < text.size()) {
        const qsizetype open = text.indexOf(mark, at);
        // An unpaired or missing mark ends the scan; the rest is copied unchanged after the loop.
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(mark, open + mark.size());
        if (close < 0)
            break;
        const auto found = values.constFind(text.mid(open + mark.size(), close - open - mark.size()));
        if (found == values.constEnd()) {
            // Not ours: keep the first mark and look again from the second.
            out += QStringView(text).mid(at, close - at);
            at = close;
            continue;
        }
        out += QStringView(text).mid(at, open - at);
        out += *found;
        at = close + mark.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

// A value longer than this is cut in the report: a table cell taller than a
// page takes the page layout minutes per thousand characters.
constexpr qsizetype kMaxShownLength = 500;

// The text is cut before it is escaped, so the cut can never split an entity such as "&amp;". The
// ellipsis then shows that text was dropped.
QString escaped(const QString &text)
{
    if (text.size() > kMaxShownLength)
        return text.left(kMaxShownLength).toHtmlEscaped() + QChar(0x2026);
    return text.isEmpty() ? kSpace : text.toHtmlEscaped();
}

QVariant valueOf(const Record &record, const QString &key)
{
    // The qualified call reaches ManagedObject's valueForKey even where Record declares its own. A
    // null value is turned into an invalid one, so callers only test isValid.
    const QVariant v = record.ManagedObject::valueForKey(key);
    return v.isValid() && !v.isNull() ? v : QVariant();
}

QString textOf(const Record &record, const QString &key)
{
    return escaped(valueOf(record, key).toString());
}

QString moneyOf(const Record &record, const QString &key, const QLocale &locale)
{
    const QVariant v = valueOf(record, key);
    // A missing price gives a blank cell rather than a formatted zero.
    return v.isValid() ? escaped(locale.toCurrencyString(v.toDouble())) : kSpace;
}

} // namespace

QString PrintFromTemplate::templateText()
{
    initResources();
    QFile file(QStringLiteral(":/exchange/summaryReportTemplate.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An empty string comes back when the resource cannot be opened. reportHtml then finds no
    // blocks in it and returns none.
    return QString::fromLatin1(file.readAll());
}

std::optional<QString> PrintFromTemplate::reportHtml(const QString &templateText, const QList<ManagedObject *> &records,
                                                     const QLocale &locale, const QDateTime &now)
{
    // Both markers of a block open and close an HTML comment, so the blocks stay in the output but
    // are not drawn.
    const std::optional<QString> header = block(templateText, headerBegin, headerEnd);
    const std::optional<QString> row = block(templateText, rowBegin, rowEnd);
    if (!header || !row)
        return std::nullopt;

    // The totals take every record, whether or not its price cells are blank.
    double purchTotal = 0, replacementTotal = 0;
    for (ManagedObject *object : records) {
        if (const Record *record = Record::from(object)) {
            purchTotal += record->purchasePrice();
            replacementTotal += record->replacementCost();
        }
    }
    // The whole-document placeholders may stand in the header and rows too.
    QHash<QString, QString> document {
        { QStringLiteral("dateToday"), escaped(locale.toString(now, QLocale::ShortFormat)) },
        { QStringLiteral("purchTotal"), escaped(locale.toCurrencyString(purchTotal)) },
        { QStringLiteral("replacementTotal"), escaped(locale.toCurrencyString(replacementTotal)) },
    };

    QString body = fill(*header, document);
    // Only records advance `n`, so the colours alternate among the rows actually printed. n = 0
    // gives oddRowColor to the first row, and n = 1 gives evenRowColor to the second.
    int n = 0;
    for (ManagedObject *object : records) {
        const Record *record = Record::from(object);
        if (!record)
            continue;
        const QVariant qty = valueOf(*record, QStringLiteral("recordQty"));
        const QDateTime purchased = record->purchaseDate();
        QHash<QString, QString> values {
            { QStringLiteral("color"), n++ % 2 == 0 ? oddRowColor : evenRowColor },
            { QStringLiteral("category"), textOf(*record, QStringLiteral("category")) },
            { QStringLiteral("qty"), qty.isValid() ? QString::number(qty.toLongLong()) : kSpace },
            { QStringLiteral("item"), textOf(*record, QStringLiteral("item")) },
            { QStringLiteral("manufacturer"), textOf(*record, QStringLiteral("manufacturer")) },
            { QStringLiteral("model"), textOf(*record, QStringLiteral("model")) },
            { QStringLiteral("purchDate"),
              purchased.isValid() ? escaped(locale.toString(purchased.toLocalTime().date(), QLocale::ShortFormat))
                                  : kSpace },
            { QStringLiteral("purchPrice"), moneyOf(*record, QStringLiteral("purchasePrice"), locale) },
            { QStringLiteral("serialNumber"), textOf(*record, QStringLiteral("serialNumber")) },
            { QStringLiteral("vendorName"), textOf(*record, QStringLiteral("vendorName")) },
            { QStringLiteral("replCost"), moneyOf(*record, QStringLiteral("replacementCost"), locale) },
        };
        // Adds the three document-wide names to each row's values.
        values.insert(document);
        body += fill(*row, values);
    }

    // The template's own placeholders first, then the body, which is filled already.
    QString html = fill(templateText, document);
    // Every copy of the marker gets the body. The body is put in only after the fill, so a record
    // value typed as "%%dateToday%%" stays as typed.
    html.replace(insertionMarker, body);
    return html;
}

QPageLayout PrintFromTemplate::pageLayout(const QPageSize &pageSize)
{
    // On Letter landscape (792 points wide) this leaves 792 − 2 × 75 = 642 points of width for the
    // table.
    return QPageLayout(pageSize, QPageLayout::Landscape, QMarginsF(75, 75, 75, 75), QPageLayout::Point);
}

QPageSize PrintFromTemplate::defaultPageSize(const QLocale &locale)
{
    // Only the US system picks Letter; a locale using UK imperial units still gets A4.
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

void PrintFromTemplate::print(const QString &html, QPagedPaintDevice *device)
{
    QTextDocument document;
    // Laid out in the device's own units, so that fonts and the page width are
    // those of the page, and the width fits the page whatever the table holds.
    document.documentLayout()->setPaintDevice(device);
    // The page layout already provides the margins, so the document adds none of its own.
    document.setDocumentMargin(0);
    document.setHtml(html);
    const QPageLayout layout = device->pageLayout();
    // Converts the printable rectangle to device pixels. At 300 dpi, the 642-point Letter width
    // becomes 642 × 300 / 72 = 2675 pixels, and the document breaks its pages at that size.
    document.setPageSize(layout.paintRectPixels(device->logicalDpiX()).size());
    document.print(device);
}

bool PrintFromTemplate::writePdf(const QString &path, const QString &html, const QLocale &locale, QString *error)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit; without a commit,
    // the temporary file is thrown away when `file` goes out of scope.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        {
            // The inner scope destroys the writer before commit, so nothing reaches the file after
            // it has been committed.
            QPdfWriter writer(&file);
            writer.setTitle(jobTitle);
            writer.setCreator(QStringLiteral("Stashly"));
            // Sets the dots per inch that print converts the page layout with.
            writer.setResolution(300);
            writer.setPageLayout(pageLayout(defaultPageSize(locale)));
            print(html, &writer);
        }
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString());
    return false;
}

bool PrintFromTemplate::writeHtml(const QString &path, const QString &html, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = html.toUtf8();
    // The short-circuit commits only after every byte was written; otherwise `path` is left as it
    // was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString());
    return false;
}
