/*
 * Copies a library package into a new folder for DatabaseRelocation's worker thread: the store,
 * the Files, Thumbnails and StashInbox folders, and an empty Temp folder. run counts entries for
 * progress, checks free space, creates the missing folders and snapshots the SQLite store with
 * VACUUM INTO. It then copies each top-level entry of the three folders, checking for cancellation
 * before each one, and finally syncs the target's filesystem. Any failure after folder creation
 * removes the highest folder the copy made. The FileOperations are swappable function objects;
 * standard() supplies the real ones.
 */
#include "core/PackageCopy.h"

#include "base/Workspace.h"
#include "core/Library.h"
#include "store/Stashly2_DataModel.h"
#include "store/StoreFileCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hidden and system entries are included so dotfiles are counted, copied and removed.
// NoDotAndDotDot keeps the walks from revisiting a folder or its parent.
constexpr auto AllEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

const QString FilesFolder = QStringLiteral("Files");
const QString ThumbnailsFolder = QStringLiteral("Thumbnails");
const QString InboxFolder = QStringLiteral("StashInbox");
const QString TempFolder = QStringLiteral("Temp");

QStringList entryNames(const QString &folder)
{
    // Names come back sorted. A missing folder yields an empty list, so an absent subfolder simply
    // copies nothing.
    return QDir(folder).entryList(AllEntries, QDir::Name);
}

// Bytes the copy will write: files only, links and special files count nothing.
qint64 bytesBelow(const QString &path)
{
    // A path that does not exist counts as zero, since it is neither a link nor a file and the
    // iterator finds nothing.
    const QFileInfo info(path);
    if (info.isSymLink())
        return 0;
    if (info.isFile())
        return info.size();
    qint64 total = 0;
    // Without the FollowSymlinks flag, linked folders are not walked.
    QDirIterator it(path, AllEntries, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!entry.isSymLink() && entry.isFile())
            total += entry.size();
    }
    return total;
}

QString readLink(const QString &path)
{
    QByteArray buffer(4096, '\0');
    // readlink does not add a terminator; n is the length. On an error the result is an empty
    // string.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    return n < 0 ? QString() : QFile::decodeName(buffer.left(int(n)));
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One regular file, with its permissions and times. Unlike QFile::copy it does
// not sync every file: the whole copy is synced once at its end.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    const auto failed = [&](int e) {
        *error = QStringLiteral("The file %1 could not be copied to %2: %3").arg(from, to, errorText(e));
        return false;
    };
    // O_NOFOLLOW makes a link at the source fail to open instead of copying its target. O_NONBLOCK
    // keeps a FIFO that has been swapped in from blocking the open.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0)
        return failed(errno);
    struct stat st = {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return true; // swapped for something else since it was listed: nothing to copy
    }
    const QByteArray target = QFile::encodeName(to);
    const int out
        = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return failed(e);
    }
    int e = 0;
    bool ranges = true;
    for (;;) {
        ssize_t n = -1;
        if (ranges) {
            // Copies up to 1 GiB per call, with the kernel advancing both offsets. Errors meaning
            // the call is unsupported for this pair switch to the read/write path and retry.
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                ranges = false;
                continue;
            }
        } else {
            char buffer[1 << 16];
            n = ::read(in, buffer, sizeof buffer);
            // Handles partial writes. An EINTR write adds nothing and is retried.
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer + written, size_t(n - written));
                if (w < 0 && errno != EINTR) {
                    n = -1;
                    break;
                }
                written += std::max<ssize_t>(w, 0);
            }
        }
        // A zero return is end of file.
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR) {
            e = errno;
            break;
        }
    }
    if (e == 0) {
        // Set after all data is written, so the copy keeps the source's access and modification
        // times. A failure here is ignored.
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(out, times);
    }
    // A close error is counted, since delayed write errors can surface there.
    if (::close(out) != 0 && e == 0)
        e = errno;
    ::close(in);
    if (e != 0) {
        ::unlink(target.constData());
        return failed(e);
    }
    return true;
}

} // namespace

PackageCopy::FileOperations PackageCopy::FileOperations::standard()
{
    FileOperations ops;
    ops.makeFolder = [](const QString &path, QString *error) {
        // mkdir makes only one level and fails if the folder exists, so run creates each missing
        // level in turn.
        if (QDir().mkdir(path))
            return true;
        *error = QStringLiteral("The folder %1 could not be created.").arg(path);
        return false;
    };
    ops.copyStore = &PackageCopy::snapshotStore;
    ops.copyEntry = &PackageCopy::copyTree;
    ops.freeBytes = &Workspace::freeSpace;
    return ops;
}

