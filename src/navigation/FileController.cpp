/*
 * Attaches files to records by copying each one into the record's folder under the package's Files
 * directory, making a FileData object for it and saving once per drop. Event bus observers drive
 * it: files payloads go to attachFiles, selection events set the selected records, and refresh or
 * record-update events call reload. reload rebuilds the name-sorted attachment list of the first
 * selected record and keeps selected attachments selected. Removing an attachment deletes its
 * FileData, saves, and then moves its file to the package trash unless another attachment still
 * uses that name. Selected rows are indexes into m_files, so each reload derives them again.
 */
#include "navigation/FileController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/PackageTrash.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "navigation/AttachmentNames.h"
#include "navigation/InboxFiling.h"
#include "navigation/SelectedAssets.h"
#include "navigation/TBXFileTypeDeterminator.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// copy_options::none makes the copy fail when the target already exists, so a name chosen as free
// is never overwritten. The error_code form reports failure through `why` instead of throwing.
bool copyPortably(const QString &from, const QString &to, QString *why)
{
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                               std::filesystem::copy_options::none, error);
    if (error)
        *why = QStringLiteral("%1 could not be copied to %2: %3")
                   .arg(from, to, QString::fromLocal8Bit(error.message().c_str()));
    return !error;
}

const QString kFileData = QStringLiteral("fileData");
const QString kFileName = QStringLiteral("fileName");
const QString kFileType = QStringLiteral("fileType");
const QString kDisplayName = QStringLiteral("displayName");
const QString kRecordKey = QStringLiteral("record");
const QString kDSStore = QStringLiteral(".DS_Store");

#ifdef Q_OS_LINUX
// In the kernel, as cp does: no round trip of the bytes through this process.
bool copyContents(const QString &from, const QString &to, QString *why)
{
    // O_CLOEXEC on both descriptors keeps them out of any child process started in the meantime.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = QStringLiteral("%1 could not be read: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info;
    // The size from fstat bounds the loop below. O_EXCL makes the open fail when the target
    // exists, which matches the portable copy.
    const int out = ::fstat(in, &info) == 0
        ? ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
        : -1;
    bool ok = out >= 0;
    for (off_t left = info.st_size; ok && left > 0;) {
        // Null offsets use and advance each file's own position, so each call goes on where the
        // last one stopped. A large file may take several calls, each subtracting what it moved
        // from `left`.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        // These errors mean the kernel copy is not available for this pair of files. The target
        // just created is unlinked first, because the portable copy refuses an existing name.
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            // Across file systems on older kernels: the portable copy below.
            ::close(in);
            ::close(out);
            ::unlink(QFile::encodeName(to).constData());
            return copyPortably(from, to, why);
        }
        // A zero return before `left` reaches zero ends the loop as a failure, just as any other
        // error does.
        ok = n > 0;
        left -= n > 0 ? n : 0;
    }
    if (!ok)
        *why = QStringLiteral("%1 could not be copied to %2: %3")
                   .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    // A failing close can report a write error. It counts only when the copy itself worked, so the
    // first message is the one kept.
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        *why = QStringLiteral("%1 could not be written: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(in);
    return ok;
}
#else
bool copyContents(const QString &from, const QString &to, QString *why)
{
    return copyPortably(from, to, why);
}
#endif

