#pragma once

#include <QTableView>

class FileController;
class FileListModel;

// The file table of the record area: the selected record's attachments.
// Rows drag out as copies of their files; files dropped from elsewhere are
// attached to every selected record.
class FileTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FileTableView(FileController *controller, QWidget *parent = nullptr);

signals:
    // A row was double-clicked or Return pressed: show the file.
    void viewRequested();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void selectionFromView();
    void selectionFromController();

    FileController *m_controller;
    FileListModel *m_model;
    bool m_syncing = false;
};