// Only the target is made absolute and cleaned, since the ancestor walk and removal in run use it.
PackageCopy::PackageCopy(QString from, QString to, FileOperations operations)
    : m_from(std::move(from))
    , m_to(QDir::cleanPath(QFileInfo(to).absoluteFilePath()))
    , m_ops(std::move(operations))
{
}

bool PackageCopy::snapshotStore(const QString &store, const QString &copy, QString *error)
{
    const QFileInfo info(store);
    if (info.isSymLink() || !info.isFile()) {
        *error = QStringLiteral("The library store %1 is not a file.").arg(store);
        return false;
    }
    // A unique connection name per call keeps concurrent snapshots from sharing a connection.
    static std::atomic<int> counter { 0 };
    const QString connection = QStringLiteral("stashly-snapshot-%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(store);
        // A writer committing at that moment is waited for, not failed on.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
        if (db.open()) {
            // One read transaction: what the last save left, with the
            // write-ahead log folded in, whoever else has the store open.
            QSqlQuery query(db);
            // SQLite requires that the VACUUM INTO file not exist or be empty.
            query.prepare(QStringLiteral("VACUUM INTO ?"));
            query.addBindValue(copy);
            ok = query.exec();
            if (!ok)
                *error = QStringLiteral("The library store could not be copied to %1: %2")
                             .arg(copy, query.lastError().text());
        } else {
            *error = QStringLiteral("The library store %1 could not be read: %2").arg(store, db.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        return false;
    // The copy is what the program will open next: it must open.
    const StoreFileCheck::Result check = StoreFileCheck::check(copy, Stashly2_DataModel::model());
    if (check.status != StoreFileCheck::Status::Ok) {
        *error = check.message;
        return false;
    }
    return true;
}

// Recurses through folders, recreating links with the same target text so relative links stay
// relative. Other non-regular entries are skipped.
bool PackageCopy::copyTree(const QString &from, const QString &to, QString *error)
{
    const QFileInfo info(from);
    if (info.isSymLink()) {
        // A link stays a link: whatever it points at is not part of the library.
        if (QFile::link(readLink(from), to))
            return true;
        *error = QStringLiteral("The link %1 could not be copied to %2.").arg(from, to);
        return false;
    }
    if (info.isDir()) {
        if (!QDir().mkdir(to)) {
            *error = QStringLiteral("The folder %1 could not be created.").arg(to);
            return false;
        }
        for (const QString &name : entryNames(from))
            if (!copyTree(QDir(from).filePath(name), QDir(to).filePath(name), error))
                return false;
        // Only now: a read-only folder would refuse its own content.
        QFile::setPermissions(to, info.permissions());
        return true;
    }
    if (!info.isFile())
        return true; // a pipe, socket or device holds no data of ours
    return copyFile(from, to, error);
}

bool PackageCopy::removeTree(const QString &path)
{
    const QFileInfo info(path);
    // A file or link that is already gone counts as removed.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path) || !QFileInfo(path).exists();
    // Grants the owner access first, so read-only folders made by copyTree can be emptied.
    QFile::setPermissions(path, info.permissions() | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);
    bool ok = true;
    for (const QString &name : entryNames(path))
        ok = removeTree(QDir(path).filePath(name)) && ok;
    return QDir().rmdir(path) && ok;
}

PackageCopy::Result PackageCopy::run(const Progress &progress, const std::atomic<bool> *cancel)
{
    Result result;
    const QDir source(m_from);
    const QDir target(m_to);
    const QStringList files = entryNames(source.filePath(FilesFolder));
    const QStringList thumbnails = entryNames(source.filePath(ThumbnailsFolder));
    const QStringList inbox = entryNames(source.filePath(InboxFolder));
    // The extra 1 is the store step. For example, 10 files, 5 thumbnails and an empty inbox give
    // 16, and the store alone brings done to 1.
    const int total = int(files.size() + thumbnails.size() + inbox.size()) + 1;
    int done = 0;
    const auto advance = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    if (progress)
        progress(0, total);

    // The highest folder this copy makes: removing it takes everything back.
    QString created = m_to;
    // Climbs while the parent is missing. With m_to "/x/new/pkg" and only "/x" existing, created
    // is "/x/new".
    while (!QFileInfo(QFileInfo(created).absolutePath()).exists() && QFileInfo(created).absolutePath() != created)
        created = QFileInfo(created).absolutePath();

    const auto fail = [&](Step step, const QString &logFormat, const QString &reason) {
        // Nothing exists yet at FreeSpace. At CreatePackage, removal is done at its own call site:
        // when m_to already existed, created equals m_to, and removing it would delete that
        // folder.
        if (step != Step::CreatePackage && step != Step::FreeSpace)
            removeTree(created);
        result.ok = false;
        result.failedStep = step;
        result.reason = reason;
        result.logLine = logFormat.arg(reason);
        return result;
    };
    const auto cancelled = [&] { return cancel && cancel->load(); };

    const QString storeFile = source.filePath(Library::StoreFileName);
    qint64 needed = bytesBelow(storeFile);
    for (const QString &folder : { FilesFolder, ThumbnailsFolder, InboxFolder })
        needed += bytesBelow(source.filePath(folder));
    // A missing freeBytes or a negative answer skips the space check.
    const qint64 free = m_ops.freeBytes ? m_ops.freeBytes(m_to) : -1;
    if (free >= 0 && free < needed) {
        const QLocale locale;
        return fail(Step::FreeSpace, QStringLiteral("Stashly 2: not enough space on DB move: %1"),
                    QStringLiteral("There is not enough free space for the library at %1: %2 are needed and %3 "
                                   "are free.")
                        .arg(m_to, locale.formattedDataSize(needed), locale.formattedDataSize(free)));
    }

    QString why;
    // Also refuses a dangling link at the target.
    if (QFileInfo(m_to).exists() || QFileInfo(m_to).isSymLink())
        return fail(Step::CreatePackage, QStringLiteral("Stashly 2: create directory error on DB move: %1"),
                    QStringLiteral("%1 already exists.").arg(m_to));
    QStringList missing;
    // Lists the folders from created down to m_to, e.g. "/x/new" then "/x/new/pkg". When created
    // is m_to, the list holds just m_to.
    for (QString p = m_to; p != created; p = QFileInfo(p).absolutePath())
        missing.prepend(p);
    missing.prepend(created);
    for (const QString &folder : missing) {
        if (!m_ops.makeFolder(folder, &why)) {
            removeTree(created);
            return fail(Step::CreatePackage, QStringLiteral("Stashly 2: create directory error on DB move: %1"), why);
        }
    }

    // The store is copied first and counts as the first progress step.
    if (!m_ops.copyStore(storeFile, target.filePath(Library::StoreFileName), &why))
        return fail(Step::CopyStore, QStringLiteral("Stashly 2: copy store failure on DB move: %1"), why);
    advance();

    // Holds references to the name constants and entry lists, which outlive this loop.
    struct Folder
    {
        const QString &name;
        const QStringList &entries;
        Step create;
        Step copy;
        QString createLog;
    };
    const QList<Folder> folders {
        { FilesFolder, files, Step::CreateFiles, Step::CopyFiles,
          QStringLiteral("Stashly 2: create destination files folder failed: %1") },
        { ThumbnailsFolder, thumbnails, Step::CreateThumbnails, Step::CopyThumbnails,
          QStringLiteral("Stashly 2: create destination thumbnails folder failed: %1") },
        { InboxFolder, inbox, Step::CreateInbox, Step::CopyInbox,
          QStringLiteral("Stashly 2: create destination StashInbox folder failed: %1") },
    };
    for (const Folder &folder : folders) {
        if (folder.name == InboxFolder) // the scratch folder goes before the inbox, empty
            m_ops.makeFolder(target.filePath(TempFolder), &why);
        if (!m_ops.makeFolder(target.filePath(folder.name), &why))
            return fail(folder.create, folder.createLog, why);
        for (const QString &entry : folder.entries) {
            // Checked between top-level entries, so cancelling waits for the current copyTree call
            // to finish.
            if (cancelled())
                return fail(Step::Cancelled, QStringLiteral("Stashly 2: DB move cancelled%1"), QString());
            const QString from = QDir(source.filePath(folder.name)).filePath(entry);
            const QString to = QDir(target.filePath(folder.name)).filePath(entry);
            if (!m_ops.copyEntry(from, to, &why))
                return fail(folder.copy, QStringLiteral("Stashly 2: copy files failure: %1"), why);
            advance();
        }
    }
    // On disk before the program is switched to it.
    const int fd = ::open(QFile::encodeName(m_to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int e = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (e != 0)
        return fail(Step::Sync, QStringLiteral("Stashly 2: copy files failure: %1"),
                    QStringLiteral("The copy at %1 could not be written to disk: %2").arg(m_to, errorText(e)));
    result.ok = true;
    return result;
}