// Copies a regular file to a name that must not exist yet; a failed copy
// leaves nothing behind.
bool copyFile(const QString &from, const QString &to, QString *why)
{
    const QFileInfo source(from);
    if (!source.exists()) {
        *why = QStringLiteral("%1 does not exist").arg(from);
        return false;
    }
    if (!source.isFile()) {
        *why = QStringLiteral("%1 is not a regular file").arg(from);
        return false;
    }
    if (!copyContents(from, to, why)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

// Five files events share one handler and both selection events share another. The update observer
// reloads only for the first selected record, the one whose attachments the list shows.
FileController::FileController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    EventBus &bus = EventBus::instance();
    for (const QString &name :
         { Events::TBXFilesDraggedToRecord, Events::TBXFilesDraggedToRecordTable, Events::TBXBrowserAddToRecord,
           Events::TBXAddFileToRecordFromTempFolder, Events::TBXAddWebArchiveToNewRecord })
        bus.observe(this, name, [this](const Event &e) { handleFilesPayload(e); });
    for (const QString &name : { Events::TBXRecordListSelectionChanged, Events::TBXImageBrowserSelectionChanged })
        bus.observe(this, name, [this](const Event &e) { handleSelectionEvent(e); });
    bus.observe(this, Events::TBXDestructionControllerReqRefresh, [this](const Event &) { reload(); });
    bus.observe(this, Events::TBXRecordReqUpdate, [this](const Event &e) {
        if (!m_selected.isEmpty() && e.object == static_cast<const ManagedObject *>(m_selected.first()))
            reload();
    });
}

FileController::~FileController()
{
    // Takes this object's observers off the bus, because their lambdas capture this.
    EventBus::instance().remove(this);
}

void FileController::handleSelectionEvent(const Event &event)
{
    QList<Record *> records;
    // Selected assets that are not records are dropped; an empty list clears the selection.
    for (ManagedObject *object : SelectedAssets::fromVariant(event.userInfo.value(EventKeys::selectedAssets)))
        if (Record *record = Record::from(object))
            records.append(record);
    setSelectedRecords(records);
}

void FileController::handleFilesPayload(const Event &event)
{
    QList<Record *> targets;
    // A target record comes either as an object under "record" or as a URI under targetMOID. The
    // object wins when both are given.
    if (Record *record = Record::from(event.userInfo.value(kRecordKey).value<ManagedObject *>()))
        targets = { record };
    else if (const QString uri = event.userInfo.value(EventKeys::targetMOID).toString(); !uri.isEmpty()) {
        if (const auto id = m_context->managedObjectIDForURIRepresentation(uri))
            if (Record *record = Record::from(m_context->objectWithID(*id)))
                targets = { record };
    }
    // Web archive events always pass their target to setSelectedRecords; other events do so only
    // when the target differs from the selection. With no target, the drop goes to the current
    // live selection.
    if (!targets.isEmpty() && (event.name == Events::TBXAddWebArchiveToNewRecord || m_selected != targets))
        setSelectedRecords(targets);
    if (targets.isEmpty())
        targets = selectedRecords();
    attachFiles(event.userInfo, targets);
    // Reloads after attaching so the new FileData show up in the list.
    reload();
}

bool FileController::addFiles(const QVariantMap &payload)
{
    const AttachResult result = attachFiles(payload, selectedRecords());
    reload();
    return result.ok;
}

QStringList FileController::expandFilePaths(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Anything that is not a folder, including a path that does not exist, passes through
        // unchanged so that copyFile can report it.
        if (!info.isDir() || path.isEmpty()) {
            files.append(path);
            continue;
        }
        // Symbolic links to folders are not followed, so a loop cannot run forever.
        QStringList inside;
        // Lists files at any depth, hidden and system ones included. Folders themselves are not
        // listed, so an empty folder adds nothing.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            inside.append(it.next());
        // Listing order is the file system's; sorted, the same folder attaches the same way.
        std::sort(inside.begin(), inside.end());
        files.append(inside);
    }
    return files;
}

