#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPageLayout>
#include <QString>

#include <optional>

class ManagedObject;
class QPagedPaintDevice;

// The summary report: the records as one table, filled into an HTML template
// (a header block, a row block repeated per record with alternating colours,
// the totals and the date printed), then laid out on landscape pages.
//
// One renderer serves the print dialog, the PDF export and the command line:
// the rich-text engine draws the HTML on any paged device, synchronously and
// without a window, so the printed page and the PDF are the same layout. The
// shipped template keeps to what that engine draws (HTML 4 tables, bgcolor,
// simple styles).
class PrintFromTemplate
{
public:
    static inline const QString jobTitle = QStringLiteral("Stashly Summary Report");
    static inline const QString headerBegin = QStringLiteral("<!-- headerDivTemplate ### BEGIN");
    static inline const QString headerEnd = QStringLiteral("headerDivTemplate ### END -->");
    static inline const QString rowBegin = QStringLiteral("<!-- dataDivTemplate ### BEGIN");
    static inline const QString rowEnd = QStringLiteral("dataDivTemplate ### END -->");
    static inline const QString insertionMarker = QStringLiteral("<!--###-->");
    // The background of the 1st, 3rd ... and of the 2nd, 4th ... row.
    static inline const QString oddRowColor = QStringLiteral("ffffff");
    static inline const QString evenRowColor = QStringLiteral("9fd1df");

    // The template shipped with the program.
    static QString templateText();

    // The report of `records` (objects that are not records are skipped) in
    // their order. Every record text is HTML-escaped, and each placeholder is
    // replaced in one pass, so a value that looks like markup or like a
    // placeholder is printed as typed. None when the template lacks its header
    // or row block.
    static std::optional<QString> reportHtml(const QString &templateText, const QList<ManagedObject *> &records,
                                             const QLocale &locale, const QDateTime &now);

    // Landscape, margins of 75 points on every side, on `pageSize`.
    static QPageLayout pageLayout(const QPageSize &pageSize);
    // A4, or Letter where the locale measures in US units.
    static QPageSize defaultPageSize(const QLocale &locale);

    // Lays `html` out on the device's pages (width fitted to the page, as many
    // pages down as it takes) and draws it. The device keeps its own page layout.
    static void print(const QString &html, QPagedPaintDevice *device);

    // Writes `html` as a PDF file at `path`, whole or not at all. False, with the
    // reason in `error`, when it cannot be written.
    static bool writePdf(const QString &path, const QString &html, const QLocale &locale, QString *error = nullptr);
    // Writes `html` as a UTF-8 file at `path`, whole or not at all.
    static bool writeHtml(const QString &path, const QString &html, QString *error = nullptr);
};
