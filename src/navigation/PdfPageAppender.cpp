/*
 * Builds PDFs with Qt's PDF writer for images and with qpdf for merging. convertImageToPDF paints
 * a decoded image onto a single page of the image's size. append opens the target and pulls each
 * source's pages into it, parsing PDFs directly and converting anything else through
 * convertImageToPDF first. It writes the whole result to memory and only then replaces the target
 * through QSaveFile. qpdf errors arrive as exceptions, which append turns into a reason string and
 * pageCount into -1.
 */
#include "navigation/PdfPageAppender.h"

#include "navigation/FileController.h"
#include "navigation/TBXFileTypeDeterminator.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <vector>

namespace {

void setWhy(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// A document read quietly: damage is reported through the exception, not on
// standard error.
std::unique_ptr<QPDF> openQuietly()
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    return pdf;
}

} // namespace

QByteArray PdfPageAppender::convertImageToPDF(const QString &imagePath, QString *why)
{
    QImageReader reader(imagePath);
    // Orientation metadata is applied before the size is taken, so a rotated photo gets a page of
    // its shown width and height.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        setWhy(why,
               QStringLiteral("%1 is not a picture that can be read (%2)")
                   .arg(QFileInfo(imagePath).fileName(), reader.errorString()));
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device unit is one point, so an 800×600 image fills an
        // 800×600-point page with no scaling.
        writer.setResolution(72);
        writer.setPageSize(
            QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point, {}, QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Stashly"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            setWhy(why, QStringLiteral("no PDF could be made of %1").arg(QFileInfo(imagePath).fileName()));
            return {};
        }
        painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
        painter.end();
    }
    return bytes;
}

bool PdfPageAppender::append(const QStringList &files, const QString &targetPdf, QString *why)
{
    // The sources must outlive the write: their page contents are copied then.
    std::vector<std::unique_ptr<QPDF>> sources;
    // The converted image bytes are kept alongside the sources, because those sources were opened
    // over these buffers.
    std::vector<std::unique_ptr<QByteArray>> images;
    // current names the file being processed so the catch block can report which document failed.
    // It is reset to the target before writing.
    QString current = targetPdf;
    try {
        std::unique_ptr<QPDF> target = openQuietly();
        target->processFile(QFile::encodeName(targetPdf).constData());
        QPDFPageDocumentHelper pages(*target);
        for (const QString &file : FileController::expandFilePaths(files)) {
            current = file;
            // A pipe or a device would be read until it ends, which may be never.
            if (const QFileInfo info(file); !info.isFile()) {
                setWhy(why,
                       info.exists() ? QStringLiteral("%1 is not a regular file").arg(info.fileName())
                                     : QStringLiteral("%1 does not exist").arg(info.fileName()));
                return false;
            }
            std::unique_ptr<QPDF> source = openQuietly();
            if (TBXFileTypeDeterminator::determineFileTypeAtPath(file) == TBXFileTypeDeterminator::TypePDF) {
                source->processFile(QFile::encodeName(file).constData());
            } else {
                auto bytes = std::make_unique<QByteArray>(convertImageToPDF(file, why));
                if (bytes->isEmpty())
                    return false;
                source->processMemoryFile(QFile::encodeName(file).constData(), bytes->constData(),
                                          size_t(bytes->size()));
                images.push_back(std::move(bytes));
            }
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*source).getAllPages())
                pages.addPage(page, false);
            sources.push_back(std::move(source));
        }
        current = targetPdf;
        QPDFWriter writer(*target);
        // The document is written to memory first, so a failure while writing leaves the target
        // file untouched.
        writer.setOutputMemory();
        writer.write();
        std::unique_ptr<Buffer> written(writer.getBuffer());
        // QSaveFile writes to a temporary file and renames it over the target only on commit. A
        // short write or a failed commit therefore leaves the old PDF in place.
        QSaveFile out(targetPdf);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(reinterpret_cast<const char *>(written->getBuffer()), qint64(written->getSize()))
                != qint64(written->getSize())
            || !out.commit()) {
            setWhy(why, QStringLiteral("%1 could not be written: %2").arg(targetPdf, out.errorString()));
            return false;
        }
    } catch (const std::exception &e) {
        setWhy(why,
               QStringLiteral("%1 could not be read as a PDF document: %2")
                   .arg(QFileInfo(current).fileName(), QString::fromLocal8Bit(e.what())));
        return false;
    }
    return true;
}

int PdfPageAppender::pageCount(const QString &pdfPath)
{
    try {
        std::unique_ptr<QPDF> pdf = openQuietly();
        pdf->processFile(QFile::encodeName(pdfPath).constData());
        return int(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception &) {
        // Any qpdf failure, including a missing or unreadable file, gives -1.
        return -1;
    }
}
