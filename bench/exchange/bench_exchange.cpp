// Backup and restore of a library with its attachments, beside the ordinary
// ZIP tools on the same package, and the CSV export and import:
//   BENCH backup_s <s> s                 BackupJobs::backup of N records and their files
//   BENCH zip_r_s <s> s                  zip -r of the same package folder
//   BENCH backup_vs_zip_ratio <r> x
//   BENCH backup_peak_rss_mb <mb> MB     peak memory of a process that only backs up
//   BENCH restore_s <s> s                RestoreArchive::expand, checks included
//   BENCH unzip_s <s> s                  unzip of zip -r's archive
//   BENCH restore_vs_unzip_ratio <r> x
//   BENCH csv_export_50k_s <s> s         stashly-cli export-csv of 50,000 records
//   BENCH csv_import_10k_s <s> s         stashly-cli import-csv of 10,000 lines
// Attachments: about 200 KB per record, nine tenths incompressible (photos,
// PDFs) and the rest text; 5,000 records make about 1 GB.
// Run: build/bench/exchange/bench_exchange [--size RECORDS] [--dir FOLDER]
// --size scales everything (records, attachments, CSV lines) from 5,000.
#include "cli/CliCommand.h"
#include "core/Library.h"
#include "exchange/BackupJobs.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void bench(const char *name, double value, const char *unit)
{
    std::printf("BENCH %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

bool makeRecords(const QString &package, int count, qint64 attachmentBytes)
{
    QString error;
    std::unique_ptr<Library> library = Library::open({ package, Library::Access::Change, 0, {} }, &error);
    if (!library) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    ManagedObjectContext &context = library->context();
    QRandomGenerator random(42);
    const qint64 perRecord = count > 0 ? attachmentBytes / count : 0;
    QByteArray noise(int(perRecord), Qt::Uninitialized);
    const QByteArray text
        = QByteArray("Receipt line, total 12.34 EUR, thank you for shopping\n").repeated(int(perRecord / 10 / 55 + 1));
    for (int i = 0; i < count; ++i) {
        ManagedObject *record = context.insertNewObject(QStringLiteral("Record"));
        const double id = 700000000.0 + i;
        const QString name = QString::number(id, 'f', 6);
        record->setValue(QStringLiteral("recordID"), id);
        record->setValue(QStringLiteral("item"), QStringLiteral("Thing %1").arg(i));
        record->setValue(QStringLiteral("manufacturer"), QStringLiteral("Maker %1").arg(i % 97));
        record->setValue(QStringLiteral("purchasePrice"), 10.0 + i % 500);
        record->setValue(QStringLiteral("location"), QStringLiteral("Home"));
        if (perRecord <= 0)
            continue;
        const QString folder = QDir(package).filePath(QStringLiteral("Files/") + name);
        QDir().mkpath(folder);
        // Noise stands in for photos and PDFs: it does not compress.
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QFile photo(folder + QStringLiteral("/photo.jpg"));
        QFile receipt(folder + QStringLiteral("/receipt.txt"));
        QFile thumbnail(QDir(package).filePath(QStringLiteral("Thumbnails/") + name));
        if (!photo.open(QIODevice::WriteOnly) || !receipt.open(QIODevice::WriteOnly)
            || !thumbnail.open(QIODevice::WriteOnly))
            return false;
        photo.write(noise.constData(), perRecord * 9 / 10 - 4096);
        receipt.write(text.left(int(perRecord / 10)));
        thumbnail.write(noise.constData(), 4096);
    }
    if (!context.save(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Runs this program again to do one job alone, so that its peak memory is its own.
double runChild(const QStringList &args, long *peakKb)
{
    QElapsedTimer timer;
    timer.start();
    const int status = QProcess::execute(QCoreApplication::applicationFilePath(), args);
    const double s = seconds(timer);
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return status == 0 ? s : -1;
}

double runTool(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? seconds(timer) : -1;
}

int runCliQuiet(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = runCli(args, o, e);
    e.flush();
    if (status != 0)
        std::fprintf(stderr, "%s", qPrintable(err));
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child")) {
        if (args.at(2) == QLatin1String("backup"))
            return BackupJobs::backup(args.at(3), args.at(4), {}).ok() ? 0 : 1;
        const RestoreArchive::Result r = BackupJobs::restore(args.at(3), args.at(4), {});
        if (!r.ok())
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return r.ok() ? 0 : 1;
    }
    int size = 5000;
    QString base = QDir::tempPath();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--size"))
            size = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--dir"))
            base = args.at(i + 1);
    }
    if (size <= 0)
        return 2;
    QTemporaryDir dir(base + QStringLiteral("/bench-exchange-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const double scale = size / 5000.0;

    // Backup and restore against zip and unzip, on one package.
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString package = QDir(work).filePath(QStringLiteral("Bench.stashlyd"));
    if (!makeRecords(package, size, qint64(scale * 1000.0 * 1024 * 1024)))
        return 1;
    QProcess::execute(QStringLiteral("sync"), {});
    long peakKb = 0;
    const double backup = runChild(
        { QStringLiteral("--child"), QStringLiteral("backup"), package, dir.filePath(QStringLiteral("ours.zip")) },
        &peakKb);
    const double zipR = runTool(
        QStringLiteral("zip"),
        { QStringLiteral("-qr"), dir.filePath(QStringLiteral("theirs.zip")), QStringLiteral("Bench.stashlyd") }, work);
    bench("backup_s", backup, "s");
    bench("zip_r_s", zipR, "s");
    bench("backup_vs_zip_ratio", backup / zipR, "x");
    bench("backup_peak_rss_mb", double(peakKb) / 1024.0, "MB");

    const QString restoreInto = dir.filePath(QStringLiteral("restored"));
    const QString unzipInto = dir.filePath(QStringLiteral("unzipped"));
    QDir().mkpath(restoreInto);
    QDir().mkpath(unzipInto);
    // The restore goes beside a package of that folder (which need not exist).
    const double restore
        = runChild({ QStringLiteral("--child"), QStringLiteral("restore"), dir.filePath(QStringLiteral("ours.zip")),
                     QDir(restoreInto).filePath(QStringLiteral("Current.stashlyd")) },
                   nullptr);
    const double unzip = runTool(
        QStringLiteral("unzip"),
        { QStringLiteral("-q"), dir.filePath(QStringLiteral("theirs.zip")), QStringLiteral("-d"), unzipInto }, work);
    bench("restore_s", restore, "s");
    bench("unzip_s", unzip, "s");
    bench("restore_vs_unzip_ratio", restore / unzip, "x");
    for (const QString &gone : { work, restoreInto, unzipInto })
        QDir(gone).removeRecursively();
    QFile::remove(dir.filePath(QStringLiteral("ours.zip")));
    QFile::remove(dir.filePath(QStringLiteral("theirs.zip")));

    // CSV: export of ten times as many records, import of twice as many lines.
    const int exportCount = int(50000 * scale);
    const QString many = dir.filePath(QStringLiteral("Many.stashlyd"));
    if (!makeRecords(many, exportCount, 0))
        return 1;
    QElapsedTimer timer;
    timer.start();
    if (runCliQuiet({ QStringLiteral("--library"), many, QStringLiteral("export-csv"),
                      dir.filePath(QStringLiteral("all.csv")) })
        != 0)
        return 1;
    bench("csv_export_50k_s", seconds(timer), "s");

    const int importCount = int(10000 * scale);
    QFile csv(dir.filePath(QStringLiteral("in.csv")));
    if (!csv.open(QIODevice::WriteOnly))
        return 1;
    csv.write("Item,Manufacturer,Model,Purchase Price,Location\n");
    for (int i = 0; i < importCount; ++i)
        csv.write(QStringLiteral("Imported %1,Maker %2,M-%1,%3.50,Home\n").arg(i).arg(i % 50).arg(i % 300).toUtf8());
    csv.close();
    const QString into = dir.filePath(QStringLiteral("Import.stashlyd"));
    if (runCliQuiet({ QStringLiteral("--library"), into, QStringLiteral("add"), QStringLiteral("item=first") }) != 0)
        return 1;
    timer.restart();
    if (runCliQuiet({ QStringLiteral("--library"), into, QStringLiteral("import-csv"), csv.fileName() }) != 0)
        return 1;
    bench("csv_import_10k_s", seconds(timer), "s");
    return 0;
}
