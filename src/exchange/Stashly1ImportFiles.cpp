/*
 * Copies the files of a first-generation library into a new package, off the main thread. run
 * reads the old store first, then sizes every inbox and repository entry not already in the
 * package, and refuses when the volume lacks room. It then makes the package's folders, copies the
 * inbox and then the record folders through Copier, and finally writes thumbnails from the
 * records' photo files. Copier and the thumbnail step append what they create to Result::written,
 * which removeWritten undoes in reverse when copying fails or the import is cancelled. Anything
 * skipped without stopping the import goes to Result::problems.
 */
#include "exchange/Stashly1ImportFiles.h"

#include "base/Log.h"
#include "base/Workspace.h"
#include "core/Record.h"
#include "exchange/Stashly1DBLocator.h"
#include "exchange/Stashly1ImportMigration.h"
#include "records/RecordPackageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <filesystem>

namespace {

// Folders nest no deeper than this in a record's folder; deeper ones are left.
constexpr int kMaxDepth = 32;
// Room left on the volume beyond the files themselves (store growth, thumbnails).
constexpr qint64 kSpareBytes = 16 * 1024 * 1024;

// Hidden and system entries are listed too, so nothing in a record folder is left out of sizing or
// copying.
const QDir::Filters kEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Sums the file sizes below entry. Links count as zero and folders past kMaxDepth add nothing,
// which matches what Copier will actually copy.
qint64 bytesIn(const QFileInfo &entry, int depth)
{
    if (entry.isSymLink() || depth > kMaxDepth)
        return 0;
    if (!entry.isDir())
        return entry.size();
    qint64 total = 0;
    for (const QFileInfo &child : QDir(entry.filePath()).entryInfoList(kEntries))
        total += bytesIn(child, depth + 1);
    return total;
}

class Copier
{
public:
    explicit Copier(Stashly1ImportFiles::Result &result)
        : m_result(result)
    {
    }

    // Copies a file or a folder with everything in it; links are not followed.
    bool copy(const QFileInfo &from, const QString &to, int depth, QString *error)
    {
        std::error_code ignored;
        // symlink_status looks at the entry itself, so a link is seen as a link and not as
        // whatever it points to.
        const auto type = std::filesystem::symlink_status(from.filePath().toStdString(), ignored).type();
        if (type == std::filesystem::file_type::symlink) {
            m_result.problems << QStringLiteral("%1 is a link and was not copied.").arg(from.filePath());
            // A skipped entry is a problem, not a failure: the copy goes on and returns true.
            return true;
        }
        // Pipes and devices would block the copy or read without end.
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory) {
            m_result.problems << QStringLiteral("%1 is not a file and was not copied.").arg(from.filePath());
            return true;
        }
        if (depth > kMaxDepth) {
            m_result.problems << QStringLiteral("%1 nests too deep and was not copied.").arg(from.filePath());
            return true;
        }
        if (type == std::filesystem::file_type::regular) {
            // QFile::copy fills a temporary file and renames it: a file is there whole or not at all.
            QFile source(from.filePath());
            if (!source.copy(to)) {
                *error = QStringLiteral("%1: %2").arg(from.filePath(), source.errorString());
                return false;
            }
            // Only top-level entries are recorded, because removing a copied folder removes
            // everything copied into it.
            if (depth == 0)
                m_result.written << to;
            return true;
        }
        // mkdir fails when `to` already exists; run calls copy only for destinations that are not
        // there.
        if (!QDir().mkdir(to)) {
            *error = QStringLiteral("The folder %1 could not be made.").arg(to);
            return false;
        }
        if (depth == 0)
            m_result.written << to;
        // Children are copied in name order, and the first failure ends the whole copy with its
        // error.
        for (const QFileInfo &child : QDir(from.filePath()).entryInfoList(kEntries, QDir::Name))
            if (!copy(child, QDir(to).filePath(child.fileName()), depth + 1, error))
                return false;
        return true;
    }

private:
    Stashly1ImportFiles::Result &m_result;
};

