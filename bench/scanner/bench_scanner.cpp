// The scanner's pipeline on the shared barcode photos:
//   BENCH scanner_fps <n> frames/s    640 x 480 frames through conversion, decoding and the repeat rule,
//                                     one after the other on one thread (the worker's load), no pause;
//                                     per second of the thread's processor time, and by the wall clock
//   BENCH scan_to_record_ms <ms> ms   from the first camera frame showing a code (frames at 30 per second,
//                                     the accurate rule) to its record made in a library, the lookup and
//                                     the product picture served on 127.0.0.1; median of 5 runs

#include "barcode/scanner/LocalHttpServer.h"

#include "barcode/decoder/BarCodeDecoder.h"
#include "barcode/frames/FrameConverter.h"
#include "barcode/scanner/ImageSequenceSource.h"
#include "barcode/scanner/RepeatRule.h"
#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Settings.h"
#include "core/Library.h"
#include "core/TBXFirstRunSetup.h"
#include "records/RecordController.h"
#include "store/ManagedObjectContext.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Every photo of the shared sets as the camera's 640 x 480 frame.
QList<QImage> frames()
{
    QList<QImage> list;
    QDirIterator it(QStringLiteral(STASHLY_SHARED_DIR "/testdata/barcodes"), { "*.webp", "*.jpg", "*.png" },
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QImage photo = QImageReader(it.next()).read();
        if (photo.isNull())
            continue;
        const cv::Mat frame = FrameConverter::fromImage(photo);
        list << QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_BGR888)
                    .convertToFormat(QImage::Format_RGB32);
    }
    return list;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void scannerFps(const QList<QImage> &list)
{
    RepeatRule rule;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    qint64 count = 0;
    int found = 0;
    while (timer.elapsed() < 10000 || count < qint64(list.size())) {
        const QImage &image = list.at(int(count % list.size()));
        const std::string code = BarCodeDecoder::decode(FrameConverter::fromImage(image));
        found += rule.offer(QString::fromStdString(code)).has_value();
        ++count;
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpuStart;
    // The machine is shared: the thread's own processor time says what one
    // core sustains, the wall clock what it got.
    std::printf("BENCH scanner_fps %.1f frames/s (per processor second of the thread; %.1f by the wall clock; "
                "%lld frames of %lld photos, %d runs complete)\n",
                double(count) / cpu, double(count) / wall, count, qint64(list.size()), found);
}

double scanToRecordMs(const QImage &frame, const QTemporaryDir &dir, int run)
{
    QString error;
    const QString package = dir.filePath(QStringLiteral("Scan%1.stashlyd").arg(run));
    auto library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
    if (!library) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(package), qPrintable(error));
        return -1;
    }
    TBXFirstRunSetup(&library->context()).setUpDefaults();
    RecordController records(&library->context(), package);
    TBXBarcodeScannerController scanner;
    auto *source = new ImageSequenceSource;
    source->setImages({ frame });
    source->setRepeat(30);
    source->setInterval(33);
    scanner.setFrameSource(source);

    QElapsedTimer timer;
    qint64 madeAt = -1;
    QObject::connect(source, &FrameSource::frameArrived, source, [&] {
        if (!timer.isValid())
            timer.start();
    });
    int observer = 0;
    // Observed after the record controller, so the record exists when this runs.
    EventBus::instance().observe(&observer, Events::TBXNewRecordFromBarcode,
                                 [&](const Event &) { madeAt = timer.nsecsElapsed(); });
    QString why;
    source->start({}, &why);
    QElapsedTimer limit;
    limit.start();
    while (madeAt < 0 && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EventBus::instance().remove(&observer);
    return madeAt < 0 ? -1 : double(madeAt) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    Settings::setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    const QList<QImage> list = frames();
    if (list.isEmpty()) {
        std::fprintf(stderr, "no photos under %s\n", STASHLY_SHARED_DIR "/testdata/barcodes");
        return 1;
    }
    scannerFps(list);

    const QString photo = QStringLiteral(STASHLY_SHARED_DIR "/testdata/barcodes/zxing-ean13-1/4.webp");
    const QImage frame = QImageReader(photo).read();
    const QString code = QStringLiteral("5449000039231");
    LocalHttpServer server;
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    frame.scaled(250, 250, Qt::KeepAspectRatio).save(&buffer, "JPEG");
    server.route("/picture.jpg", 200, picture, "image/jpeg");
    QByteArray answer = LocalHttpServer::recorded("upcitemdb_found.json");
    answer.replace("http://img1.r10.io/PIC/112231913/0/1/250/112231913.jpg", (server.base() + "/picture.jpg").toUtf8());
    server.route("/prod/trial/lookup?upc=" + code.toUtf8(), 200, answer);
    Settings::setValue(Settings::lookupProviders, QStringLiteral("upcitemdb"));
    Settings::setValue(Settings::lookupBaseURLPrefix + QStringLiteral("upcitemdb"), server.base());

    QList<double> times;
    for (int run = 0; run < 5; ++run) {
        // A fresh cache each run: the lookup goes to the server every time.
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache%1").arg(run)).toUtf8());
        const double ms = scanToRecordMs(frame, dir, run);
        if (ms < 0) {
            std::fprintf(stderr, "run %d made no record\n", run);
            return 1;
        }
        times << ms;
    }
    std::sort(times.begin(), times.end());
    std::printf("BENCH scan_to_record_ms %.0f ms (runs %.0f to %.0f ms; 3 frames at 30/s take 67 ms of it)\n",
                times.at(2), times.first(), times.last());
    return 0;
}
