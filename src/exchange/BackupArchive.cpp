/*
 * Writes a library package into a zip archive and counts the records of a store. write first
 * snapshots the store into a scratch folder beside the archive and counts its records. collect
 * then lists the rest of the package in name order, and each file is registered with libzip as a
 * callback source served by readSource. libzip pulls the data during zip_close; while it does,
 * ChunkHasher works out each file's checksum and the progress is told the bytes read so far. The
 * manifest is registered last and its JSON is made only when libzip opens it, from the hasher's
 * results. countRecords, used by snapshotStore and checkStore, opens a short-lived read-only
 * SQLite connection.
 */
#include "exchange/BackupArchive.h"

#include "base/Log.h"
#include "base/Workspace.h"
#include "core/Library.h"
#include "core/LibraryLock.h"
#include "core/PackageCopy.h"
#include "exchange/BackupManifest.h"
#include "exchange/ChunkHasher.h"
#include "store/Stashly2_DataModel.h"
#include "store/StoreFileCheck.h"
#include "store/StoreSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

qint64 ArchiveProgress::free(const QString &path) const
{
    // The injected hook (tests) wins; otherwise Workspace measures the volume.
    return freeSpace ? freeSpace(path) : Workspace::freeSpace(path);
}

namespace {

// Files whose first bytes look like noise are compressed already: deflating
// them again costs time and gains nothing.
bool looksCompressed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 64 KiB is sampled. A file of under 4096 bytes is always deflated, since it is too
    // short to judge.
    const QByteArray sample = file.read(64 * 1024);
    if (sample.size() < 4096)
        return false;
    std::array<int, 256> counts {};
    for (char c : sample)
        ++counts[uchar(c)];
    // Shannon entropy in bits per byte, at most 8. Bytes spread evenly over all 256 values give 8.
    // Text using about 60 symbols evenly gives about 5.9 and is deflated; only entropy above 7.5
    // is stored uncompressed.
    double bits = 0;
    for (int n : counts)
        if (n > 0) {
            const double p = double(n) / sample.size();
            bits -= p * std::log2(p);
        }
    return bits > 7.5;
}

// One archive entry. The position of an entry in Writer::entries is its order in the archive.
struct Entry
{
    QString name; // in the archive
    QString source; // on disk; empty for a folder
    QString relative; // inside the package, for the manifest
    qint64 size = 0;
    time_t mtime = 0;
};

// The package's entries in a stable order; the store comes from the snapshot.
void collect(const QString &folder, const QString &prefix, const QString &relative, std::vector<Entry> &out)
{
    // These names are skipped only at the top of the package (relative empty). The store and its
    // -wal, -shm and -journal files are replaced by the snapshot, and the lock files are left out.
    static const QStringList skipped { Library::StoreFileName,
                                       Library::StoreFileName + QStringLiteral("-wal"),
                                       Library::StoreFileName + QStringLiteral("-shm"),
                                       Library::StoreFileName + QStringLiteral("-journal"),
                                       QStringLiteral(".inuse"),
                                       LibraryLock::FileName };
    const QFileInfoList items
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : items) {
        const QString name = info.fileName();
        if (relative.isEmpty() && skipped.contains(name))
            continue;
        const QString rel = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        // Links and special files are logged and left out, so the archive holds only plain files
        // and folders.
        if (info.isSymLink() || !(info.isDir() || info.isFile())) {
            Log::always(QStringLiteral("Stashly: backup leaves out %1: not a plain file or folder").arg(rel));
            continue;
        }
        const time_t mtime = time_t(info.lastModified().toSecsSinceEpoch());
        if (info.isDir()) {
            // A folder's entry, with its trailing "/", comes before its contents, which the
            // recursion appends right after it.
            out.push_back({ prefix + rel + QLatin1Char('/'), {}, rel, 0, mtime });
            collect(info.filePath(), prefix, rel, out);
        } else {
            out.push_back({ prefix + rel, info.filePath(), rel, info.size(), mtime });
        }
    }
}

// The writing job: libzip pulls each file through readFile() while the
// checksums are worked out on a second thread.
struct Writer
{
    // Holds a reference to the caller's progress, so the progress must outlive the Writer; in
    // write it does.
    explicit Writer(const ArchiveProgress &p)
        : progress(p)
    {
    }
    const ArchiveProgress &progress;
    ChunkHasher hasher;
    BackupManifest manifest;
    std::vector<Entry> entries;
    qint64 total = 0;
    qint64 done = 0;
    bool cancelled = false;
    QString error;
};

