/*
 * Shows FileController's attachment list as a two-column table and turns dragged rows into file
 * URLs. The model keeps a copy of the controller's list and resets only when filesChanged brings a
 * different list. Selection-only changes also emit filesChanged but leave the model alone.
 */
#include "navigation/FileListModel.h"

#include "navigation/FileController.h"
#include "store/ManagedObject.h"

#include <QMimeData>
#include <QUrl>

FileListModel::FileListModel(FileController *controller, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
    , m_rows(controller->files())
{
    connect(controller, &FileController::filesChanged, this, &FileListModel::filesChanged);
}

void FileListModel::filesChanged()
{
    const QList<ManagedObject *> files = m_controller->files();
    // An unchanged list means only the selection changed, so there is no reset and views keep
    // their state.
    if (files == m_rows)
        return;
    beginResetModel();
    m_rows = files;
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Roles other than display and tooltip, and rows past the copied list, give nothing.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const ManagedObject *file = m_rows.at(index.row());
    // Any column other than the name column shows the fileType value.
    return file->valueForKey(index.column() == NameColumn ? QStringLiteral("fileName") : QStringLiteral("fileType"));
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? tr("Name") : section == TypeColumn ? tr("Type") : QVariant();
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    // The root index accepts drops, so a drop onto the table's empty area is accepted.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileListModel::mimeTypes() const
{
    return { QStringLiteral("text/uri-list") };
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    // Dragging rows selects them; the drag carries the selected attachments.
    m_controller->setSelectedFileRows(rows);
    QList<QUrl> urls;
    // Paths follow the controller's selection, which now matches the dragged rows. Attachments
    // without a usable path are left out of the drag.
    for (const QString &path : m_controller->draggedFiles())
        urls.append(QUrl::fromLocalFile(path));
    // By the QAbstractItemModel contract, the caller takes ownership of the returned QMimeData.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}
