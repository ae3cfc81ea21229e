#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Longer PDF documents from images and PDF files: an image becomes a one-page
// PDF of its own size, and the pages of further files are appended at the end
// of a PDF. The target is replaced only by a complete, written document, so a
// file that cannot be read or appended leaves it as it was.
class PdfPageAppender
{
public:
    // convertImageToPDF: one page the size of the image (a pixel is a point),
    // the image drawn at full size. Empty, with the reason, when the image
    // cannot be read.
    static QByteArray convertImageToPDF(const QString &imagePath, QString *why = nullptr);

    // append:to: every file of `files` (folders expanded) in order: a PDF
    // with all its pages, anything else as an image on one page.
    static bool append(const QStringList &files, const QString &targetPdf, QString *why = nullptr);

    // The number of pages of a PDF file; -1 when it cannot be read.
    static int pageCount(const QString &pdfPath);
};
