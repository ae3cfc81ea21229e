// Record thumbnails from a camera-sized photo:
//   BENCH thumbnail_read_scaled_ms <ms> ms   a 6000 x 4000 JPEG read fitted within 512 x 512
//                                             (decoded at the size kept)
//   BENCH thumbnail_read_full_ms <ms> ms     the same photo decoded whole, then scaled down
//   BENCH thumbnail_100_records_ms <ms> ms   one picture stored as the thumbnail of 100
//                                             selected records, the save included
// Each read is the mean of five turns. --records N changes the count.

#include "base/ImageFileLoader.h"
#include "core/Record.h"
#include "records/RecordThumbnailController.h"
#include "records/WorkingPicture.h"
#include "store/ManagedObjectContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Smooth colour with grain: about as costly to decode as a photo.
QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x * 255 / size.width() + grain) & 0xff, (y * 255 / size.height() + grain) & 0xff,
                           (128 + grain) & 0xff);
        }
    }
    return image;
}

template<typename F> double meanMs(int turns, F f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < turns; ++i)
        f();
    return double(timer.nsecsElapsed()) / 1e6 / turns;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--records"));
    const int recordCount = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 100;

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    if (!photoLike({ 6000, 4000 }).save(photo, "JPEG", 90)) {
        std::fprintf(stderr, "cannot write the photo\n");
        return 1;
    }
    ImageFileLoader::Options fitted;
    fitted.fitWithin = QSize(512, 512);
    const double scaled = meanMs(5, [&] { ImageFileLoader::load(photo, fitted); });
    const double full = meanMs(5, [&] {
        QImageReader reader(photo);
        reader.read().scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    std::printf("BENCH thumbnail_read_scaled_ms %.1f ms\n", scaled);
    std::printf("BENCH thumbnail_read_full_ms %.1f ms\n", full);

    Record::registerClass();
    const QString package = dir.filePath(QStringLiteral("Bench.stashlyd"));
    QDir().mkpath(package);
    QString error;
    auto context = ManagedObjectContext::open(QDir(package).filePath(QStringLiteral("sqldata")),
                                              ManagedObjectContext::OpenMode::CreateIfMissing, &error);
    if (!context) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    QList<Record *> records;
    for (int i = 0; i < recordCount; ++i) {
        Record *record = Record::from(context->insertNewObject(Record::Entity));
        record->setRecordID(600000000.0 + i);
        records.append(record);
    }
    context->save();
    RecordThumbnailController thumbnails(context.get(), package);
    if (!WorkingPicture::store(ImageFileLoader::load(photo).image, package, &error)) {
        std::fprintf(stderr, "cannot write the working picture: %s\n", qPrintable(error));
        return 1;
    }
    bool ok = true;
    const double store = meanMs(1, [&] { ok = thumbnails.storeThumbnail(records); });
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(thumbnails.problem()));
        return 1;
    }
    std::printf("BENCH thumbnail_%d_records_ms %.1f ms\n", recordCount, store);
    return 0;
}
