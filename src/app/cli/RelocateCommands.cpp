/*
 * Implements `relocate`. It either names another library package in the settings, or copies the
 * current library into a folder and, with --move, removes the old one. runRelocate parses the
 * flags and resolves the current package path. It calls switchTo for --default, or for a package
 * folder given without --copy or --move, and calls copyTo for any other folder. Both paths end in
 * useLibrary, which writes the new path and puts the publications taken down by DatabaseRelocation
 * back on the library then in use.
 */
#include "RelocateCommands.h"

#include "CliLibrary.h"
#include "base/Log.h"
#include "base/PlatformPaths.h"
#include "base/Settings.h"
#include "core/DatabaseRelocation.h"
#include "core/Library.h"
#include "core/LibraryLock.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Usage = QStringLiteral("Usage: stashly-cli [--library PATH] relocate DIR [--copy | --move] | relocate "
                                     "PACKAGE | relocate --default\n");

// A folder counts as a package when its name ends in the package suffix or when it holds the store
// file.
bool isPackageFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir()
        && (info.fileName().endsWith(Library::PackageSuffix)
            || QFileInfo::exists(QDir(path).filePath(Library::StoreFileName)));
}

// Names the new package in the settings, and the inbox favourite follows it;
// when the settings cannot be written, the favourite stays with the old one.
bool useLibrary(CliContext &ctx, const QString &oldPath, const QString &packagePath,
                const DatabaseRelocation::Publications &publications)
{
    // The write error is cleared first, so a failure message comes from this write.
    Settings::clearWriteError();
    const bool written = Settings::setValue(Settings::DatabasePath, packagePath);
    // The publications go to the new package when its path was written, otherwise back to the old
    // one, so they follow whichever library the settings name.
    DatabaseRelocation::putBackPublications(publications, written ? packagePath : oldPath);
    if (!written)
        ctx.err << Settings::writeError() << '\n';
    return written;
}

// Switching moves nothing: refused only while another program writes the
// library in use, which would go on using it.
int switchTo(CliContext &ctx, const QString &current, const QString &target)
{
    std::unique_ptr<LibraryLock> lock;
    // A lock is taken only when the current package folder exists, and only Busy refuses the
    // switch. waitSeconds is given in milliseconds, so 5 becomes 5000. The lock is released when
    // the function returns.
    if (QFileInfo(current).isDir()) {
        LibraryLock::Result held = LibraryLock::acquire(current, ctx.waitSeconds * 1000);
        if (held.status == LibraryLock::Status::Busy) {
            ctx.err << held.message << '\n';
            return 1;
        }
        lock = std::move(held.lock);
    }
    Log::always(QStringLiteral("changeDataStoreLocationFrom: %1 to: %2").arg(current, target));
    if (!useLibrary(ctx, current, target, DatabaseRelocation::takeDownPublications()))
        return 1;
    ctx.out << "Stashly now uses the library " << target << '\n';
    return 0;
}

int copyTo(CliContext &ctx, const QString &current, const QString &folder, bool move)
{
    // Copying needs the store file inside the current package; without it the command reports that
    // there is no library.
    if (!QFileInfo(QDir(current).filePath(Library::StoreFileName)).isFile()) {
        ctx.err << "There is no library at " << current << ".\n";
        return 1;
    }
    QString why;
    // copyTarget turns the chosen folder into the target package path, or gives the reason it
    // cannot.
    const std::optional<QString> target = DatabaseRelocation::copyTarget(current, folder, &why);
    if (!target) {
        ctx.err << "The library cannot be copied there: " << why << '\n';
        return 1;
    }
    // Holding the writer lock, nobody changes the library while it is copied.
    std::unique_ptr<CliLibrary> library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    // The publications are taken down before copying and put back on the old library if the copy
    // fails.
    const DatabaseRelocation::Publications publications = DatabaseRelocation::takeDownPublications();
    const PackageCopy::Result result = PackageCopy(library->packagePath(), *target).run();
    if (!result.ok) {
        DatabaseRelocation::putBackPublications(publications, current);
        Log::always(result.logLine);
        ctx.err << "Copy Failed: The following error has occurred: " << result.reason << '\n';
        return 1;
    }
    // If the settings cannot be written, the copy is deleted and the old library stays in use.
    if (!useLibrary(ctx, current, *target, publications)) {
        PackageCopy::removeTree(*target);
        return 1;
    }
    Log::always(QStringLiteral("changeDataStoreLocationFrom: %1 to: %2").arg(current, *target));
    // The canonical path is taken before any removal, while the folder still exists.
    const QString old = QFileInfo(library->packagePath()).canonicalFilePath();
    // Removed while the writer lock is still held: a program that waited for
    // it must find the old library gone, not save into it just before removal.
    const bool removed = !move || PackageCopy::removeTree(old);
    library.reset(); // closes the store, releases the lock
    ctx.out << "The library was copied to " << *target << "; Stashly now uses it there.\n";
    if (move) {
        if (!removed) {
            ctx.err << "The old library at " << old << " could not be removed completely.\n";
            return 1;
        }
        ctx.out << "The old library at " << old << " was removed.\n";
    }
    return 0;
}

int runRelocate(CliContext &ctx, const QStringList &args)
{
    bool copy = false, move = false, toDefault = false, unknown = false;
    QString folder;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--copy"))
            copy = true;
        else if (arg == QLatin1String("--move"))
            move = true;
        else if (arg == QLatin1String("--default"))
            toDefault = true;
        else if (arg.startsWith(QLatin1String("--")) || !folder.isEmpty())
            unknown = true;
        else
            folder = arg;
    }
    // Exactly one of --default and a folder must be given; the equality is true when both or
    // neither are. --copy with --move, either of them with --default, a second folder or an
    // unknown option also gives status 2.
    if (unknown || (copy && move) || toDefault == !folder.isEmpty() || (toDefault && (copy || move))) {
        ctx.err << Usage;
        return 2;
    }
    const QString current = CliLibrary::resolvePackagePath(ctx);
    if (toDefault)
        return switchTo(ctx, current, PlatformPaths::defaultLibraryPath());
    // A package folder without --copy or --move is switched to once chosenPackage accepts it. With
    // either flag, even a package folder is treated as the destination.
    if (!copy && !move && isPackageFolder(folder)) {
        QString why;
        const std::optional<QString> package = DatabaseRelocation::chosenPackage(current, folder, &why);
        if (!package) {
            ctx.err << "Operation Failed: " << why << '\n';
            return 1;
        }
        return switchTo(ctx, current, *package);
    }
    // Any other folder is copied into, and the old library is removed only with --move.
    return copyTo(ctx, current, folder, move);
}

} // namespace

void addRelocateCommands(CliRegistry &registry)
{
    // Registers `relocate` with its usage text, help text and runRelocate as its handler.
    registry.add({ QStringLiteral("relocate"), QStringLiteral("relocate DIR [--copy | --move] | PACKAGE | --default"),
                   QStringLiteral("copy the library into DIR and use it there (--move: then remove the old one), "
                                  "switch to another library, or back to the default"),
                   runRelocate });
}