FileController::AttachResult FileController::attachFiles(const QVariantMap &payload, const QList<Record *> &records)
{
    AttachResult result;
    const QString source = payload.value(EventKeys::source).toString();
    // Whether sources are taken away depends only on the payload's source: inbox and ffSavePDF
    // payloads lose their source files after attaching.
    const bool takeAway = source == SourceInbox || source == SourceSavePDF;
    const QStringList files = expandFilePaths(payload.value(EventKeys::filePathArray).toStringList());
    // Counts successful copies per source path across all records. The removal step below compares
    // this count with the number of live records.
    QHash<QString, int> copiesMade;
    for (Record *record : records) {
        if (!record || record->isDeleted())
            continue;
        const QString folder = recordFolder(record);
        for (const QString &path : files) {
            const QString name = QFileInfo(path).fileName();
            if (name == kDSStore)
                continue;
            const auto fail = [&](const QString &why) {
                Log::always(QStringLiteral("FileController-addFiles: %1").arg(why));
                result.problems.append(why);
                result.ok = false;
            };
            // Judged as it will be stored: a backslash is an ordinary character of a name here.
            const QString storable = AttachmentNames::storableName(name);
            // A name with a problem is refused again for every record, and each refusal adds its
            // own problem line.
            if (const QString problem = AttachmentNames::problemWithName(storable); !problem.isEmpty()) {
                fail(QStringLiteral("\"%1\" cannot be attached: %2").arg(path, problem));
                continue;
            }
            if (!QFileInfo(folder).isDir()) {
                fail(QStringLiteral("the folder %1 of record %2 does not exist").arg(folder, record->recordIDText()));
                continue;
            }
            // A folder that is a link to somewhere else would take the copy out of the library.
            if (!InboxFiling::isInside(folder, record->packagePath())) {
                fail(QStringLiteral("the folder %1 of record %2 leads out of the library")
                         .arg(folder, record->recordIDText()));
                continue;
            }
            // Collects the stored names of the record's existing attachments and passes them with
            // the folder, so the name chosen for the copy is checked against both.
            QStringList taken;
            for (ManagedObject *existing : record->mutableSetValueForKey(kFileData).allObjects())
                taken.append(existing->valueForKey(kFileName).toString());
            const AttachmentNames::Split parts = AttachmentNames::split(storable);
            const QString stored
                = AttachmentNames::createSaveAsFilename(parts.baseName, parts.extension, folder, taken);
            QString why;
            // The FileData is only made after the copy worked, so a file that failed to copy
            // leaves no entry.
            if (!copyFile(path, QDir(folder).filePath(stored), &why)) {
                fail(why);
                continue;
            }
            ManagedObject *fileData = m_context->insertNewObject(QStringLiteral("FileData"));
            fileData->setValue(kFileName, stored);
            // The type is read from the source path, so it does not depend on the stored name.
            fileData->setValue(kFileType, TBXFileTypeDeterminator::determineFileTypeAtPath(path));
            record->mutableSetValueForKey(kFileData).addObject(fileData);
            result.fileData.append(fileData);
            result.storedNames.append(stored);
            copiesMade[path] += 1;
        }
    }
    // One save for the whole drop, as after any user operation: a save per
    // file would write every copied file through to the disk one by one.
    if (!result.fileData.isEmpty() && !commitChanges())
        result.ok = false;
    if (takeAway) {
        // Counts the live target records, which are the ones the loop above copied into.
        int targets = 0;
        for (Record *record : records)
            targets += record && !record->isDeleted() ? 1 : 0;
        // Only once every record has its copy: taking the file away after the
        // first would leave the other selected records without it. A file that
        // already lies in a record's folder is never taken from there.
        const QString filesRoot = records.isEmpty() ? QString() : QFileInfo(recordFolder(records.first())).path();
        // Example: with two live records, file x copied into both gives copiesMade[x] = 2 =
        // targets, so x may go. If the second copy failed, the count is 1 ≠ 2 and x stays. With no
        // live targets, nothing qualifies.
        InboxFiling::removeFiledSources(
            payload.value(EventKeys::filePathArray).toStringList(),
            [&](const QString &file) { return targets > 0 && copiesMade.value(file) == targets; }, filesRoot);
    }
    return result;
}

bool FileController::detachFile(Record *record, ManagedObject *fileData, QString *why)
{
    const bool removed = removeAttachment(record, fileData, why);
    reload();
    return removed;
}

bool FileController::removeAttachment(Record *record, ManagedObject *fileData, QString *why)
{
    // A null record gives an invalid set, so the check below refuses it.
    ToManySet set = record ? record->mutableSetValueForKey(kFileData) : ToManySet();
    if (!set.isValid() || !set.contains(fileData)) {
        if (why)
            *why = QStringLiteral("the file is not an attachment of that record");
        return false;
    }
    // The name is read before the object is deleted; it is needed for the shared-name check and
    // the trash path.
    const QString name = fileData->valueForKey(kFileName).toString();
    set.removeObject(fileData);
    ManagedObjectContext *context = record->managedObjectContext();
    context->deleteObject(fileData);
    // The file stays on disk until the deletion is saved. If the save fails, the file is not
    // touched.
    if (!SaveFailureConvention::commitChanges(*context, record)) {
        if (why)
            *why = QStringLiteral("the library could not be saved");
        return false;
    }
    bool shared = false;
    // Any remaining attachment with the same stored name keeps the file in place.
    for (ManagedObject *other : set.allObjects())
        shared = shared || other->valueForKey(kFileName).toString() == name;
    QString problem;
    // A failed move to the trash is only logged. The detach still counts as done, because the
    // store no longer lists the file.
    if (!shared
        && !PackageTrash::remove(record->packagePath(), { QStringLiteral("Files"), record->recordIDText(), name },
                                 &problem))
        Log::always(QStringLiteral("FileController-detachFile: %1").arg(problem));
    // Whoever lists the record's files reads them again.
    EventBus::instance().post(Events::TBXRecordReqUpdate, static_cast<const ManagedObject *>(record));
    return true;
}

