#pragma once

#include <QWidget>

#include <memory>

class AttachmentsPane;
class MainWindow;
class QLabel;
class QListView;
class QPushButton;
class StashInboxMonitor;
class StashInboxListModel;

// The StashInbox list under the source list: the files waiting to be filed,
// refreshed four times a second. Rows drag out as the inbox's files (a drop
// on a record or a category files them, taking them out of the inbox);
// double-click or Open shows a file in the attachment viewer, Preview toggles
// a preview picture, Delete moves the selected files to the trash.
class InboxPane : public QWidget
{
    Q_OBJECT

public:
    // `attachments` lends its viewer window; none: files cannot be opened.
    InboxPane(const QString &packagePath, AttachmentsPane *attachments, QWidget *parent = nullptr);
    ~InboxPane() override;

    // Puts the pane under the source list of `window`.
    void install(MainWindow *window);

    StashInboxMonitor &monitor() const { return *m_monitor; }
    QListView *list() const { return m_list; }
    QWidget *previewWindow() const { return m_preview; }

    // quicklookButtonClicked / doubleClickAction: the selected file in the attachment viewer.
    void openSelectedFile();
    // quicklookMenuSelected: closes the preview window when it is in front,
    // otherwise shows the selected file's preview in it.
    void togglePreview();
    // deleteFile: the selected files to the trash.
    void deleteSelectedFiles();

private:
    void selectionFromView();
    void selectionFromMonitor();
    void updateButtons();
    void quickLookAction();

    std::unique_ptr<StashInboxMonitor> m_monitor;
    AttachmentsPane *m_attachments;
    StashInboxListModel *m_model;
    QListView *m_list;
    QPushButton *m_open;
    QPushButton *m_previewButton;
    QPushButton *m_delete;
    QWidget *m_preview = nullptr;
    QLabel *m_previewPicture = nullptr;
    bool m_syncing = false;
};
