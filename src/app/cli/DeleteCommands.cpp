/*
 * Implements the delete command, which removes records by identifier through the window's
 * DestructionController. runDelete resolves every identifier before anything changes, hands the
 * records over as a selection, runs the delete action, checks that the context was saved, then
 * empties the trash so the files go at once.
 */
#include "DeleteCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"
#include "core/Record.h"
#include "records/DestructionController.h"
#include "store/ManagedObjectContext.h"

namespace {

const QString kDeleteUsage = QStringLiteral("delete RECORD_ID...");

int runDelete(CliContext &ctx, const QStringList &args)
{
    if (args.isEmpty()) {
        ctx.err << "Usage: stashly-cli [--library PATH] " << kDeleteUsage << '\n';
        return 2;
    }
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    // Every record must exist before any goes.
    QList<ManagedObject *> records;
    QStringList ids;
    for (const QString &id : args) {
        Record *record = cliFindRecord(ctx, library->context(), id);
        // An unknown identifier ends the command with status 1 before any record is deleted.
        if (!record)
            return 1;
        // Identifiers naming the same record, such as "7 7" or "7 7.0", delete and print it once.
        if (!records.contains(record)) {
            records.append(record);
            ids.append(record->recordIDText());
        }
    }
    DestructionController destruction(&library->context());
    destruction.getSelectedRecords(records);
    destruction.deleteMenuItem();
    // Changes still pending after the delete action are taken as a failed save.
    if (library->context().hasChanges()) {
        ctx.err << "The records could not be deleted: the library could not be saved\n";
        return 1;
    }
    // No undo outlives this command: its files go at once, as at quit.
    destruction.handleEmptyTrash();
    for (const QString &id : ids)
        ctx.out << id << '\n';
    return 0;
}

} // namespace

void addDeleteCommands(CliRegistry &registry)
{
    registry.add({ QStringLiteral("delete"), kDeleteUsage,
                   QStringLiteral("delete records with their attachments, folders and thumbnails; prints the "
                                  "identifiers deleted"),
                   runDelete });
}
