/*
 * Adds three command-line commands: one saves a library as a ZIP file, one restores a ZIP and one
 * checks a ZIP, and each takes exactly one file argument. Each run function checks its argument,
 * opens or locks the library through CliLibrary when it needs to, and hands the work to BackupJobs
 * or RestoreArchive with a progress callback. It then prints the resulting path or summary to
 * standard output and any failure to standard error. TerminalProgress holds the label and the last
 * percentage, so each phase updates one line in place and ends it with a newline. Exit codes are 0
 * on success, 1 on failure and 2 on wrong usage.
 */
#include "BackupCommands.h"

#include "CliLibrary.h"

#include "base/Settings.h"
#include "exchange/BackupJobs.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString kBackupUsage = QStringLiteral("backup FILE.zip");
const QString kRestoreUsage = QStringLiteral("restore FILE.zip");
const QString kVerifyUsage = QStringLiteral("verify-backup FILE.zip");

// Exit code 2 marks wrong usage; the run functions return 1 when the operation itself fails.
int usage(CliContext &ctx, const QString &text)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << text << '\n';
    return 2;
}

// Exactly one non-empty word that is not an option passes; "--force" alone, or two paths, both
// fail and lead the caller to print the usage.
bool oneFileArgument(const QStringList &args)
{
    return args.size() == 1 && !args.first().isEmpty() && !args.first().startsWith(QLatin1String("--"));
}

// Percentages on standard error while it is a terminal; nothing otherwise.
struct TerminalProgress
{
    QString label;
    int shown = -1;
    // Decided once, at construction; when standard error is redirected no report callback is
    // installed and nothing is printed.
    bool active = ::isatty(STDERR_FILENO) == 1;

    // The callback captures this, so the TerminalProgress must outlive every use of the returned
    // ArchiveProgress. Percent is done*100/total, so 37 of 200 gives 18, and a total of zero
    // counts as 100. A repeated percentage is skipped, and "\r" rewrites the same line.
    ArchiveProgress progress()
    {
        ArchiveProgress p;
        if (active)
            p.report = [this](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent == shown)
                    return;
                shown = percent;
                std::fprintf(stderr, "\r%s %3d%%", qPrintable(label), percent);
                std::fflush(stderr);
            };
        return p;
    }
    // Ends the line of the previous phase before switching, so "Copying..." and "Compressing..."
    // each keep a line of their own.
    void setLabel(const QString &text)
    {
        finish();
        label = text;
    }
    // The newline is written only when a percentage was shown. Resetting shown to -1 makes the
    // next report print even when it repeats the last value.
    void finish()
    {
        if (active && shown >= 0)
            std::fputc('\n', stderr);
        shown = -1;
    }
};

int runBackup(CliContext &ctx, const QStringList &args)
{
    if (!oneFileArgument(args))
        return usage(ctx, kBackupUsage);
    // Read-only: the library stays as it is, and a writer elsewhere goes on.
    std::unique_ptr<CliLibrary> library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    TerminalProgress terminal;
    const ArchiveProgress progress = terminal.progress();
    const BackupJobs::BackupResult result = BackupJobs::backup(
        library->packagePath(), args.first(), progress, [&terminal](BackupJobs::BackupPhase phase) {
            terminal.setLabel(phase == BackupJobs::BackupPhase::Compressing ? QStringLiteral("Compressing...")
                                                                            : QStringLiteral("Copying..."));
        });
    // Called before any message, so an error never lands after a half-written progress line.
    terminal.finish();
    if (!result.ok()) {
        ctx.err << BackupJobs::backupAlertText(result) << '\n';
        return 1;
    }
    ctx.out << QFileInfo(args.first()).absoluteFilePath() << '\n';
    return 0;
}

int runRestore(CliContext &ctx, const QStringList &args)
{
    if (!oneFileArgument(args))
        return usage(ctx, kRestoreUsage);
    // Normalised so that the comparison with the path in the settings matches even when the two
    // are spelled differently.
    const QString current = QDir::cleanPath(QFileInfo(CliLibrary::resolvePackagePath(ctx)).absoluteFilePath());
    const QString named = Settings::text(Settings::DatabasePath);
    // The library the settings name is switched; one given with --library
    // elsewhere gets the restored one beside it, and the settings stay.
    const bool isDefault
        = !ctx.libraryPath || named.isEmpty() || QDir::cleanPath(QFileInfo(named).absoluteFilePath()) == current;
    // The library to be replaced is held with the writer lock, so nobody
    // changes it in the meantime.
    std::unique_ptr<CliLibrary> replaced;
    // Only an existing folder is locked. When there is none, replaced stays null and no old path
    // is marked for deletion.
    if (QFileInfo(current).isDir()) {
        replaced = CliLibrary::open(ctx, CliLibrary::Access::Change);
        if (!replaced)
            return 1;
    }
    TerminalProgress terminal;
    terminal.label = QStringLiteral("Restoring...");
    const RestoreArchive::Result result = BackupJobs::restore(args.first(), current, terminal.progress());
    terminal.finish();
    if (!result.ok()) {
        const auto [title, text] = BackupJobs::restoreAlert(result);
        ctx.err << title << ": " << text << '\n';
        // For this failure the raw detail is printed under the alert text as well.
        if (result.failure == RestoreArchive::Failure::NotALibrary)
            ctx.err << result.error << '\n';
        return 1;
    }
    // The settings change only after a successful restore, so a failed restore leaves them
    // pointing at the old library.
    if (isDefault) {
        if (replaced)
            Settings::setValue(Settings::oldDBPathNeedingDeletion, current);
        Settings::setValue(Settings::DatabasePath, result.packagePath);
    }
    ctx.out << result.packagePath << '\n';
    return 0;
}

int runVerify(CliContext &ctx, const QStringList &args)
{
    if (!oneFileArgument(args))
        return usage(ctx, kVerifyUsage);
    TerminalProgress terminal;
    terminal.label = QStringLiteral("Verifying...");
    // Reads only the archive; no library is opened or locked.
    const RestoreArchive::Result result = RestoreArchive::verify(args.first(), terminal.progress());
    terminal.finish();
    if (!result.ok()) {
        ctx.err << result.error << '\n';
        return 1;
    }
    ctx.out << args.first() << ": " << result.records << (result.records == 1 ? " record" : " records")
            << (result.hasManifest ? ", every file as backed up" : ", no table of contents (checked by ZIP checksums)")
            << '\n';
    return 0;
}

} // namespace

void addBackupCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("backup"), kBackupUsage,
                   QStringLiteral("save the whole library as one ZIP file (leaves the library unchanged)"),
                   runBackup });
    registry.add({ QStringLiteral("restore"), kRestoreUsage,
                   QStringLiteral("expand a backup beside the library, check it and switch to it"), runRestore });
    registry.add({ QStringLiteral("verify-backup"), kVerifyUsage,
                   QStringLiteral("check a backup's files and store; exit 0 when sound"), runVerify });
}
