// Copying a library to a new folder, as moving it does:
//   BENCH relocate_copy_s <s> s      PackageCopy of a library with 200 record folders of 5 files
//                                    of 200 KB, 200 thumbnails and 2,000 stored objects
//   BENCH cp_copy_s <s> s            cp -a of the same store and folders
//   BENCH relocate_vs_cp_ratio <x> x the two above, divided
// Each is timed from a synced disk until its data is synced, the source in the
// page cache for both; each is the mean of two turns. --records N, --files N
// and --kb N change the counts and the size of a file.

#include "core/Library.h"
#include "core/PackageCopy.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

bool writeRandom(const QString &path, QByteArray &block, QRandomGenerator &random)
{
    random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(block) == block.size();
}

template<typename Work> double timedFromSyncToSync(Work work)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return -1;
    ::sync();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int records = option(args, QStringLiteral("--records"), 200);
    const int files = option(args, QStringLiteral("--files"), 5);
    const int kilobytes = option(args, QStringLiteral("--kb"), 200);

    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Old.stashlyd"));
    {
        QString error;
        auto library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
        if (!library) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (int i = 0; i < 2000; ++i)
            library->context()
                .insertNewObject(QStringLiteral("Location"))
                ->setValue(QStringLiteral("locationName"), QStringLiteral("Place %1").arg(i));
        if (!library->context().save(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    QRandomGenerator random(42);
    QByteArray block(kilobytes * 1024, Qt::Uninitialized);
    QByteArray thumbnail(20 * 1024, Qt::Uninitialized);
    for (int r = 0; r < records; ++r) {
        const QString name = QString::number(700000000.0 + r, 'f', 6);
        const QString folder = package + QStringLiteral("/Files/") + name;
        QDir().mkpath(folder);
        for (int f = 0; f < files; ++f)
            if (!writeRandom(QDir(folder).filePath(QStringLiteral("scan %1.pdf").arg(f)), block, random))
                return 1;
        if (!writeRandom(package + QStringLiteral("/Thumbnails/") + name, thumbnail, random))
            return 1;
    }

    double ours = 0, plain = 0;
    for (int turn = 0; turn < 2; ++turn) {
        const QString target = dir.filePath(QStringLiteral("copy%1/Stashly Library.stashlyd").arg(turn));
        const double t1 = timedFromSyncToSync([&] { return PackageCopy(package, target).run().ok; });
        const QString plainTarget = dir.filePath(QStringLiteral("plain%1").arg(turn));
        QDir().mkpath(plainTarget);
        const double t2 = timedFromSyncToSync([&] {
            QStringList cpArgs { QStringLiteral("-a") };
            for (const char *entry : { "sqldata", "Files", "Thumbnails", "StashInbox" })
                cpArgs << QDir(package).filePath(QLatin1String(entry));
            cpArgs << plainTarget;
            return QProcess::execute(QStringLiteral("cp"), cpArgs) == 0;
        });
        if (t1 < 0 || t2 < 0) {
            std::fprintf(stderr, "a copy failed\n");
            return 1;
        }
        ours += t1 / 2;
        plain += t2 / 2;
        PackageCopy::removeTree(QFileInfo(target).absolutePath());
        PackageCopy::removeTree(plainTarget);
    }
    std::printf("BENCH relocate_copy_s %.3f s\n", ours);
    std::printf("BENCH cp_copy_s %.3f s\n", plain);
    std::printf("BENCH relocate_vs_cp_ratio %.2f x\n", ours / plain);
    return 0;
}