// The picture of the record's photo file, at most thumbnailSize on its long side.
QImage thumbnailImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int limit = Stashly1ImportFiles::thumbnailSize;
    // Asking the reader for a scaled size decodes a large photo straight at thumbnail size, e.g.
    // 4000 × 3000 becomes 512 × 384.
    if (size.isValid() && (size.width() > limit || size.height() > limit))
        reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // This second scaling covers images whose size was not known before reading, so the long side
    // never exceeds thumbnailSize.
    if (!image.isNull() && (image.width() > limit || image.height() > limit))
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The thumbnail in a temporary file renamed into place: whole or not at all.
// Unlike a single file saved, a thousand in a row are not each flushed to the
// disk; the store's save at the end of the import is what must last.
bool writeJpeg(const QImage &image, const QString &path, QString *error)
{
    // The temporary file sits beside path, so the rename stays on one volume.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(Stashly1ImportFiles::thumbnailQuality);
    if (!file.open() || !writer.write(image) || !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, file.error() ? file.errorString() : writer.errorString());
        return false;
    }
    // QFile::rename does not replace an existing file, so an old thumbnail is removed first.
    QFile::remove(path);
    if (!file.rename(path)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // After the rename the temporary file's name is path, so without this its destructor would
    // delete the finished thumbnail. On any earlier return it removes the partial file.
    file.setAutoRemove(false);
    return true;
}

void makeThumbnails(Stashly1ImportFiles::Result &result, const QString &package, const QSet<QString> &known,
                    const std::atomic<bool> *cancel)
{
    for (const OldStoreObject &object : std::as_const(result.store.objects)) {
        if (cancel && cancel->load())
            return;
        // Only objects that become records get thumbnails.
        if (Stashly1ImportMigration::destinationEntity(object.entity) != Record::Entity)
            continue;
        const OldStoreObject::Value *id = object.attribute(QStringLiteral("recordID"));
        const OldStoreObject::Value *photo = object.attribute(QStringLiteral("photo"));
        const QVariant number
            = id ? Stashly1ImportMigration::convertValue(*id, AttributeDescription::Type::Number) : QVariant();
        // Only the file's own name: the old value may be a whole path, or a hostile one.
        const QString name = photo ? QFileInfo(photo->text).fileName() : QString();
        // Objects without a readable recordID or a photo name are skipped; convert makes no record
        // from an object without a readable recordID either.
        if (!number.isValid() || name.isEmpty() || name == QLatin1String(".."))
            continue;
        const QString recordID = Record::recordIDText(number.toDouble());
        const QString source = QDir(RecordPackageFiles::filesFolder(package, recordID)).filePath(name);
        std::error_code ignored;
        // Skipped here: records the library already has, a recordID that already got a thumbnail
        // earlier in this loop, and photos that are missing or not a regular file.
        if (known.contains(recordID) || result.thumbnails.contains(recordID)
            || !std::filesystem::is_regular_file(QFile::encodeName(source).toStdString(), ignored))
            continue;
        // A thumbnail that cannot be read or written is a problem, not a failure, and the import
        // keeps going.
        const QImage image = thumbnailImage(source);
        if (image.isNull()) {
            result.problems
                << QStringLiteral("The photo %1 could not be read; the record keeps no thumbnail.").arg(source);
            continue;
        }
        const QString target = RecordPackageFiles::thumbnailPath(package, recordID);
        QString error;
        if (writeJpeg(image, target, &error)) {
            result.written << target;
            result.thumbnails.insert(recordID);
        } else {
            result.problems << error;
        }
    }
}

} // namespace

void Stashly1ImportFiles::removeWritten(const QStringList &written)
{
    // Entries are undone newest first, reversing the order they were written.
    for (auto it = written.crbegin(); it != written.crend(); ++it) {
        const QFileInfo entry(*it);
        // A link to a folder is removed as a link, never by deleting what it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(*it).removeRecursively();
        else
            QFile::remove(*it);
    }
}

