// The import of a first-generation library at scale:
//   BENCH import_old_10k_s <s> s             importing an old library of 10,000 records with 2,000
//                                             attached files (1,000 of them photos that get thumbnails)
//                                             into a new library: copy, conversion, tidying, save
//   BENCH import_old_peak_rss_mb <MB> MB     peak resident memory of the process during the import

#include "OldLibraryWriter.h"

#include "core/Library.h"
#include "core/Record.h"
#include "core/TBXFirstRunSetup.h"
#include "exchange/ImportStashly1.h"
#include "store/ManagedObjectContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Main expects exactly this many converted records. Only records below kAttachments get a file,
// one each.
constexpr int kRecords = 10000;
constexpr int kAttachments = 2000;

// Gives the VmHWM line of /proc/self/status, which is in kB, as MB; "VmHWM: 204800 kB" gives
// 200.0. Returns -1 if the file cannot be read or the line is missing.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The 1024×768 pattern is encoded as a JPEG at quality 80, so the import gets a decodable image to
// make thumbnails from. It is made once and written into every photo record.
QByteArray photoBytes()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Object ids come from one counter shared by categories, locations, payment methods, files and
// records: z102, z103 and so on. The category and location names that records use ("Category
// r%20", "Room r%10") match the objects made first.
bool writeOldLibrary(const QString &folder)
{
    using OldLibraryWriter::Object;
    static const char *const increments[] = { "Days", "Weeks", "Months", "Years" };
    QList<Object> objects;
    int next = 102;
    const auto id = [&next] { return QStringLiteral("z%1").arg(next++); };
    for (int c = 0; c < 20; ++c)
        objects << Object { QStringLiteral("CATEGORY"), id() }.attr("categoryname", "string",
                                                                    QStringLiteral("Category %1").arg(c));
    for (int l = 0; l < 10; ++l)
        objects << Object { QStringLiteral("LOCATION"), id() }.attr("locationname", "string",
                                                                    QStringLiteral("Room %1").arg(l));
    for (int p = 0; p < 5; ++p)
        objects << Object { QStringLiteral("PAYMENTMETHOD"), id() }.attr("methodname", "string",
                                                                         p ? QStringLiteral("Card %1").arg(p) : "");
    const QByteArray photo = photoBytes();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
    for (int r = 0; r < kRecords; ++r) {
        const QString recordID = Record::recordIDText(300000000.0 + r);
        // The record's id is set only at the end, after any FILEDATA id it refers to has been
        // taken, so its file object gets the lower id and is listed before it.
        Object record { QStringLiteral("RECORD"), QString() };
        record.attr("recordid", "double", recordID)
            .attr("item", "string", QStringLiteral("Item %1").arg(r % 3000))
            .attr("manufacturer", "string", QStringLiteral("Maker %1").arg(r % 400))
            .attr("model", "string", QStringLiteral("M-%1").arg(r))
            .attr("purchaselocation", "string", QStringLiteral("Shop %1").arg(r % 250))
            .attr("category", "string", QStringLiteral("Category %1").arg(r % 20))
            .attr("location", "string", QStringLiteral("Room %1").arg(r % 10))
            .attr("purchasedate", "date", QString::number(300000000.0 - r * 3600.0, 'f', 20))
            .attr("purchaseprice", "decimal", QString::number(10 + r % 990))
            .attr("warrantylengthnumber", "int16", QString::number(1 + r % 5))
            .attr("warrantylengthincrement", "string", QLatin1String(increments[r % 4]));
        if (r % 3 == 0)
            record.attr("notes", "string", QStringLiteral("Notes of record %1\nsecond line").arg(r));
        // Each record's folder is named by its recordID text. Records without a file still get an
        // empty folder, and failing to make one ends the write.
        const QString folder_ = folder + QStringLiteral("/Repository/") + recordID;
        if (r < kAttachments) {
            // Even records get the photo and odd ones the PDF, so records 0–1999 give 1,000 of
            // each. Only photo records name their file in the photo attribute.
            const bool isPhoto = r % 2 == 0;
            const QString name = isPhoto ? QStringLiteral("photo.jpg") : QStringLiteral("receipt.pdf");
            if (!OldLibraryWriter::writeFile(folder_ + u'/' + name, isPhoto ? photo : pdf))
                return false;
            const QString fileID = id();
            objects << Object { QStringLiteral("FILEDATA"), fileID }.attr("filename", "string", name);
            record.rel("filedata", "FILEDATA", fileID);
            if (isPhoto)
                record.attr("photo", "string", name);
        } else if (!QDir().mkpath(folder_)) {
            return false;
        }
        record.id = id();
        objects << record;
    }
    return OldLibraryWriter::writeLibrary(folder, OldLibraryWriter::storeXml(objects));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The Record class is registered before any library is opened.
    Record::registerClass();
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Old"));
    if (!writeOldLibrary(old)) {
        std::fprintf(stderr, "the old library could not be written\n");
        return 1;
    }
    const QString package = dir.filePath(QStringLiteral("Import.stashlyd"));
    QString error;
    std::unique_ptr<Library> library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
    if (!library) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(package), qPrintable(error));
        return 1;
    }
    TBXFirstRunSetup(&library->context()).setUpDefaults();

    // The peak from here on: the import's, not the writing of the old library.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets the process's peak resident size. If it cannot be opened,
    // the reported peak also covers writing the old library.
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    QElapsedTimer timer;
    timer.start();
    // The timing includes building the importer as well as importing the folder.
    ImportStashly1 importer(&library->context(), package);
    const ImportStashly1::Outcome outcome = importer.importFolder(old);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // A run only counts as a success if the import succeeded and converted exactly kRecords
    // records.
    if (!outcome.succeeded || outcome.converted.value(Record::Entity) != kRecords) {
        std::fprintf(stderr, "import failed: %s (%d records)\n", qPrintable(outcome.failure),
                     outcome.converted.value(Record::Entity));
        return 1;
    }
    std::printf("BENCH import_old_10k_s %.2f s\n", seconds);
    // The peak is read after the import, so it covers all of it.
    std::printf("BENCH import_old_peak_rss_mb %.1f MB\n", peakRssMb());
    return 0;
}