struct FileSource
{
    Writer *writer = nullptr;
    const Entry *entry = nullptr;
    int index = -1;
    std::unique_ptr<QFile> file; // while libzip reads it: thousands of files, one open
    QByteArray generated; // the manifest, made when it is opened
    qint64 position = 0;
    // The error of this source alone, handed to libzip through ZIP_SOURCE_ERROR.
    zip_error_t error;
};

zip_int64_t readSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *s = static_cast<FileSource *>(state);
    Writer &w = *s->writer;
    // The manifest is the one source with no entry.
    const bool isManifest = !s->entry;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (isManifest) {
            // The checksums are taken only now, so this relies on every file source having been
            // closed before libzip opens the manifest.
            w.manifest.files = w.hasher.results();
            s->generated = w.manifest.toJson();
            s->position = 0;
            return 0;
        }
        // A file that turned into a link since the listing is not followed.
        s->file = std::make_unique<QFile>(s->entry->source);
        // QFile would follow a link, so the link test comes first. A failed open stops the archive
        // with w.error naming the file.
        if (QFileInfo(s->entry->source).isSymLink() || !s->file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            w.error = QStringLiteral("%1 cannot be read: %2").arg(s->entry->source, s->file->errorString());
            s->file.reset();
            zip_error_set(&s->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        // The hasher is keyed by the source's index, its position in `sources`.
        w.hasher.begin(s->index);
        return 0;
    case ZIP_SOURCE_READ: {
        // Cancel is tested before every read, so a cancel takes effect within one read.
        // w.cancelled lets write report a cancel as such, not as an error.
        if (w.progress.isCancelled()) {
            w.cancelled = true;
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        if (isManifest) {
            // Serves the rest of the generated JSON; 0 once it is all read tells libzip the end.
            const qint64 n = std::min<qint64>(qint64(length), s->generated.size() - s->position);
            memcpy(data, s->generated.constData() + s->position, size_t(n));
            s->position += n;
            return n;
        }
        // A result of 0 is the end of the file. Bytes are hashed and counted before they go to
        // libzip, so done is the bytes read, not the bytes written.
        const qint64 n = s->file->read(static_cast<char *>(data), qint64(length));
        if (n < 0) {
            w.error = QStringLiteral("%1 cannot be read: %2").arg(s->entry->source, s->file->errorString());
            zip_error_set(&s->error, ZIP_ER_READ, 0);
            return -1;
        }
        if (n > 0) {
            w.hasher.add(s->index, static_cast<const char *>(data), n);
            w.done += n;
            w.progress.tell(w.done, w.total);
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (!isManifest) {
            s->file.reset();
            // The checksum is filed under the path inside the package, the name the manifest uses.
            w.hasher.end(s->index, s->entry->relative);
        }
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // The manifest is dated now, and its size is left unknown because the JSON is not made
        // until it is opened. Files take their size and time from the listing.
        st->mtime = isManifest ? time(nullptr) : s->entry->mtime;
        st->valid |= ZIP_STAT_MTIME;
        if (!isManifest) {
            st->size = zip_uint64_t(s->entry->size);
            st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands ends with -1; any other command falls to the default and
        // fails.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString zipError(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_strerror(archive));
}

} // namespace

bool BackupArchive::snapshotStore(const QString &storePath, const QString &copyPath, qint64 *records, QString *error)
{
    // A reader beside any writer: the copy holds the last save whole, the
    // write-ahead log folded in, and never holds a writer up.
    // The snapshot is checked there already; here it is only counted.
    return PackageCopy::snapshotStore(storePath, copyPath, error) && countRecords(copyPath, records, error);
}

bool BackupArchive::checkStore(const QString &storePath, qint64 *records, QString *error)
{
    const StoreFileCheck::Result check = StoreFileCheck::check(storePath, Stashly2_DataModel::model());
    if (check.status != StoreFileCheck::Status::Ok) {
        *error = check.message;
        return false;
    }
    // Counted on what was checked (a store with a log is checked on a recovered copy).
    return countRecords(check.recoveredFolder ? check.recoveredFile : storePath, records, error);
}

bool BackupArchive::countRecords(const QString &storePath, qint64 *records, QString *error)
{
    const ManagedObjectModel &model = Stashly2_DataModel::model();
    // Qt keeps connections in a table keyed by name, so each call gets its own name; the counter
    // is atomic because counts may run on several threads at once.
    static std::atomic<int> counter { 0 };
    const QString name = QStringLiteral("stashly-count-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        ok = db.open()
            && q.exec(QStringLiteral("SELECT count(*) FROM %1")
                          .arg(StoreSchema::quoted(StoreSchema::entityTable(*model.entity(QStringLiteral("Record"))))))
            && q.next();
        if (ok)
            *records = q.value(0).toLongLong();
        else
            *error = QStringLiteral("The records of \"%1\" cannot be counted: %2").arg(storePath, q.lastError().text());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

BackupArchive::Result BackupArchive::write(const QString &packagePath, const QString &archivePath,
                                           const ArchiveProgress &progress)
{
    Result result;
    // The package's folder name becomes the top folder in the archive: a package at "/x/Lib" is
    // stored under "Lib/".
    const QString package = QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());
    const QString folderName = QFileInfo(package).fileName();
    const QString prefix = folderName + QLatin1Char('/');

    // The snapshot waits beside the archive, out of the package.
    QTemporaryDir scratch(QFileInfo(archivePath).absolutePath() + QStringLiteral("/.stashly-backup-XXXXXX"));
    if (!scratch.isValid()) {
        result.error
            = QStringLiteral("No working folder can be made beside %1: %2").arg(archivePath, scratch.errorString());
        return result;
    }
    const QString snapshot = scratch.filePath(Library::StoreFileName);
    if (!snapshotStore(QDir(package).filePath(Library::StoreFileName), snapshot, &result.records, &result.error))
        return result;

    Writer w(progress);
    w.manifest.package = folderName;
    w.manifest.recordCount = result.records;
    // The top folder comes first, then the snapshot under the store's usual name, dated now.
    // collect adds everything else after these two.
    w.entries.push_back({ prefix, {}, {}, 0, time_t(QFileInfo(package).lastModified().toSecsSinceEpoch()) });
    w.entries.push_back({ prefix + Library::StoreFileName, snapshot, Library::StoreFileName, QFileInfo(snapshot).size(),
                          time(nullptr) });
    collect(package, prefix, {}, w.entries);
    // Folders add 0. The manifest is not in the total, so done reaches total when the last file
    // has been read.
    for (const Entry &e : w.entries)
        w.total += e.size;

    int zerr = 0;
    // libzip writes nothing until zip_close.
    zip_t *zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        result.error = QStringLiteral("%1 cannot be written: %2")
                           .arg(archivePath, QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return result;
    }
    std::vector<std::unique_ptr<FileSource>> sources;
    // The FileSource objects stay alive in `sources` until write returns, because libzip calls
    // readSource with their raw pointers during zip_close. Indexes run 0, 1, 2 ... in order of
    // addition, so the manifest gets the last one.
    const auto add = [&](const Entry *entry, const QString &name) -> bool {
        auto state = std::make_unique<FileSource>();
        state->writer = &w;
        state->entry = entry;
        state->index = int(sources.size());
        zip_error_init(&state->error);
        zip_source_t *source = zip_source_function(zip, readSource, state.get());
        if (!source)
            return false;
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes the source only when zip_file_add succeeds; otherwise it is freed here.
            zip_source_free(source);
            return false;
        }
        // This reads the start of each file now, before the data pass; the manifest is always
        // deflated.
        const bool store = entry && looksCompressed(entry->source);
        zip_set_file_compression(zip, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // Unix mode bits go in the upper 16 bits of the external attributes: here a regular file
        // with mode 0644.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644u) << 16);
        sources.push_back(std::move(state));
        return true;
    };
    bool ok = true;
    for (const Entry &e : w.entries) {
        if (e.source.isEmpty()) {
            // Folders are written with mode 0755 and keep their own modification time.
            const zip_int64_t index = zip_dir_add(zip, e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
            ok = index >= 0
                && zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                    (S_IFDIR | 0755u) << 16)
                    == 0
                && zip_file_set_mtime(zip, zip_uint64_t(index), e.mtime, 0) == 0;
        } else {
            ok = add(&e, e.name);
        }
        if (!ok)
            break;
    }
    // Last, so that it is made once every checksum is known.
    ok = ok && add(nullptr, BackupManifest::FileName);
    // All the file reading, hashing, progress and cancel checks happen inside this call.
    if (ok)
        ok = zip_close(zip) == 0;
    if (!ok) {
        if (result.error.isEmpty())
            result.error = w.error.isEmpty() ? zipError(zip) : w.error;
        // Nothing reached archivePath: libzip writes beside it and renames
        // only in zip_close. Whatever stood there (an earlier backup) stays.
        zip_discard(zip);
        result.cancelled = w.cancelled;
        return result;
    }
    result.ok = true;
    // files counts the checksum results, which leaves out folders and the manifest; bytes is
    // everything read from the files.
    result.files = qint64(w.manifest.files.size());
    result.bytes = w.done;
    return result;
}
