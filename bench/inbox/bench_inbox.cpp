// The inbox poll at the size of a neglected inbox:
//   BENCH inbox_poll_<N>_files_ms <ms> ms       one re-read of an inbox of N files (nothing changed)
//   BENCH inbox_poll_cpu_share_percent <p> %    the share of one core the poll takes at four reads a second
//   BENCH inbox_poll_changed_<N>_files_ms <ms> ms  a re-read that finds one file more
// Each is the mean of --turns N reads (200); --files N sets the count (1,000).

#include "navigation/StashInboxMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = option(args, QStringLiteral("--files"), 1000);
    const int turns = std::max(1, option(args, QStringLiteral("--turns"), 200));
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Bench.stashlyd"));
    const QString inbox = StashInboxMonitor::inboxPathOfPackage(package);
    QDir().mkpath(inbox);
    for (int i = 0; i < files; ++i) {
        QFile file(QDir(inbox).filePath(QStringLiteral("scan %1.pdf").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4") != 8) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    StashInboxMonitor monitor(package);
    monitor.updateFolderContents();
    if (monitor.inboxContents().size() != files) {
        std::fprintf(stderr, "listed %d of %d files\n", int(monitor.inboxContents().size()), files);
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < turns; ++i)
        monitor.updateFolderContents();
    const double unchanged = double(timer.nsecsElapsed()) / 1e6 / turns;

    double changed = 0;
    for (int i = 0; i < turns; ++i) {
        const QString extra = QDir(inbox).filePath(QStringLiteral("new %1.pdf").arg(i));
        QFile(extra).open(QIODevice::WriteOnly);
        timer.restart();
        monitor.updateFolderContents();
        changed += double(timer.nsecsElapsed()) / 1e6;
        QFile::remove(extra);
        monitor.updateFolderContents();
    }
    changed /= turns;

    const double perSecond = 1000.0 / StashInboxMonitor::PollIntervalMs;
    std::printf("BENCH inbox_poll_%d_files_ms %.3f ms\n", files, unchanged);
    std::printf("BENCH inbox_poll_cpu_share_percent %.2f %%\n", unchanged * perSecond / 10.0);
    std::printf("BENCH inbox_poll_changed_%d_files_ms %.3f ms\n", files, changed);
    return 0;
}
