/*
 * Reads a Shotwell database into albums. Photos outside the trash become Media entries, and so do
 * videos when the database has a video table; a row is kept only when its absolute path resolves.
 * Each event that still has pictures becomes an event album, pictures without an event form a "No
 * Event" album, and each tag becomes a tag album. Tag lists name pictures by a table prefix plus a
 * hex id, so read() keys every loaded picture that way and looks tag entries up in that hash.
 * Event albums come before tag albums, and tag albums are sorted by shown name.
 */
#include "exchange/ShotwellPhotoLibrary.h"

#include "exchange/PhotoDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// Trash bits: photos 0x04, videos 0x01.
const QString kPhotos = QStringLiteral(
    "SELECT id, event_id, filename, exposure_time FROM PhotoTable WHERE (flags & 4) = 0 ORDER BY exposure_time, "
    "filename");
const QString kVideos = QStringLiteral(
    "SELECT id, event_id, filename, exposure_time FROM VideoTable WHERE (flags & 1) = 0 ORDER BY exposure_time, "
    "filename");
const QString kEvents = QStringLiteral("SELECT id, name FROM EventTable ORDER BY id");
const QString kTags = QStringLiteral("SELECT id, name, photo_id_list FROM TagTable");

// One photo or video that was kept: its database id, its event id (-1 when the row has none), the
// resolved file path and the raw exposure time, which may be null.
struct Media
{
    qint64 id;
    qint64 event;
    QString path;
    QVariant exposure;
};

// An event without a name is called by the date of its pictures, as Shotwell does.
QString eventName(qint64 id, const QString &name, const QList<const Media *> &media)
{
    if (!name.trimmed().isEmpty())
        return name;
    QDate first, last;
    for (const Media *m : media) {
        // A null or non-positive exposure time carries no date, so it is left out of the range.
        if (m->exposure.isNull() || m->exposure.toLongLong() <= 0)
            continue;
        const QDate day = QDateTime::fromSecsSinceEpoch(m->exposure.toLongLong()).date();
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    // When no picture has a date, the event is named by its id, e.g. "Event 12".
    if (!first.isValid())
        return QStringLiteral("Event %1").arg(id);
    const QString from = first.toString(Qt::ISODate);
    // One day gives "2020-05-01"; several days give the first and last day joined by a dash.
    return first == last ? from : from + QStringLiteral(" – ") + last.toString(Qt::ISODate);
}

} // namespace

ShotwellPhotoLibrary::ShotwellPhotoLibrary(const QString &databaseFile)
    : PhotoLibrary(Type::Shotwell, databaseFile)
{
}

QStringList ShotwellPhotoLibrary::requiredTables()
{
    return { QStringLiteral("PhotoTable"), QStringLiteral("EventTable"), QStringLiteral("TagTable"),
             QStringLiteral("VersionTable") };
}

