/*
 * Implements import-old, which converts an old-format library folder into the library opened for
 * change and prints a summary. The folder is checked with Stashly1DBLocator before the library
 * opens. ImportStashly1 then works on the library's context and package path, and its Outcome
 * drives both the error lines and the summary counts.
 */
#include "ImportOldCommands.h"

#include "CliLibrary.h"

#include "exchange/ImportStashly1.h"
#include "exchange/Stashly1DBLocator.h"

#include <QFileInfo>

namespace {

int runImportOld(CliContext &ctx, const QStringList &args)
{
    // A word starting with "--" is refused as the folder, so a mistyped option is not taken as a
    // path.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        ctx.err << "Usage: stashly-cli [--library PATH] import-old FOLDER\n";
        return 2;
    }
    const QString folder = QFileInfo(args.first()).absoluteFilePath();
    if (!Stashly1DBLocator::isOldLibraryFolder(folder)) {
        ctx.err << folder << " is not a Stashly 1 library folder: it needs " << Stashly1DBLocator::storeFileName
                << " and the folder " << Stashly1DBLocator::repositoryName << ".\n";
        return 2;
    }
    std::unique_ptr<CliLibrary> library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    ImportStashly1 importer(&library->context(), library->packagePath());
    const ImportStashly1::Outcome outcome = importer.importFolder(folder);
    // Problems are printed even when the import succeeds; each one names something that was not
    // converted.
    for (const QString &problem : outcome.problems)
        ctx.err << "Not converted: " << problem << '\n';
    // A failed outcome returns 1 after the problem lines, and no summary is printed.
    if (!outcome.succeeded) {
        ctx.err << "Import Failed: " << outcome.failure << '\n';
        return 1;
    }
    ctx.out << "Imported " << folder << " into " << library->packagePath() << '\n';
    // One line per converted kind with its count, in the map's own key order.
    for (auto it = outcome.converted.cbegin(); it != outcome.converted.cend(); ++it)
        ctx.out << "  " << it.key() << ": " << it.value() << '\n';
    ctx.out << "  record folders copied: " << outcome.foldersCopied << " (already there: " << outcome.foldersPresent
            << ")\n";
    ctx.out << "  inbox files copied: " << outcome.inboxFilesCopied << '\n';
    ctx.out << "  thumbnails made: " << outcome.thumbnailsMade << '\n';
    ctx.out << "  duplicates dropped: " << outcome.duplicatesRemoved << '\n';
    ctx.out << "  vendors, items and manufacturers added: " << outcome.listEntriesAdded << '\n';
    return 0;
}

} // namespace

void addImportOldCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("import-old"), QStringLiteral("import-old FOLDER"),
                   QStringLiteral("import the library of Stashly 1 from FOLDER (Stashly.xml and Repository)"),
                   runImportOld });
}
