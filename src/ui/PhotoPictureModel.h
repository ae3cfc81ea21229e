#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QStringList>

// The pictures of the photo browser: one row per file path, its name as text
// and a thumbnail made on a worker thread when the view first asks for it.
// A file that is not there shows a warning icon and says so in its tooltip.
// Dragging rows carries their files as photo-library pictures.
class PhotoPictureModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int thumbnailSize = 256;

    explicit PhotoPictureModel(QObject *parent = nullptr);

    void setPaths(const QStringList &paths);
    QStringList paths() const { return m_paths; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    void requestThumbnail(const QString &path) const;
    void thumbnailReady(int generation, const QString &path, const QImage &image);

    QStringList m_paths;
    int m_generation = 0;
    mutable QHash<QString, QIcon> m_thumbnails;
    mutable QSet<QString> m_pending;
};
