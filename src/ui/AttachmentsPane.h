#pragma once

#include <QWidget>

#include <memory>

class FileController;
class FileTableView;
class FileViewerController;
class FileViewerWindow;
class MainWindow;
class ManagedObjectContext;
class QPushButton;
class WebSearchController;
class WebSearchWindow;

// The record's files below the record form: the file table with its buttons
// (add, view, find a manual or a photo on the web), the file viewer window and
// the web search window. Owns the controllers of attachments for the window.
class AttachmentsPane : public QWidget
{
    Q_OBJECT

public:
    explicit AttachmentsPane(ManagedObjectContext *context, QWidget *parent = nullptr);
    ~AttachmentsPane() override;

    // Puts the pane under the detail area of `window`.
    void install(MainWindow *window);

    FileController &files() const { return *m_files; }
    FileViewerController &viewer() const { return *m_viewer; }
    FileTableView *table() const { return m_table; }
    // Deletes the selected attachments (enabled while some are selected).
    QPushButton *removeButton() const { return m_remove; }
    FileViewerWindow *viewerWindow();

    // addFileButton: asks for files and folders and attaches them.
    void addFileButton();
    // Shows the first selected attachment in the viewer.
    void viewSelectedFile();

private:
    void updateButtons();
    WebSearchWindow *webSearchWindow();

    std::unique_ptr<FileController> m_files;
    std::unique_ptr<FileViewerController> m_viewer;
    std::unique_ptr<WebSearchController> m_search;
    FileTableView *m_table;
    QPushButton *m_add;
    QPushButton *m_view;
    QPushButton *m_remove;
    QPushButton *m_manual;
    QPushButton *m_photo;
    FileViewerWindow *m_viewerWindow = nullptr;
    WebSearchWindow *m_searchWindow = nullptr;
};
