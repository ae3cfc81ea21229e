#pragma once

#include <QAbstractTableModel>

class ReferenceListController;

// A reference list as a table: one row per entry, one column per attribute
// the list shows. Edits go through the list controller, so its rules hold
// for every view (the settings panes, and any other window that lists the
// same entries, such as the websites of web groups).
class ReferenceListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReferenceListModel(ReferenceListController *controller, QObject *parent = nullptr);

    ReferenceListController *controller() const { return m_controller; }
    // The column showing `key`, or -1.
    int columnOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // An edit the list refused, with the reason.
    void valueRefused(const QString &reason);

private:
    ReferenceListController *m_controller;
};
