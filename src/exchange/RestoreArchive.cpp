/*
 * Checks a ZIP backup of a library package and, for expand, unpacks it into a target folder. run
 * does both jobs. It first walks every entry and rejects links, special files, paths that leave
 * the folder, and any layout other than one top folder ending in the package suffix with the store
 * and four folders. It checks the list in the optional table of contents, then the free space. It
 * then streams each entry into a hidden staging folder while hashing it, and compares the hashes
 * and the store's record count with the table of contents. Only at the end is the package renamed
 * into the target folder, never over an existing name. verify writes only the store's files, in a
 * temporary folder that is removed afterwards.
 */
#include "exchange/RestoreArchive.h"

#include "base/Log.h"
#include "core/Library.h"
#include "core/LibraryLock.h"
#include "exchange/BackupArchive.h"
#include "exchange/BackupManifest.h"
#include "exchange/ChunkHasher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

// The size of each read from the archive. Cancellation and progress are checked once per read.
constexpr qint64 kChunk = 256 * 1024;
// A table of contents larger than this is not read: its JSON stays empty and is handed to fromJson
// as it is.
constexpr qint64 kMaxManifest = 64 * 1024 * 1024;
// Room kept free beyond the expanded data, for the folders and the file system.
constexpr qint64 kSpareBytes = 1024 * 1024;

// The archive is only read, so closing it with zip_discard writes nothing back.
struct Discard
{
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using Zip = std::unique_ptr<zip_t, Discard>;

// One entry kept from the checking pass for the writing pass; `index` is its number in the
// archive, and `size` is 0 for folders.
struct Item
{
    zip_uint64_t index = 0;
    QString relative; // inside the package
    bool folder = false;
    qint64 size = 0;
};

// A Result carrying only the failure kind and its message; every other field keeps its default.
RestoreArchive::Result failed(RestoreArchive::Failure failure, const QString &error)
{
    RestoreArchive::Result r;
    r.failure = failure;
    r.error = error;
    return r;
}

// Lock files and the store's shared-memory file belong to whoever had the
// library open when it was zipped.
bool leftOut(const QString &relative)
{
    // Compared with the whole path inside the package, so only files directly under the package
    // folder are left out.
    return relative == QLatin1String(".inuse") || relative == LibraryLock::FileName
        || relative == Library::StoreFileName + QStringLiteral("-shm");
}

QString uniqueName(const QString &folder, const QString &name)
{
    const QString suffix = Library::PackageSuffix;
    const QString base = name.chopped(suffix.size());
    QString candidate = name;
    // QFileInfo::exists follows links, so a dangling link is caught by isSymLink and also counts
    // as taken. For a name N plus the suffix, the tries are N 2, N 3, and so on, each with the
    // suffix. `name` must end with the suffix; run has checked that before calling.
    for (int n = 2;
         QFileInfo::exists(QDir(folder).filePath(candidate)) || QFileInfo(QDir(folder).filePath(candidate)).isSymLink();
         ++n)
        candidate = QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix);
    return QDir(folder).filePath(candidate);
}

} // namespace

const QStringList &RestoreArchive::packageEntries()
{
    // The order matters: Result::present is indexed by it, entry 0 must be a file and the others
    // folders, and the log line in run prints the flags in this order.
    static const QStringList names { Library::StoreFileName, QStringLiteral("Files"), QStringLiteral("StashInbox"),
                                     QStringLiteral("Thumbnails"), QStringLiteral("Temp") };
    return names;
}

RestoreArchive::Result RestoreArchive::expand(const QString &archivePath, const QString &targetFolder,
                                              const ArchiveProgress &progress)
{
    return run(archivePath, targetFolder, true, progress);
}

RestoreArchive::Result RestoreArchive::verify(const QString &archivePath, const ArchiveProgress &progress)
{
    return run(archivePath, {}, false, progress);
}

