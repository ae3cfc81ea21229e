/*
 * Implements the attach, files and detach commands, each run against a library opened through
 * CliLibrary. Every run function checks its words first and returns 2 with the usage line when
 * they are malformed. It then opens the library (Change for attach and detach, Read for files) and
 * finds the record by ID, returning 1 on any failure from there on. Attach either hands absolute
 * paths to a FileController or, with --append-to, adds them as pages to an existing attachment
 * through a FileViewerController. findAttachment is shared by appending and detaching, and
 * cliAttachFiles is declared in the header so other commands can attach files the same way.
 */
#include "FileCommands.h"

#include "CliLibrary.h"
#include "CliRecordList.h"
#include "core/Record.h"
#include "navigation/AttachmentNames.h"
#include "navigation/FileController.h"
#include "navigation/FileViewerController.h"
#include "store/ManagedObject.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kAttachUsage = QStringLiteral("attach [--append-to STORED_NAME] RECORD_ID FILE...");
const QString kFilesUsage = QStringLiteral("files RECORD_ID [--format tsv|json]");
const QString kDetachUsage = QStringLiteral("detach RECORD_ID STORED_NAME");

// Prints the shared usage line on ctx.err; returning 2 here gives every malformed command the same
// exit status.
int usage(CliContext &ctx, const QString &text)
{
    ctx.err << "Usage: stashly-cli [--library PATH] " << text << '\n';
    return 2;
}

// The attachment of `record` stored as `name`, exactly; none after saying why.
ManagedObject *findAttachment(CliContext &ctx, Record *record, const QString &name)
{
    // The naming rules are checked first, so a name no attachment could ever carry is reported as
    // such rather than as merely absent.
    if (const QString problem = AttachmentNames::problemWithName(name); !problem.isEmpty()) {
        ctx.err << "No attachment can be named so: " << problem << '\n';
        return nullptr;
    }
    QStringList names;
    // Matching is exact and case-sensitive; the stored names seen are collected only to list them
    // in the error below.
    for (ManagedObject *file : record->mutableSetValueForKey(QStringLiteral("fileData")).allObjects()) {
        const QString stored = file->valueForKey(QStringLiteral("fileName")).toString();
        if (stored == name)
            return file;
        names.append(stored);
    }
    // Sorted case-insensitively for reading. A record without attachments gets no list clause,
    // only the first sentence.
    names.sort(Qt::CaseInsensitive);
    ctx.err << "Record " << record->recordIDText() << " has no attachment \"" << name << "\"";
    if (!names.isEmpty())
        ctx.err << "; its attachments are " << names.join(QStringLiteral(", "));
    ctx.err << '\n';
    return nullptr;
}

// Every named file must be there before anything is attached.
bool checkFiles(CliContext &ctx, const QStringList &files)
{
    // Stops at the first missing path, so only that one is reported. QFileInfo::exists is also
    // true for folders, so folder arguments pass.
    for (const QString &file : files)
        if (!QFileInfo::exists(file)) {
            ctx.err << "There is no file " << file << '\n';
            return false;
        }
    return true;
}

// Exit 2 for bad usage or a missing file, 1 when the library, record, target attachment or the
// attach itself fails, and 0 otherwise. Example: "--append-to scan.pdf 42 a.png" drops the two
// option words, leaving record ID "42" and files ["a.png"].
int runAttach(CliContext &ctx, const QStringList &args)
{
    QStringList words = args;
    QString appendTo;
    // The option is recognized only as the very first word. words.value(0) is empty for no words,
    // so an empty list falls through to the size check.
    if (words.value(0) == QLatin1String("--append-to")) {
        if (words.size() < 2)
            return usage(ctx, kAttachUsage);
        appendTo = words.at(1);
        words = words.mid(2);
    }
    if (words.size() < 2)
        return usage(ctx, kAttachUsage);
    QStringList files;
    // Relative arguments are resolved against the current directory before they are checked or
    // handed to a controller.
    for (const QString &file : words.mid(1))
        files.append(QFileInfo(file).absoluteFilePath());
    // Checked before the library opens, so a mistyped path fails with 2 without opening the
    // library for change.
    if (!checkFiles(ctx, files))
        return 2;
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    Record *record = cliFindRecord(ctx, library->context(), words.first());
    if (!record)
        return 1;
    FileController controller(&library->context());
    if (!appendTo.isEmpty()) {
        ManagedObject *target = findAttachment(ctx, record, appendTo);
        if (!target)
            return 1;
        FileViewerController viewer(&library->context());
        const FileViewerController::AddPagesResult result = viewer.addPages(record, target, files);
        if (!result.ok) {
            ctx.err << "No pages were added to " << appendTo << ": " << result.why << '\n';
            return 1;
        }
        // On success only the single stored name from the result is printed.
        ctx.out << result.storedName << '\n';
        return 0;
    }
    // Without --append-to, the files become new attachments marked as coming from an external
    // source.
    return cliAttachFiles(ctx, library->context(), record, files, FileController::SourceExternal);
}