Stashly1ImportFiles::Result Stashly1ImportFiles::run(const QString &folder, const QString &package,
                                                     const QSet<QString> &knownRecordIDs, const Progress &progress,
                                                     const std::atomic<bool> *cancel)
{
    Result result;
    const QDir old(folder);
    const QDir target(package);
    // Without a readable store nothing is copied, and the failure text carries the reader's
    // problems.
    result.store = OldStoreReader::readFile(old.filePath(Stashly1DBLocator::storeFileName));
    if (!result.store.readable) {
        result.failure = QStringLiteral("The old store %1 could not be read. %2")
                             .arg(old.filePath(Stashly1DBLocator::storeFileName), result.store.problems.join(u' '));
        return result;
    }

    const QFileInfoList inbox = QDir(old.filePath(Stashly1DBLocator::inboxName)).entryInfoList(kEntries, QDir::Name);
    const QFileInfoList repository
        = QDir(old.filePath(Stashly1DBLocator::repositoryName)).entryInfoList(kEntries, QDir::Name);
    const QString inboxTarget = target.filePath(Stashly1DBLocator::inboxName);
    const QString filesTarget = target.filePath(QStringLiteral("Files"));

    // Everything must fit before the first byte is copied.
    qint64 needed = kSpareBytes;
    // An entry whose name already exists in the package will not be copied, so it adds nothing to
    // the space needed.
    for (const QFileInfo &entry : inbox)
        if (!QFileInfo::exists(QDir(inboxTarget).filePath(entry.fileName())))
            needed += bytesIn(entry, 0);
    for (const QFileInfo &entry : repository)
        if (!QFileInfo::exists(QDir(filesTarget).filePath(entry.fileName())))
            needed += bytesIn(entry, 0);
    const qint64 free = Workspace::freeSpace(package);
    // A negative free space is taken as unknown, and the check is skipped. Example: needing
    // 16,800,001 bytes reports 17 MB (rounded up), and 12,345,678 bytes free reports 12 MB
    // (rounded down).
    if (free >= 0 && free < needed) {
        result.failure = QStringLiteral("There is not enough free space for the import: it needs %1 MB, and %2 MB "
                                        "are free.")
                             .arg((needed + 999999) / 1000000)
                             .arg(free / 1000000);
        return result;
    }
    if (!QDir().mkpath(inboxTarget) || !QDir().mkpath(filesTarget)
        || !QDir().mkpath(target.filePath(QStringLiteral("Thumbnails")))) {
        result.failure = QStringLiteral("The folders of the library %1 could not be made.").arg(package);
        return result;
    }

    // Progress takes one step per top-level entry, whether that entry is copied or already
    // present.
    const qint64 maximum = inbox.size() + repository.size();
    qint64 done = 0;
    if (progress)
        progress(0, maximum, QStringLiteral("Copying..."));
    Copier copier(result);
    const auto copyAll = [&](const QFileInfoList &entries, const QString &to, bool records) {
        for (const QFileInfo &entry : entries) {
            if (cancel && cancel->load()) {
                result.cancelled = true;
                return false;
            }
            const QString destination = QDir(to).filePath(entry.fileName());
            // An existing destination, or a link that exists but points nowhere, is never
            // overwritten. For record folders it is counted as present.
            if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
                if (records)
                    ++result.foldersPresent;
            } else {
                if (records)
                    Log::trace(QStringLiteral("copying: %1").arg(entry.fileName()));
                QString error;
                if (!copier.copy(entry, destination, 0, &error)) {
                    Log::always(QStringLiteral("Stashly2: File copy on import FAILED. Error: %1").arg(error));
                    result.failure = error;
                    return false;
                }
                // This raises foldersCopied for a record folder and inboxFilesCopied for an inbox
                // entry.
                ++(records ? result.foldersCopied : result.inboxFilesCopied);
            }
            if (progress)
                progress(++done, maximum, QStringLiteral("Copying..."));
            Log::trace(QStringLiteral("copy progress: %1").arg(double(done)));
        }
        return true;
    };
    Log::always(QStringLiteral("Stashly2: Import: Adding StashInbox files..."));
    bool copied = copyAll(inbox, inboxTarget, false);
    Log::always(QStringLiteral("Stashly2: Import: Adding Record files..."));
    // The && skips the record folders when the inbox copy failed or was cancelled.
    copied = copied && copyAll(repository, filesTarget, true);
    if (copied) {
        // Thumbnails have no count of steps, so progress switches to "Importing..." with no known
        // end.
        if (progress)
            progress(0, 0, QStringLiteral("Importing..."));
        makeThumbnails(result, package, knownRecordIDs, cancel);
        // Cancellation is read again, because makeThumbnails returns early without reporting that
        // it did.
        result.cancelled = cancel && cancel->load();
    }
    // On failure or cancel everything listed is removed and the list is cleared, so no removed
    // path is reported as written; problems and counts stay.
    if (!copied || result.cancelled) {
        removeWritten(result.written);
        result.written.clear();
    }
    return result;
}
