/*
 * Holds a list of file paths and serves each row's file name, tooltip and thumbnail. A thumbnail
 * is made only when a view asks for the decoration. The first ask queues a read on the global
 * thread pool and shows a generic file icon. The result comes back queued on the model's thread,
 * lands in a cache and emits dataChanged for each row with that path. A generation count ties each
 * read to the path list it was asked for, and a pending set keeps one read per path at a time.
 */
#include "ui/PhotoPictureModel.h"

#include "navigation/DragPayload.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>

PhotoPictureModel::PhotoPictureModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PhotoPictureModel::setPaths(const QStringList &paths)
{
    beginResetModel();
    m_paths = paths;
    // Reads still running for the old list come back with the old generation and are dropped. The
    // pending set is cleared so that a path kept in the new list is asked for again.
    ++m_generation;
    m_thumbnails.clear();
    m_pending.clear();
    endResetModel();
}

int PhotoPictureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant PhotoPictureModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    const QString &path = m_paths.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(path).fileName();
    case Qt::ToolTipRole:
        return QFileInfo::exists(path) ? path : tr("%1 (missing)").arg(path);
    case Qt::DecorationRole: {
        const auto found = m_thumbnails.constFind(path);
        if (found != m_thumbnails.cend() && !found->isNull())
            return *found; // an icon, so that the view draws it at its icon size
        // Cached but null means the read failed, so a warning icon shows and no new read starts.
        if (found != m_thumbnails.cend())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        requestThumbnail(path);
        return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    default:
        return {};
    }
}

void PhotoPictureModel::requestThumbnail(const QString &path) const
{
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    QPointer<PhotoPictureModel> self(const_cast<PhotoPictureModel *>(this));
    const int generation = m_generation;
    QThreadPool::globalInstance()->start([self, generation, path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Larger images shrink to fit a 256 square: 4000x3000 reads as 256x192. Smaller ones, and
        // those whose size cannot be read, are read as they are.
        if (size.isValid() && (size.width() > thumbnailSize || size.height() > thumbnailSize))
            reader.setScaledSize(size.scaled(thumbnailSize, thumbnailSize, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, path, image] {
                if (self)
                    self->thumbnailReady(generation, path, image);
            },
            Qt::QueuedConnection);
    });
}

void PhotoPictureModel::thumbnailReady(int generation, const QString &path, const QImage &image)
{
    if (generation != m_generation)
        return;
    m_pending.remove(path);
    // A null icon marks a file that cannot be shown.
    m_thumbnails.insert(path, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    // A path may sit in several rows: with [a, b, a], rows 0 and 2 both update.
    for (qsizetype row = m_paths.indexOf(path); row >= 0; row = m_paths.indexOf(path, row + 1))
        emit dataChanged(index(int(row)), index(int(row)), { Qt::DecorationRole });
}

Qt::ItemFlags PhotoPictureModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList PhotoPictureModel::mimeTypes() const
{
    return { QStringLiteral("text/uri-list"), DragPayload::photoBrowserMimeType };
}

QMimeData *PhotoPictureModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    // Rows are deduplicated and sorted, so the drag carries files in model order: selecting rows
    // 3, 1, 3 gives rows 1 and 3.
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int row : rows)
        paths.append(m_paths.at(row));
    return DragPayload::mimeDataForPictures(paths);
}

Qt::DropActions PhotoPictureModel::supportedDragActions() const
{
    return Qt::CopyAction;
}
