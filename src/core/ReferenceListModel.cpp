/*
 * Presents one ReferenceListController's entries as a flat Qt table. Rows come from the
 * controller's count, and columns from the list's column descriptions. Every read and write goes
 * through the controller's value and setValue, so the list's rules apply to edits made in any
 * view. The controller's signals decide how views refresh: a full reset when entries change, or
 * one dataChanged over every cell when only values change. Refused edits are passed on with their
 * reason through valueRefused.
 */
#include "core/ReferenceListModel.h"

#include "core/ReferenceListController.h"

using Type = ReferenceList::Column::Type;

ReferenceListModel::ReferenceListModel(ReferenceListController *controller, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
{
    // Entries may have been added, removed or reordered, so no row can keep its meaning; the whole
    // model is reset and views drop their selection.
    connect(controller, &ReferenceListController::entriesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // The guard matters on an empty list: index(-1, ...) would be invalid, so no signal is sent.
    connect(controller, &ReferenceListController::valuesChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

// A linear search over the list's columns that returns the first column whose key matches.
int ReferenceListModel::columnOfKey(const QString &key) const
{
    const auto &columns = m_controller->list().columns;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).key == key)
            return c;
    return -1;
}

int ReferenceListModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table, so any valid parent has no children.
    return parent.isValid() ? 0 : m_controller->count();
}

int ReferenceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller->list().columns.size());
}

QVariant ReferenceListModel::data(const QModelIndex &index, int role) const
{
    // Rejects out-of-range rows and columns before columns.at() is reached with the index's
    // column.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReferenceList::Column &column = m_controller->list().columns.at(index.column());
    const QVariant v = m_controller->value(index.row(), column.key);
    // A cell shows as a checkbox when its column is declared Check or when the controller hands
    // back a bool, such as a currency's "inUse". Such cells answer only CheckStateRole, so no
    // "true" or "false" text appears.
    const bool flag = column.type == Type::Check || v.typeId() == QMetaType::Bool;
    if (flag) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v.isValid() ? v : QVariant(QString());
    return {};
}

bool ReferenceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const ReferenceList::Column &column = m_controller->list().columns.at(index.column());
    QVariant v;
    // Qt::Checked becomes true and any other state becomes false. Any other role, and any ReadOnly
    // column, refuses the edit without a reason.
    if (column.type == Type::Check && role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if ((column.type == Type::Text || column.type == Type::Number) && role == Qt::EditRole)
        v = value;
    else
        return false;
    QString reason;
    // No dataChanged is emitted here; views update through the controller signals connected in the
    // constructor.
    if (m_controller->setValue(index.row(), column.key, v, &reason))
        return true;
    // A refusal with no reason stays silent.
    if (!reason.isEmpty())
        emit valueRefused(reason);
    return false;
}

Qt::ItemFlags ReferenceListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // ReadOnly cells stay selectable, but they are neither editable nor checkable.
    switch (m_controller->list().columns.at(index.column()).type) {
    case Type::Check:
        return f | Qt::ItemIsUserCheckable;
    case Type::Text:
    case Type::Number:
        return f | Qt::ItemIsEditable;
    case Type::ReadOnly:
        break;
    }
    return f;
}

QVariant ReferenceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto &columns = m_controller->list().columns;
    // Vertical headers, other roles and out-of-range sections get the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return columns.at(section).title;
}
