#pragma once

#include <QWidget>

class DownloadPanelController;
class QLabel;
class QTableWidget;

// The download window: one row per running download with its progress and a
// Cancel button, and a message line for finished and failed downloads.
class DownloadPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadPanel(DownloadPanelController *controller, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    void rebuildRows();
    void updateRow(int row);
    void render();

    DownloadPanelController *m_controller;
    QTableWidget *m_table;
    QLabel *m_messageTitle;
    QLabel *m_messageText;
};
