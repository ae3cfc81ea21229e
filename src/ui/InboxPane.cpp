/*
 * A pane listing the files waiting in the StashInbox folder, which StashInboxMonitor watches, with
 * Open, Preview and Delete commands. StashInboxListModel resets itself whenever the monitor
 * reports new contents, and the list's selection is mirrored into the monitor and back, with
 * m_syncing stopping the loop. Every command acts on the monitor's selection: Open shows the first
 * selected file in the attachments pane's viewer window, Preview shows it in a small tool window,
 * and Delete is handed to the monitor. An open viewer or preview follows selection changes.
 */
#include "ui/InboxPane.h"

#include "navigation/DraggingDictionaryCreator.h"
#include "navigation/FileViewerController.h"
#include "navigation/StashInboxMonitor.h"
#include "ui/AttachmentsPane.h"
#include "ui/FileViewerWindow.h"
#include "ui/MainWindow.h"

#include <QAbstractListModel>
#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The inbox list's rows: the monitor's names with their icons. Rows drag out
// as the files' addresses.
class StashInboxListModel : public QAbstractListModel
{
public:
    explicit StashInboxListModel(StashInboxMonitor *monitor, QObject *parent)
        : QAbstractListModel(parent)
        , m_monitor(monitor)
    {
        // The names are replaced wholesale inside a reset, so views drop their selection and the
        // pane restores it from the monitor on modelReset.
        connect(monitor, &StashInboxMonitor::contentsChanged, this, [this] {
            beginResetModel();
            m_names = m_monitor->inboxContents();
            endResetModel();
        });
        // Filled once here so the first view has rows before any change signal arrives.
        m_names = monitor->inboxContents();
    }

