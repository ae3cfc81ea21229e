#pragma once

#include <QString>
#include <QStringList>

class CliRegistry;
class ManagedObjectContext;
class Record;
struct CliContext;

// Attachments: attach files (or pages), list and detach them.
void addFileCommands(CliRegistry &registry);

// Attaches `files` to `record` with that files payload source, printing the
// stored names (one a line) and, on ctx.err, every file that was not attached;
// the exit status.
int cliAttachFiles(CliContext &ctx, ManagedObjectContext &context, Record *record, const QStringList &files,
                   const QString &source);
