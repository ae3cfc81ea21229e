/*
 * Implements the inbox command. Its list form shows the entries of the library's inbox folder. Its
 * file form takes one entry and either attaches it to an existing record or makes a new record
 * from it in a category. runInbox dispatches on the first word. runFile checks the entry name
 * before the library opens for change, resolves the entry path through StashInboxMonitor, and
 * passes it to fileIntoRecord or fileIntoCategory, both of which mark the files with
 * FileController::SourceInbox.
 */
#include "InboxCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"
#include "FileCommands.h"
#include "base/Events.h"
#include "core/Record.h"
#include "navigation/FileController.h"
#include "navigation/StashInboxMonitor.h"
#include "records/RecordController.h"
#include "store/ToManySet.h"

#include <QFileInfo>

namespace {

const QString kUsage = QStringLiteral("inbox list | inbox file NAME (--record RECORD_ID | --category CATEGORY)");
// Entity and attribute used to look up a category by name, and to list the existing names when the
// lookup fails.
const QString kCategory = QStringLiteral("Category");
const QString kCategoryName = QStringLiteral("categoryName");

int usage(CliContext &ctx)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << kUsage << '\n';
    return 2;
}

// Symbolic links are tested first because QFileInfo::isDir and isFile follow links, so a link to a
// folder would otherwise show as "folder".
QString kindOf(const QFileInfo &info)
{
    if (info.isSymLink())
        return QStringLiteral("link");
    if (info.isDir())
        return QStringLiteral("folder");
    return info.isFile() ? QStringLiteral("file") : QStringLiteral("other");
}

// One line per entry: name, kind (file, folder, link, other), size in bytes
// of a plain file ("-" for the rest).
int runList(CliContext &ctx, const QStringList &args)
{
    // The list form takes no further words.
    if (!args.isEmpty())
        return usage(ctx);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    // The monitor is built from the opened library's package path, so the entries listed are those
    // of that library's inbox.
    const StashInboxMonitor monitor(library->packagePath());
    for (const QString &name : StashInboxMonitor::listFolder(monitor.inboxPath())) {
        const QFileInfo info(monitor.pathOf(name));
        QString shown = name;
        // Tabs and newlines in an entry name become spaces, so each entry stays a single line of
        // three columns.
        shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString kind = kindOf(info);
        ctx.out << shown << '\t' << kind << '\t'
                << (kind == QLatin1String("file") ? QString::number(info.size()) : QStringLiteral("-")) << '\n';
    }
    return 0;
}

// To a record: the stored names, one a line.
int fileIntoRecord(CliContext &ctx, CliLibrary &library, const QString &path, const QString &recordID)
{
    Record *record = cliFindRecord(ctx, library.context(), recordID);
    if (!record)
        return 1;
    // Same path as attach, but with the inbox source; the exit status comes from cliAttachFiles.
    return cliAttachFiles(ctx, library.context(), record, { path }, FileController::SourceInbox);
}

// A new record in a category, as a drop on its row makes: its recordID.
int fileIntoCategory(CliContext &ctx, CliLibrary &library, const QString &path, const QString &category)
{
    ManagedObjectContext &context = library.context();
    // The unfiled category name is accepted without any Category lookup. Any other unknown name
    // returns 2 and lists the existing categories.
    if (category != RecordController::unfiledCategoryName
        && cliObjectsNamed(context, kCategory, kCategoryName, category).isEmpty()) {
        ctx.err << "There is no category \"" << category << "\"; the categories are "
                << cliNamesOf(context, kCategory, kCategoryName).join(QStringLiteral(", ")) << '\n';
        return 2;
    }
    // The file controller hears the new record's files as the window's does.
    FileController files(&context);
    // The payload carries the same keys as a drop; rowName holds the category the new record goes
    // into.
    RecordController records(&context, library.packagePath());
    const QList<Record *> made = records.makeNewRecordsFromFiles({ { EventKeys::filePathArray, QStringList { path } },
                                                                   { EventKeys::source, FileController::SourceInbox },
                                                                   { EventKeys::rowName, category } });
    // An empty result means not even one record was made, so nothing is printed on ctx.out.
    if (made.isEmpty()) {
        ctx.err << "No record could be made: its folder or thumbnail could not be written in " << library.packagePath()
                << " (see the log)\n";
        return 1;
    }
    int status = 0;
    // Each new record's ID is printed even when attaching to it failed. A record left with no
    // fileData sets the status to 1, but the loop goes on. Example: two records made, one empty,
    // prints both IDs and returns 1.
    for (Record *record : made) {
        ctx.out << record->recordIDText() << '\n';
        if (record->mutableSetValueForKey(QStringLiteral("fileData")).allObjects().isEmpty()) {
            ctx.err << "Record " << record->recordIDText() << " was made, but " << path
                    << " could not be attached to it (see the log); it stays in the inbox\n";
            status = 1;
        }
    }
    return status;
}

// Expects NAME followed by exactly one of --record or --category and its value, e.g.
// ["scan.pdf","--category","Tools"].
int runFile(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 3 || (args.at(1) != QLatin1String("--record") && args.at(1) != QLatin1String("--category")))
        return usage(ctx);
    // A name that cannot be one of the inbox's is refused before the library opens.
    if (const QString problem = StashInboxMonitor::problemWithEntryName(args.first()); !problem.isEmpty()) {
        ctx.err << problem << '\n';
        return 2;
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    const StashInboxMonitor monitor(library->packagePath());
    QString why;
    // An empty path means the entry could not be resolved; why explains it, and the exit is 2 as
    // for bad input, though the library is already open.
    const QString path = monitor.entryPath(args.first(), &why);
    if (path.isEmpty()) {
        ctx.err << why << '\n';
        return 2;
    }
    if (args.at(1) == QLatin1String("--record"))
        return fileIntoRecord(ctx, *library, path, args.at(2));
    return fileIntoCategory(ctx, *library, path, args.at(2));
}

// With no words, args.value(0) is empty and the call falls through to usage.
int runInbox(CliContext &ctx, const QStringList &args)
{
    if (args.value(0) == QLatin1String("list"))
        return runList(ctx, args.mid(1));
    if (args.value(0) == QLatin1String("file"))
        return runFile(ctx, args.mid(1));
    return usage(ctx);
}

} // namespace

void addInboxCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("inbox"), kUsage,
                   QStringLiteral("list the StashInbox folder (name, kind, size), or file one of its entries: "
                                  "attach it to a record or make a new record of it in a category; the entry "
                                  "leaves the inbox"),
                   runInbox });
}
