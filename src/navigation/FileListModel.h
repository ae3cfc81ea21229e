/*
 * Declares the table model over FileController's attachment list, with name and type columns and
 * drag and drop in copy mode only.
 */
#pragma once

#include <QAbstractTableModel>
#include <QList>

class FileController;
class ManagedObject;

// The file table's rows: the attachments FileController lists, with their
// stored name and type. Dragging rows offers the attachments' files as copies.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // ColumnCount follows the real columns, so it equals their number, 2.
    enum Column { NameColumn, TypeColumn, ColumnCount };

    explicit FileListModel(FileController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Copy is the only action offered for both drags and drops, matching the file URLs that
    // mimeData offers.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    void filesChanged();

    FileController *m_controller;
    // Copy of the controller's list that rowCount and data read; filesChanged replaces it.
    QList<ManagedObject *> m_rows;
};
