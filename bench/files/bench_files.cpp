// Attaching files at the scale of a scanned paper trail:
//   BENCH cp_1000_files_s <s> s            plain cp of the same files, one cp per record folder
//   BENCH attach_1000_files_s <s> s        the same 1,000 files of 1 MB attached to 100 records
//                                           (10 each) through FileController, one save per record
//   BENCH attach_vs_cp_ratio <x> x         the two above, divided
//   BENCH delete_quit_100_records_s <s> s  those 100 records deleted through the
//                                           DestructionController (one step, one save)
//                                           and their folders and thumbnails removed
//                                           by the quit path, until synced
//   BENCH rm_cp_folders_s <s> s            the baseline: rm -r of the two cp turns' folders
//                                           (as many files and bytes), until synced
// Both run in the same temporary folder in the same run, the source files in
// the page cache for both; each is timed from a synced disk until its data is
// synced (the system's sync), so neither pays for the other's writing.
// Each is the mean of two turns. --files N and --records N change the
// counts; --mb N the size of a file.

#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Library.h"
#include "core/Record.h"
#include "core/TBXFirstRunSetup.h"
#include "navigation/FileController.h"
#include "records/DestructionController.h"
#include "records/RecordController.h"
#include "store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

bool makeFiles(const QString &folder, int count, int megabytes, QStringList *paths)
{
    QDir().mkpath(folder);
    QByteArray block(megabytes * 1024 * 1024, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(block.data());
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        random.fillRange(words, block.size() / 4);
        const QString path = QDir(folder).filePath(QStringLiteral("scan %1.pdf").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            return false;
        paths->append(path);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int fileCount = option(args, QStringLiteral("--files"), 1000);
    const int recordCount = option(args, QStringLiteral("--records"), 100);
    const int megabytes = option(args, QStringLiteral("--mb"), 1);
    const int perRecord = (fileCount + recordCount - 1) / recordCount;

    QTemporaryDir dir;
    QStringList sources;
    if (!makeFiles(dir.filePath(QStringLiteral("sources")), fileCount, megabytes, &sources)) {
        std::fprintf(stderr, "cannot write the source files\n");
        return 1;
    }

    // Each side starts with nothing left to write back and ends when its data
    // is on the disk: the attach saves (and so syncs) after every file, and
    // the cp alone would otherwise be timed against the page cache.
    const auto syncAll = [] { QProcess::execute(QStringLiteral("sync"), {}); };
    syncAll();
    // The baseline: the same files into as many folders with the system's cp.
    const auto runCp = [&](int pass) -> double {
        syncAll();
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < recordCount; ++r) {
            const QString target = dir.filePath(QStringLiteral("cp%1/%2").arg(pass).arg(r));
            QDir().mkpath(target);
            const QStringList batch = sources.mid(r * perRecord, perRecord);
            if (batch.isEmpty())
                break;
            if (QProcess::execute(QStringLiteral("cp"), batch + QStringList { target }) != 0) {
                std::fprintf(stderr, "cp failed\n");
                return -1;
            }
        }
        syncAll();
        const double cpSeconds = double(timer.nsecsElapsed()) / 1e9;
        return cpSeconds;
    };

    const QString package = dir.filePath(QStringLiteral("Files.stashlyd"));
    QString error;
    std::unique_ptr<Library> library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
    if (!library) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(package), qPrintable(error));
        return 1;
    }
    ManagedObjectContext *context = &library->context();
    TBXFirstRunSetup(context).setUpDefaults();
    RecordController records(context, package);
    QList<Record *> made;
    for (int r = 0; r < recordCount; ++r)
        if (Record *record = records.addNewRecord({ { QStringLiteral("source"), RecordController::SourceUIClick } }))
            made.append(record);
    if (made.size() != recordCount) {
        std::fprintf(stderr, "the records could not be made\n");
        return 1;
    }

    FileController files(context);
    const auto runAttach = [&]() -> double {
        syncAll();
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < recordCount; ++r) {
            const QStringList batch = sources.mid(r * perRecord, perRecord);
            const FileController::AttachResult result
                = files.attachFiles({ { QStringLiteral("filePathArray"), batch },
                                      { QStringLiteral("source"), FileController::SourceExternal } },
                                    { made.at(r) });
            if (!result.ok) {
                std::fprintf(stderr, "attaching failed: %s\n", qPrintable(result.problems.join(QLatin1Char('\n'))));
                return -1;
            }
        }
        syncAll();
        return double(timer.nsecsElapsed()) / 1e9;
    };

    // In the order cp, attach, attach, cp: whichever runs later pays for the
    // disk's state after the earlier one, so each side gets one early and one
    // late turn, and the mean of the two is reported.
    const double times[4] = { runCp(0), runAttach(), runAttach(), runCp(1) };
    for (double t : times)
        if (t < 0)
            return 1;
    std::printf("# turns: cp %.2f, attach %.2f, attach %.2f, cp %.2f\n", times[0], times[1], times[2], times[3]);
    const double cpSeconds = (times[0] + times[3]) / 2;
    const double attachSeconds = (times[1] + times[2]) / 2;
    std::printf("BENCH cp_1000_files_s %.2f s\n", cpSeconds);
    std::printf("BENCH attach_1000_files_s %.2f s\n", attachSeconds);
    std::printf("BENCH attach_vs_cp_ratio %.2f x\n", cpSeconds > 0 ? attachSeconds / cpSeconds : 0.0);

    syncAll();
    QElapsedTimer rmTimer;
    rmTimer.start();
    if (QProcess::execute(
            QStringLiteral("rm"),
            { QStringLiteral("-r"), dir.filePath(QStringLiteral("cp0")), dir.filePath(QStringLiteral("cp1")) })
        != 0) {
        std::fprintf(stderr, "rm failed\n");
        return 1;
    }
    syncAll();
    const double rmSeconds = double(rmTimer.nsecsElapsed()) / 1e9;

    // Deleting them all: the store change at once, the files at quit.
    DestructionController destruction(context);
    QList<ManagedObject *> doomed(made.begin(), made.end());
    const QString firstFolder = FileController::recordFolder(made.first());
    syncAll();
    QElapsedTimer timer;
    timer.start();
    destruction.getSelectedRecords(doomed);
    destruction.deleteMenuItem();
    const double storeSeconds = double(timer.nsecsElapsed()) / 1e9;
    EventBus::instance().post(Events::TBXApplicationIsQuitting);
    const double removedSeconds = double(timer.nsecsElapsed()) / 1e9;
    syncAll();
    const double deleteSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (QFileInfo::exists(firstFolder) || context->hasChanges()) {
        std::fprintf(stderr, "the records were not deleted\n");
        return 1;
    }
    std::printf("# delete: store %.2f, files removed %.2f, synced %.2f\n", storeSeconds, removedSeconds, deleteSeconds);
    std::printf("BENCH rm_cp_folders_s %.2f s\n", rmSeconds);
    std::printf("BENCH delete_quit_%d_records_s %.2f s\n", recordCount, deleteSeconds);
    return 0;
}