    QString nameAt(int row) const { return m_names.value(row); }
    // Gives -1 for a name no longer listed, which callers use to skip names that have left the
    // folder.
    int rowOf(const QString &name) const { return int(m_names.indexOf(name)); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_names.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the end of the list give an empty value instead of reading out of range.
        if (!index.isValid() || index.row() >= m_names.size())
            return {};
        const QString name = m_names.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return name;
        if (role == Qt::DecorationRole)
            return m_icons.icon(QFileInfo(m_monitor->pathOf(name)));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    }
    QStringList mimeTypes() const override { return { QStringLiteral("text/uri-list") }; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QList<QUrl> urls;
        for (const QModelIndex &index : indexes)
            if (const QString path = m_monitor->pathOf(nameAt(index.row())); !path.isEmpty())
                urls.append(QUrl::fromLocalFile(path));
        auto *data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    StashInboxMonitor *m_monitor;
    QStringList m_names;
    QFileIconProvider m_icons;
};

InboxPane::InboxPane(const QString &packagePath, AttachmentsPane *attachments, QWidget *parent)
    : QWidget(parent)
    , m_monitor(std::make_unique<StashInboxMonitor>(packagePath))
    , m_attachments(attachments)
    , m_model(new StashInboxListModel(m_monitor.get(), this))
    , m_list(new QListView)
    , m_open(new QPushButton(tr("Open")))
    , m_previewButton(new QPushButton(tr("Preview")))
    , m_delete(new QPushButton(tr("Delete")))
{
    setObjectName(QStringLiteral("inboxPane"));
    m_list->setObjectName(QStringLiteral("inboxList"));
    m_open->setObjectName(QStringLiteral("inboxOpenButton"));
    m_previewButton->setObjectName(QStringLiteral("inboxPreviewButton"));
    m_delete->setObjectName(QStringLiteral("inboxDeleteButton"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragEnabled(true);
    // Drag only: rows leave the list as copies of their addresses and nothing can be dropped onto
    // it.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(16, 16));
    m_list->setToolTip(tr("Files waiting in the StashInbox folder. Drag them onto a record or a category to file "
                          "them."));
    DraggingDictionaryCreator::markDragSource(m_list, DraggingDictionaryCreator::Origin::Inbox);
    m_delete->setToolTip(tr("Move the selected files to the trash"));

    auto *title = new QLabel(tr("StashInbox"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : { m_open, m_previewButton, m_delete })
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &InboxPane::selectionFromView);
    // Both a model reset and a selection change made on the monitor's side reapply the monitor's
    // selection to the list.
    connect(m_model, &QAbstractItemModel::modelReset, this, &InboxPane::selectionFromMonitor);
    connect(m_monitor.get(), &StashInboxMonitor::selectionChanged, this, &InboxPane::selectionFromMonitor);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &InboxPane::openSelectedFile);
    connect(m_open, &QPushButton::clicked, this, &InboxPane::openSelectedFile);
    connect(m_previewButton, &QPushButton::clicked, this, &InboxPane::togglePreview);
    connect(m_delete, &QPushButton::clicked, this, &InboxPane::deleteSelectedFiles);
    // The Delete key in the list does what the button does.
    auto *remove = new QAction(tr("Move to Trash"), m_list);
    remove->setObjectName(QStringLiteral("inboxDeleteAction"));
    remove->setShortcuts({ QKeySequence::Delete, QKeySequence(Qt::Key_Backspace) });
    // WidgetWithChildrenShortcut makes Delete and Backspace act only while the list has focus, so
    // typing elsewhere does not delete files.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(remove);
    connect(remove, &QAction::triggered, this, &InboxPane::deleteSelectedFiles);
    // The folder is watched from the window's start to its end.
    m_monitor->start();
    updateButtons();
}

InboxPane::~InboxPane()
{
    // Watching ends before the monitor is destroyed along with the pane.
    m_monitor->stop();
}

void InboxPane::install(MainWindow *window)
{
    MainWindow::placeBelow(window->sourceListArea(), this, QStringLiteral("sourceSplitter"));
}

void InboxPane::selectionFromView()
{
    // Skipped while selectionFromMonitor applies the monitor's selection, so the partial selection
    // is not written back.
    if (m_syncing)
        return;
    QStringList names;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        names.append(m_model->nameAt(index.row()));
    m_monitor->setSelectedNames(names);
}

void InboxPane::selectionFromMonitor()
{
    m_syncing = true;
    QItemSelection selection;
    for (const QString &name : m_monitor->selectedNames())
        if (const int row = m_model->rowOf(name); row >= 0)
            selection.select(m_model->index(row), m_model->index(row));
    // ClearAndSelect with one selection object replaces the whole selection in a single change;
    // names missing from the model were skipped above.
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    updateButtons();
    // An open viewer or preview follows the selection.
    const QString path = m_monitor->selectedPaths().value(0);
    if (path.isEmpty())
        return;
    // The viewer window is looked for among the children of the attachments pane's window, so the
    // viewer follows only when one exists, is visible and shows a different path.
    const auto *viewer = m_attachments ? m_attachments->window()->findChild<FileViewerWindow *>() : nullptr;
    if (viewer && viewer->isVisible() && m_attachments->viewer().path() != path)
        openSelectedFile();
    if (m_preview && m_preview->isVisible())
        quickLookAction();
}

void InboxPane::updateButtons()
{
    const bool any = !m_monitor->selectedNames().isEmpty();
    // Open also needs an attachments pane, whose viewer it uses; Preview and Delete need only a
    // selection.
    m_open->setEnabled(any && m_attachments);
    m_previewButton->setEnabled(any);
    m_delete->setEnabled(any);
}

void InboxPane::openSelectedFile()
{
    const QString path = m_monitor->selectedPaths().value(0);
    if (path.isEmpty() || !m_attachments)
        return;
    FileViewerWindow *viewer = m_attachments->viewerWindow();
    viewer->stop();
    // The viewer is brought forward when the file opened, or when it failed as damaged so its
    // message shows; any other failure leaves the viewer as it was.
    if (m_attachments->viewer().openFileAtPath(path)
        || m_attachments->viewer().kind() == FileViewerController::Kind::Damaged) {
        viewer->show();
        viewer->raise();
    }
}

void InboxPane::togglePreview()
{
    // Closes only when the preview is visible and the active window; otherwise it shows or
    // refreshes the preview.
    if (m_preview && m_preview->isVisible() && m_preview->isActiveWindow()) {
        m_preview->close();
        return;
    }
    quickLookAction();
}

void InboxPane::quickLookAction()
{
    const QString path = m_monitor->selectedPaths().value(0);
    if (path.isEmpty())
        return;
    // The tool window is built once and reused; as a child of the pane it is destroyed with it.
    if (!m_preview) {
        m_preview = new QWidget(this, Qt::Tool);
        m_preview->setObjectName(QStringLiteral("inboxPreview"));
        m_preview->resize(420, 420);
        m_previewPicture = new QLabel;
        m_previewPicture->setAlignment(Qt::AlignCenter);
        m_previewPicture->setMinimumSize(64, 64);
        auto *layout = new QVBoxLayout(m_preview);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_previewPicture);
    }
    // The picture itself when the file is one, scaled to the window; else the file's icon.
    const QSize size = m_preview->size();
    QImageReader reader(path);
    QImage image;
    // Decoding at the scaled size avoids reading full-size pixels: a 4000 by 3000 photo in the 420
    // by 420 window is read as 420 by 315.
    if (reader.canRead() && reader.size().isValid()) {
        reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
        image = reader.read();
    }
    if (!image.isNull())
        m_previewPicture->setPixmap(QPixmap::fromImage(image));
    else
        m_previewPicture->setPixmap(QFileIconProvider().icon(QFileInfo(path)).pixmap(std::min(size.width(), 256)));
    m_preview->setWindowTitle(QFileInfo(path).fileName());
    m_preview->show();
    m_preview->raise();
}

void InboxPane::deleteSelectedFiles()
{
    m_monitor->deleteFile();
}