RestoreArchive::Result RestoreArchive::run(const QString &archivePath, const QString &targetFolder, bool keep,
                                           const ArchiveProgress &progress)
{
    // A folder, pipe or device is named as what it is rather than by the
    // ZIP library's "Operation not supported".
    const QFileInfo source(archivePath);
    // exists() follows links, so a link to a regular file passes as a file, and a broken link is
    // caught only by isSymLink.
    if ((source.exists() || source.isSymLink()) && !source.isFile())
        return failed(Failure::Damaged,
                      QStringLiteral("%1 is not a ZIP archive: it is %2.")
                          .arg(archivePath,
                               source.isDir()           ? QStringLiteral("a folder")
                                   : source.isSymLink() ? QStringLiteral("a broken link")
                                                        : QStringLiteral("no regular file")));
    int zerr = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks when it opens the archive.
    Zip zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        // A missing file or an I/O error makes the archive unreadable; any other code means it is
        // damaged.
        const bool io = zerr == ZIP_ER_NOENT || zerr == ZIP_ER_OPEN || zerr == ZIP_ER_READ;
        return failed(io ? Failure::Unreadable : Failure::Damaged,
                      QStringLiteral("%1 is not a readable ZIP archive: %2").arg(archivePath, why));
    }

    // Every entry is judged before a byte is written.
    QString top;
    bool oneFolder = true;
    std::optional<zip_uint64_t> manifestIndex;
    std::vector<Item> items;
    qint64 total = 0;
    Result result;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name)
            return failed(
                Failure::Damaged,
                QStringLiteral("%1 is damaged: %2").arg(archivePath, QString::fromLocal8Bit(zip_strerror(zip.get()))));
        const QString name = QString::fromUtf8(st.name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip.get(), zip_uint64_t(i), 0, &system, &attributes);
        // The upper 16 bits of the external attributes hold the Unix mode for entries made on
        // Unix. A type of 0 means no mode was recorded and is let through.
        const mode_t type = mode_t(attributes >> 16) & S_IFMT;
        if (system == ZIP_OPSYS_UNIX && type != 0 && type != S_IFREG && type != S_IFDIR)
            return failed(Failure::Unsafe,
                          QStringLiteral("The archive holds \"%1\", a link or special file, which a library never has.")
                              .arg(name));
        const bool folder = name.endsWith(QLatin1Char('/'));
        QStringList parts = name.split(QLatin1Char('/'));
        if (folder)
            parts.removeLast();
        // Examples: "Lib/a//b" has an empty part, "../x" a parent step, and "/x" a leading slash,
        // and each is refused. "Lib/Files/" splits into "Lib" and "Files" once its trailing empty
        // part is dropped.
        const bool bad = name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name.contains(QChar(0)) || parts.isEmpty()
            || std::any_of(parts.cbegin(), parts.cend(), [](const QString &p) {
                             return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
                         });
        if (bad)
            return failed(
                Failure::Unsafe,
                QStringLiteral("The archive holds \"%1\", a path that would lead outside its folder.").arg(name));
        // A loose file at the top is allowed only as the first table of contents; a second one, or
        // any other loose file, means the archive is not one folder.
        if (parts.size() == 1 && !folder) {
            if (name == BackupManifest::FileName && !manifestIndex)
                manifestIndex = zip_uint64_t(i);
            else
                oneFolder = false;
            continue;
        }
        // That folder is skipped entirely and never becomes the top folder.
        if (parts.first() == QLatin1String("__MACOSX"))
            continue;
        if (top.isEmpty())
            top = parts.first();
        else if (parts.first() != top)
            oneFolder = false;
        const QString relative = parts.mid(1).join(QLatin1Char('/'));
        // An empty relative path is the top folder's own entry.
        if (relative.isEmpty() || leftOut(relative))
            continue;
        // parts.at(1) exists because a non-empty relative path needs at least two parts. The store
        // counts only as a file directly under the top folder. Each of the four folders counts
        // once a folder entry or something inside it is seen; for example, "Lib/Files/a.jpg" marks
        // Files. Names not in the list give -1 and mark nothing.
        const qsizetype entry = packageEntries().indexOf(parts.at(1));
        if (entry == 0 ? (parts.size() == 2 && !folder) : (entry > 0 && (folder || parts.size() > 2)))
            result.present[entry] = true;
        // Each size and the running total stay at or below a quarter of the largest qint64. Adding
        // one to the other therefore stays below half of it and cannot overflow.
        if (!folder && st.size > zip_uint64_t(std::numeric_limits<qint64>::max() / 4))
            return failed(Failure::Unsafe,
                          QStringLiteral("The archive claims an impossible size for \"%1\".").arg(name));
        items.push_back({ zip_uint64_t(i), relative, folder, folder ? 0 : qint64(st.size) });
        total += items.back().size;
        if (total > std::numeric_limits<qint64>::max() / 4)
            return failed(Failure::Unsafe, QStringLiteral("The archive claims an impossible size."));
    }
    const bool allPresent = std::all_of(std::begin(result.present), std::end(result.present), [](bool b) { return b; });
    // Any failed condition logs which of the five entries were seen, in packageEntries order.
    if (!oneFolder || top.isEmpty() || !allPresent || !top.endsWith(Library::PackageSuffix)) {
        Log::always(
            QStringLiteral("Stashly2: Restore from backup error: DB:%1 Files:%2 StashInbox:%3 Thumbs:%4 Temp:%5")
                .arg(int(result.present[0]))
                .arg(int(result.present[1]))
                .arg(int(result.present[2]))
                .arg(int(result.present[3]))
                .arg(int(result.present[4])));
        result.failure = Failure::NotALibrary;
        result.error = QStringLiteral("%1 does not hold one library folder with its store and its four folders.")
                           .arg(archivePath);
        return result;
    }

    // Without a table of contents the archive still restores, but no file list or hash is
    // compared; hasManifest tells the caller which happened.
    std::optional<BackupManifest> manifest;
    if (manifestIndex) {
        zip_stat_t st;
        zip_stat_index(zip.get(), *manifestIndex, 0, &st);
        QByteArray json;
        if (qint64(st.size) <= kMaxManifest) {
            json.resize(qsizetype(st.size));
            zip_file_t *file = zip_fopen_index(zip.get(), *manifestIndex, 0);
            const zip_int64_t n = file ? zip_fread(file, json.data(), st.size) : -1;
            // Any failed open, short read or close error leaves `json` empty.
            if (!file || n != zip_int64_t(st.size) || zip_fclose(file) != 0)
                json.clear();
        }
        QString why;
        manifest = BackupManifest::fromJson(json, &why);
        if (!manifest)
            return failed(Failure::Damaged, QStringLiteral("%1 is damaged: %2.").arg(archivePath, why));
        if (manifest->package != top)
            return failed(
                Failure::Damaged,
                QStringLiteral("%1 is damaged: its table of contents names another library.").arg(archivePath));
        qsizetype files = 0;
        // Each file must be listed. A listed file that the archive lacks shows up as a count
        // difference; for example, 10 listed and 9 present gives "1 of its files are missing".
        for (const Item &item : items) {
            if (item.folder)
                continue;
            ++files;
            if (!manifest->files.contains(item.relative))
                return failed(Failure::Damaged,
                              QStringLiteral("%1 is damaged: %2 is not in its table of contents.")
                                  .arg(archivePath, item.relative));
        }
        if (files != manifest->files.size())
            return failed(Failure::Damaged,
                          QStringLiteral("%1 is damaged: %2 of its files are missing.")
                              .arg(archivePath)
                              .arg(manifest->files.size() - files));
        result.hasManifest = true;
    }

    if (keep) {
        const qint64 free = progress.free(targetFolder);
        if (free < 0)
            return failed(Failure::Unreadable, QStringLiteral("The free space of %1 is unknown.").arg(targetFolder));
        // For example, 5,000,000 bytes to expand needs at least 6,048,576 bytes free.
        if (free < total + kSpareBytes)
            return failed(Failure::NotEnoughSpace,
                          QStringLiteral("%1 expands to %2 bytes; %3 has %4 bytes free.")
                              .arg(archivePath)
                              .arg(total)
                              .arg(targetFolder)
                              .arg(free));
    }

    // Expanded into a hidden folder that goes away with everything in it
    // unless the package is moved out at the end.
    QTemporaryDir staging(keep ? QDir(targetFolder).filePath(QStringLiteral(".stashly-restore-XXXXXX"))
                               : QDir::tempPath() + QStringLiteral("/stashly-verify-XXXXXX"));
    if (!staging.isValid())
        return failed(Failure::WriteFailed,
                      QStringLiteral("No working folder can be made: %1").arg(staging.errorString()));
    const QString package = staging.filePath(top);
    QDir root(staging.path());
    // Makes the package's folders even when the archive holds no entry for them. Failures are
    // ignored here and surface when a file inside is opened.
    for (const QString &folder : Library::folderNames())
        root.mkpath(top + QLatin1Char('/') + folder);

    ChunkHasher hasher;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    for (size_t n = 0; n < items.size(); ++n) {
        const Item &item = items[n];
        const QString path = package + QLatin1Char('/') + item.relative;
        if (item.folder) {
            if (!root.mkpath(top + QLatin1Char('/') + item.relative))
                return failed(Failure::WriteFailed, QStringLiteral("The folder %1 cannot be made.").arg(path));
            continue;
        }
        // verify writes only paths beginning with the store's name, which checkStore needs; every
        // other file is still read and hashed, just not kept.
        const bool write = keep || item.relative.startsWith(Library::StoreFileName);
        QFile out(path);
        if (write) {
            root.mkpath(QFileInfo(top + QLatin1Char('/') + item.relative).path());
            // NewOnly refuses an existing file, so a name that appears twice in the archive is
            // reported as unsafe instead of being overwritten.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                return QFileInfo::exists(path)
                    ? failed(Failure::Unsafe, QStringLiteral("The archive holds \"%1\" twice.").arg(item.relative))
                    : failed(Failure::WriteFailed,
                             QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
        }
        zip_file_t *file = zip_fopen_index(zip.get(), item.index, 0);
        if (!file)
            return failed(Failure::Damaged,
                          QStringLiteral("%1 cannot be read from the archive: %2")
                              .arg(item.relative, QString::fromLocal8Bit(zip_strerror(zip.get()))));
        // Hashes are kept per item number and are named by their relative path when `end` is
        // called.
        hasher.begin(int(n));
        qint64 written = 0;
        QString why;
        for (;;) {
            if (progress.isCancelled()) {
                zip_fclose(file);
                return failed(Failure::Cancelled, QStringLiteral("The restore was cancelled."));
            }
            const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                why = QString::fromLocal8Bit(zip_file_strerror(file));
                break;
            }
            if (got == 0)
                break;
            written += got;
            // Stops as soon as an entry yields more than its stated size, so the disk use never
            // passes the total checked against the free space.
            if (written > item.size) {
                why = QStringLiteral("it holds more than its stated size");
                break;
            }
            hasher.add(int(n), buffer.constData(), got);
            if (write && out.write(buffer.constData(), got) != got) {
                zip_fclose(file);
                return failed(Failure::WriteFailed,
                              QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
            }
            done += got;
            progress.tell(done, total);
        }
        const int closed = zip_fclose(file);
        // A close error from libzip, or fewer bytes than stated, makes the entry damaged.
        if (why.isEmpty() && (closed != 0 || written != item.size))
            why = QStringLiteral("it is incomplete");
        if (!why.isEmpty())
            return failed(
                Failure::Damaged,
                QStringLiteral("%1 is damaged: %2 cannot be read (%3).").arg(archivePath, item.relative, why));
        hasher.end(int(n), item.relative);
        if (write && !out.flush())
            return failed(Failure::WriteFailed,
                          QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    }
    if (manifest) {
        // Each hashed file must carry the digest its table of contents records.
        const QMap<QString, QByteArray> sums = hasher.results();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            if (manifest->files.value(it.key()) != it.value())
                return failed(
                    Failure::Damaged,
                    QStringLiteral("%1 is damaged: %2 is not what was backed up.").arg(archivePath, it.key()));
    }

    // The store must open, read-only, pass SQLite's check and hold what the
    // table of contents says.
    QString why;
    // checkStore also fills result.records with the store's record count.
    if (!BackupArchive::checkStore(QDir(package).filePath(Library::StoreFileName), &result.records, &why))
        return failed(Failure::Damaged,
                      QStringLiteral("%1 holds a store that cannot be used: %2").arg(archivePath, why));
    if (manifest && result.records != manifest->recordCount)
        return failed(Failure::Damaged,
                      QStringLiteral("%1 is damaged: its store holds %2 records, not %3.")
                          .arg(archivePath)
                          .arg(result.records)
                          .arg(manifest->recordCount));

    if (keep) {
        // Never over anything, not even an empty folder that appeared meanwhile.
        QString final;
        // Stays -1 until a rename succeeds. Only EEXIST, meaning a name taken between uniqueName's
        // check and the rename, leads to another try, with at most 100 tries; any other error
        // stops at once. RENAME_NOREPLACE makes the rename fail rather than replace anything.
        int moved = -1;
        for (int attempt = 0; attempt < 100 && moved != 0; ++attempt) {
            final = uniqueName(targetFolder, top);
            moved = ::renameat2(AT_FDCWD, QFile::encodeName(package).constData(), AT_FDCWD,
                                QFile::encodeName(final).constData(), RENAME_NOREPLACE);
            if (moved != 0 && errno != EEXIST)
                break;
        }
        if (moved != 0)
            return failed(Failure::WriteFailed,
                          QStringLiteral("%1 cannot be made: %2").arg(final, qt_error_string(errno)));
        result.packagePath = final;
    }
    // The staging folder is removed on return; after a move the package is no longer inside it.
    result.failure = Failure::None;
    return result;
}