// Accepts either RECORD_ID alone or RECORD_ID --format X, with the option after the ID; the
// default format is tsv. ["7","--format"] has two words and is a usage error.
int runFiles(CliContext &ctx, const QStringList &args)
{
    QString format = QStringLiteral("tsv");
    if (args.size() == 3 && args.at(1) == QLatin1String("--format"))
        format = args.at(2);
    else if (args.size() != 1)
        return usage(ctx, kFilesUsage);
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        return usage(ctx, kFilesUsage);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Read);
    if (!library)
        return 1;
    Record *record = cliFindRecord(ctx, library->context(), args.first());
    if (!record)
        return 1;
    FileController controller(&library->context());
    // The controller lists the files of its selected records, so selecting only this record limits
    // the listing to its attachments.
    controller.setSelectedRecords({ record });
    QJsonArray rows;
    for (ManagedObject *file : controller.files()) {
        const QString name = file->valueForKey(QStringLiteral("fileName")).toString();
        const QString type = file->valueForKey(QStringLiteral("fileType")).toString();
        const QString path = FileController::pathOfFile(record, file);
        const QFileInfo info(path);
        // A vanished file has no size.
        const qint64 size = !path.isEmpty() && info.isFile() ? info.size() : -1;
        if (format == QLatin1String("json")) {
            QJsonObject row { { QStringLiteral("fileName"), name }, { QStringLiteral("fileType"), type } };
            // A size of -1 is written as a JSON null rather than a number; tsv shows it as
            // "missing".
            row.insert(QStringLiteral("size"), size < 0 ? QJsonValue() : QJsonValue(size));
            rows.append(row);
        } else {
            // Tabs and newlines in the name become spaces, so each attachment stays a single line
            // of three tab-separated columns.
            QString shown = name;
            shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            ctx.out << shown << '\t' << type << '\t' << (size < 0 ? QStringLiteral("missing") : QString::number(size))
                    << '\n';
        }
    }
    // JSON rows are gathered and printed as one indented array after the loop, so a record with no
    // attachments prints an empty array. Tsv prints no header line.
    if (format == QLatin1String("json"))
        ctx.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
    return 0;
}

// Takes exactly RECORD_ID and STORED_NAME, with the name resolved by findAttachment before
// anything is removed.
int runDetach(CliContext &ctx, const QStringList &args)
{
    if (args.size() != 2)
        return usage(ctx, kDetachUsage);
    auto library = CliLibrary::open(ctx, CliLibrary::Access::Change);
    if (!library)
        return 1;
    Record *record = cliFindRecord(ctx, library->context(), args.first());
    if (!record)
        return 1;
    ManagedObject *file = findAttachment(ctx, record, args.at(1));
    if (!file)
        return 1;
    QString why;
    // Only a false return prints the reason that removeAttachment filled in; the exit status is
    // then 1.
    if (!FileController::removeAttachment(record, file, &why)) {
        ctx.err << args.at(1) << " could not be detached: " << why << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int cliAttachFiles(CliContext &ctx, ManagedObjectContext &context, Record *record, const QStringList &files,
                   const QString &source)
{
    FileController controller(&context);
    const FileController::AttachResult result = controller.attachFiles(
        { { QStringLiteral("filePathArray"), files }, { QStringLiteral("source"), source } }, { record });
    for (const QString &name : result.storedNames)
        ctx.out << name << '\n';
    for (const QString &problem : result.problems)
        ctx.err << problem << '\n';
    return result.ok ? 0 : 1;
}

void addFileCommands(CliRegistry &registry)
{
    // The usage constants registered here are the same ones usage() prints, so the help text and
    // the error text agree.
    registry.add({ QStringLiteral("attach"), kAttachUsage,
                   QStringLiteral("attach files (folders: every file inside) to a record and print their stored "
                                  "names; --append-to adds them as pages to a picture or PDF attachment"),
                   runAttach });
    registry.add({ QStringLiteral("files"), kFilesUsage,
                   QStringLiteral("list a record's attachments: stored name, type and size in bytes"), runFiles });
    registry.add({ QStringLiteral("detach"), kDetachUsage,
                   QStringLiteral("remove an attachment from a record, its file included"), runDetach });
}