bool ShotwellPhotoLibrary::read()
{
    PhotoDatabase db(path());
    QString why;
    if (!db.open(&why)) {
        m_error = why;
        return false;
    }
    if (!db.hasTables(requiredTables())) {
        m_error = QStringLiteral("%1 is not a Shotwell database: tables are missing").arg(path());
        return false;
    }
    // Photos and videos, keyed as the tag lists name them.
    QList<Media> media;
    QHash<QString, int> bySourceID;
    const auto load = [&](const QString &sql, const QString &prefix) {
        const auto rows = db.select(sql, {}, &why);
        if (!rows)
            return false;
        for (const QVariantList &row : *rows) {
            // The reason starts as the one for relative paths, and resolveMedia may replace it
            // when it rejects an absolute one.
            QString refusal = QStringLiteral("it is not an absolute path");
            const QString stored = row.value(2).toString();
            const QString file
                = QDir::isAbsolutePath(stored) ? PhotoPaths::resolveMedia(QString(), stored, &refusal) : QString();
            // A row whose path is relative or does not resolve is reported through refusePath and
            // kept out of both media and bySourceID, so a tag that names it finds nothing.
            if (file.isEmpty()) {
                refusePath(row.value(2).toString(), refusal);
                continue;
            }
            const qint64 id = row.value(0).toLongLong();
            // The key is the prefix plus the id as 16 lowercase hex digits, e.g. photo 26 gives
            // "thumb000000000000001a"; the value is the index the row gets in media.
            bySourceID.insert(prefix + QStringLiteral("%1").arg(quint64(id), 16, 16, QLatin1Char('0')), media.size());
            media.append({ id, row.value(1).isNull() ? -1 : row.value(1).toLongLong(), file, row.value(3) });
        }
        return true;
    };
    // VideoTable is optional. When either query fails, why holds its error and nothing more is
    // read.
    if (!load(kPhotos, QStringLiteral("thumb"))
        || (db.hasTables({ QStringLiteral("VideoTable") }) && !load(kVideos, QStringLiteral("video-")))) {
        m_error = QStringLiteral("The pictures of %1 cannot be read: %2").arg(path(), why);
        return false;
    }
    const auto events = db.select(kEvents, {}, &why);
    // Tags are queried only when events were read, so an empty tags result stands for either
    // failure, and why names the query that failed.
    const auto tags = events ? db.select(kTags, {}, &why) : std::nullopt;
    if (!tags) {
        m_error = QStringLiteral("The events and tags of %1 cannot be read: %2").arg(path(), why);
        return false;
    }

    // These pointers point into media, which is not changed from here on; appending to it would
    // invalidate them.
    QHash<qint64, QList<const Media *>> inEvent;
    for (const Media &m : media)
        inEvent[m.event].append(&m);
    const auto paths = [](const QList<const Media *> &items) {
        QStringList out;
        for (const Media *m : items)
            out.append(m->path);
        return out;
    };
    for (const QVariantList &row : *events) {
        const qint64 id = row.value(0).toLongLong();
        const QList<const Media *> items = inEvent.value(id);
        // Pictures without an event sit under -1 and get their own album below, so an event row
        // with that id is not listed here.
        if (items.isEmpty() || id == -1)
            continue; // Shotwell hides events with nothing left in them.
        m_albums.append({ eventName(id, row.value(1).toString(), items), PhotoAlbum::Kind::Event, paths(items) });
    }
    if (const QList<const Media *> loose = inEvent.value(-1); !loose.isEmpty())
        m_albums.append({ QStringLiteral("No Event"), PhotoAlbum::Kind::Event, paths(loose) });

    // Tags list their pictures by path; ranking every picture once keeps
    // sorting a tag of many thousands cheap.
    QList<int> byPath(media.size()), rank(media.size());
    // Example: paths c, a, b at indices 0, 1, 2 give byPath [1, 2, 0] and rank [2, 0, 1].
    // Comparing ranks then orders by path using only integer comparisons.
    std::iota(byPath.begin(), byPath.end(), 0);
    std::sort(byPath.begin(), byPath.end(), [&media](int a, int b) { return media.at(a).path < media.at(b).path; });
    for (int i = 0; i < byPath.size(); ++i)
        rank[byPath.at(i)] = i;
    QList<PhotoAlbum> tagAlbums;
    for (const QVariantList &row : *tags) {
        QString name = row.value(1).toString();
        // A leading slash marks a top-level tag with children, and it is dropped from the shown
        // name.
        if (name.startsWith(QLatin1Char('/')))
            name = name.mid(1);
        PhotoAlbum tag { name, PhotoAlbum::Kind::Tag, {} };
        QList<int> seen;
        QSet<int> known;
        // "thumb" + 16 hex digits, "video-" + 16 hex digits, or an old decimal photo id;
        // ids of pictures gone or in the trash are skipped.
        for (const QString &token : row.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString key = token.trimmed();
            // A decimal id such as "26" is rewritten as the photo key "thumb000000000000001a"; hex
            // keys are matched after lowercasing.
            if (!key.isEmpty() && key.at(0).isDigit())
                key = QStringLiteral("thumb%1").arg(key.toULongLong(), 16, 16, QLatin1Char('0'));
            const int index = bySourceID.value(key.toLower(), -1);
            // A picture listed twice under one tag is kept once.
            if (index >= 0 && !known.contains(index)) {
                known.insert(index);
                seen.append(index);
            }
        }
        // A tag's pictures come out in path order, not in the order the tag's list gave them.
        std::sort(seen.begin(), seen.end(), [&rank](int a, int b) { return rank.at(a) < rank.at(b); });
        for (int index : seen)
            tag.filePaths.append(media.at(index).path);
        tagAlbums.append(tag);
    }
    // By the name shown: "/Places" (a tag with children) sorts as "Places".
    std::sort(tagAlbums.begin(), tagAlbums.end(),
              [](const PhotoAlbum &a, const PhotoAlbum &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    // Tag albums always follow all event albums.
    m_albums += tagAlbums;
    return true;
}
