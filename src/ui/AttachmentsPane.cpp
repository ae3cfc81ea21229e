/*
 * Builds the attachments pane that sits under the record detail area: a file table fed by a
 * FileController, a row of five buttons, and viewer and web search windows that are created on
 * first use. The pane owns the three controllers through unique_ptr, while the table and buttons
 * become its children once the layouts take them. Button states are recomputed on each
 * FileController::filesChanged. While the viewer window is visible, a table selection event from
 * the EventBus reopens it on the new selection. The destructor must remove the EventBus observer
 * that the constructor registers.
 */
#include "ui/AttachmentsPane.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "navigation/FileController.h"
#include "navigation/FileViewerController.h"
#include "navigation/WebSearchController.h"
#include "ui/FileTableView.h"
#include "ui/FileViewerWindow.h"
#include "ui/MainWindow.h"
#include "ui/WebSearchWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The members are initialised in header order, so m_files already exists when m_table is given
// m_files.get(). The table and the buttons have no parent until the layouts below add them to this
// widget.
AttachmentsPane::AttachmentsPane(ManagedObjectContext *context, QWidget *parent)
    : QWidget(parent)
    , m_files(std::make_unique<FileController>(context))
    , m_viewer(std::make_unique<FileViewerController>(context))
    , m_search(std::make_unique<WebSearchController>())
    , m_table(new FileTableView(m_files.get()))
    , m_add(new QPushButton(tr("Add Files...")))
    , m_view(new QPushButton(tr("View")))
    , m_remove(new QPushButton(tr("Delete")))
    , m_manual(new QPushButton(tr("Find Manual")))
    , m_photo(new QPushButton(tr("Find Photo")))
{
    setObjectName(QStringLiteral("attachmentsPane"));
    m_add->setObjectName(QStringLiteral("addFileButton"));
    m_view->setObjectName(QStringLiteral("viewFileButton"));
    // Whoever owns deletions connects it.
    m_remove->setObjectName(QStringLiteral("removeFileButton"));
    m_manual->setToolTip(tr("Search the web for the manual of the selected record"));
    m_photo->setToolTip(tr("Search the web for pictures of the selected record"));
    auto *buttons = new QHBoxLayout;
    // The order of the initializer list is the left-to-right order of the buttons in the row.
    for (QPushButton *button : { m_add, m_view, m_remove, m_manual, m_photo })
        buttons->addWidget(button);
    // The trailing stretch keeps the buttons packed to the left as the pane widens.
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(tr("Files")));
    // Stretch factor 1 gives the table all spare height; the label and the button row keep their
    // natural height.
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &AttachmentsPane::addFileButton);
    connect(m_view, &QPushButton::clicked, this, &AttachmentsPane::viewSelectedFile);
    connect(m_table, &FileTableView::viewRequested, this, &AttachmentsPane::viewSelectedFile);
    // The web search window is created on the first click of either search button, not before.
    connect(m_manual, &QPushButton::clicked, this, [this] { webSearchWindow()->findManual(); });
    connect(m_photo, &QPushButton::clicked, this, [this] { webSearchWindow()->findPhoto(); });
    connect(m_files.get(), &FileController::filesChanged, this, &AttachmentsPane::updateButtons);
    // While the viewer is open it follows the file list's selection.
    EventBus::instance().observe(this, Events::TBXFileTableSelectionChanged, [this](const Event &) {
        // Nothing happens unless the viewer was created, is on screen and has a file to show. The
        // window is stopped before the controller opens the new selection, which is the same order
        // viewSelectedFile uses.
        if (m_viewerWindow && m_viewerWindow->isVisible() && !m_files->selectedFiles().isEmpty()) {
            m_viewerWindow->stop();
            m_viewer->openFile();
        }
    });
    // Sets the initial enabled states, before any filesChanged has arrived.
    updateButtons();
}

AttachmentsPane::~AttachmentsPane()
{
    // Unregisters the selection observer, whose lambda captures this and must not run after the
    // pane is gone.
    EventBus::instance().remove(this);
}

void AttachmentsPane::install(MainWindow *window)
{
    MainWindow::placeBelow(window->detailArea(), this, QStringLiteral("detailSplitter"));
}

FileViewerWindow *AttachmentsPane::viewerWindow()
{
    // Created once and parented to the top-level window(), so it is a separate window owned by
    // that window. The pointer is kept for every later call.
    if (!m_viewerWindow)
        m_viewerWindow = new FileViewerWindow(m_viewer.get(), window());
    return m_viewerWindow;
}

WebSearchWindow *AttachmentsPane::webSearchWindow()
{
    if (!m_searchWindow)
        m_searchWindow = new WebSearchWindow(
            m_search.get(), [this]() -> Record * { return m_files->selectedRecords().value(0); }, window());
    return m_searchWindow;
}

void AttachmentsPane::updateButtons()
{
    // Add and both searches need a selected record; View and Delete need a selected file.
    const bool record = !m_files->selectedRecords().isEmpty();
    for (QPushButton *button : { m_add, m_manual, m_photo })
        button->setEnabled(record);
    m_view->setEnabled(!m_files->selectedFiles().isEmpty());
    m_remove->setEnabled(!m_files->selectedFiles().isEmpty());
}

void AttachmentsPane::addFileButton()
{
    // The button is disabled without a record, but the method is public, so the guard covers
    // direct calls.
    if (m_files->selectedRecords().isEmpty())
        return;
    // Files and folders both: the plain dialog picks either kind.
    QFileDialog dialog(this, tr("Add Files"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // These are the list and tree views inside the Qt-drawn dialog, switched to extended selection
    // so several items can be picked. If a lookup finds nothing, that view keeps its own mode.
    if (auto *list = dialog.findChild<QListView *>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto *tree = dialog.findChild<QTreeView *>())
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // All chosen paths go in one call, as a map tagged with the external source.
    m_files->addFiles({ { EventKeys::filePathArray, dialog.selectedFiles() },
                        { EventKeys::source, FileController::SourceExternal } });
}

void AttachmentsPane::viewSelectedFile()
{
    if (m_files->selectedFiles().isEmpty())
        return;
    FileViewerWindow *window = viewerWindow();
    window->stop();
    // On success the window is shown and raised. A Damaged file still shows the window, without
    // raising it. Any other failure leaves it hidden.
    if (m_viewer->openFile()) {
        window->show();
        window->raise();
    } else if (m_viewer->kind() == FileViewerController::Kind::Damaged) {
        window->show();
    }
}