QList<Record *> FileController::selectedRecords() const
{
    // Deleted records are filtered out on every call, because m_selected may hold records that
    // were deleted after being selected.
    QList<Record *> live;
    for (Record *record : m_selected)
        if (!record->isDeleted())
            live.append(record);
    return live;
}

void FileController::setSelectedRecords(const QList<Record *> &records)
{
    // An equal list changes nothing, so the row selection survives repeated selection events for
    // the same records.
    if (records == m_selected)
        return;
    m_selected = records;
    // Row indexes of the old record set mean nothing for the new one.
    m_selectedRows.clear();
    reload();
}

QList<ManagedObject *> FileController::selectedFiles() const
{
    QList<ManagedObject *> chosen;
    // Rows out of range are skipped, so stale rows give fewer files instead of an out-of-range
    // access.
    for (int row : m_selectedRows)
        if (row >= 0 && row < m_files.size())
            chosen.append(m_files.at(row));
    return chosen;
}

void FileController::setSelectedFileRows(const QList<int> &rows)
{
    QList<int> valid;
    // Example: rows {3, 1, 3, 9} with 5 files give [1, 3]; the duplicate and the out-of-range row
    // are dropped.
    for (int row : rows)
        if (row >= 0 && row < m_files.size() && !valid.contains(row))
            valid.append(row);
    std::sort(valid.begin(), valid.end());
    m_selectedRows = valid;
    QVariantList files;
    for (ManagedObject *file : selectedFiles())
        files.append(QVariant::fromValue(file));
    // Observers such as the file viewer learn the selected FileData objects through this event;
    // filesChanged tells the model.
    EventBus::instance().post(Events::TBXFileTableSelectionChanged, this, { { EventKeys::files, files } });
    emit filesChanged();
}

QStringList FileController::draggedFiles() const
{
    QStringList paths;
    const QList<Record *> records = selectedRecords();
    for (ManagedObject *file : selectedFiles())
        if (const QString path = pathOfFile(records.value(0), file); !path.isEmpty())
            paths.append(path);
    return paths;
}

void FileController::reload()
{
    // Remembers the selected objects rather than rows, because sorting and new files shift rows.
    const QList<ManagedObject *> wasSelected = selectedFiles();
    QList<ManagedObject *> files;
    const QList<Record *> records = selectedRecords();
    if (!records.isEmpty())
        for (ManagedObject *file : records.first()->mutableSetValueForKey(kFileData).allObjects())
            if (!file->isDeleted())
                files.append(file);
    // Numeric mode puts page2.png before page10.png. stable_sort keeps the set's order for names
    // that compare equal.
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(files.begin(), files.end(), [&collator](ManagedObject *a, ManagedObject *b) {
        return collator.compare(a->valueForKey(kFileName).toString(), b->valueForKey(kFileName).toString()) < 0;
    });
    m_files = files;
    m_selectedRows.clear();
    // Example: a file selected at row 2 stays selected when a newly attached name sorts before it
    // and moves it to row 3.
    for (ManagedObject *file : wasSelected)
        if (const qsizetype row = m_files.indexOf(file); row >= 0)
            m_selectedRows.append(int(row));
    std::sort(m_selectedRows.begin(), m_selectedRows.end());
    emit filesChanged();
}

QString FileController::recordFolder(const Record *record)
{
    if (!record)
        return {};
    // Example: package /L and record ID text 42 give /L/Files/42.
    return QDir(record->packagePath()).filePath(QStringLiteral("Files/") + record->recordIDText());
}

QString FileController::pathOfFile(const Record *record, const ManagedObject *fileData)
{
    if (!record || !fileData)
        return {};
    const QDir folder(recordFolder(record));
    const QString fileName = fileData->valueForKey(kFileName).toString();
    const QString displayName = fileData->valueForKey(kDisplayName).toString();
    // A name with a problem is never joined to the folder. When fileName is missing on disk but
    // displayName exists, the displayName path is returned. When neither exists, the fileName path
    // is still returned, so callers check that it exists.
    const bool fileNameUsable = AttachmentNames::problemWithName(fileName).isEmpty();
    if (fileNameUsable && QFileInfo::exists(folder.filePath(fileName)))
        return folder.filePath(fileName);
    if (AttachmentNames::problemWithName(displayName).isEmpty() && QFileInfo::exists(folder.filePath(displayName)))
        return folder.filePath(displayName);
    return fileNameUsable ? folder.filePath(fileName) : QString();
}

bool FileController::commitChanges()
{
    // Saves without naming a record, unlike removeAttachment's save.
    return SaveFailureConvention::commitChanges(*m_context);
}
