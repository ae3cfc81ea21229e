/*
 * Puts the navigation subsystem into the main window: it makes the NavigationControllers and the
 * views built on them, swaps the source list, record area and record form in for the window's
 * placeholders, adds the navigation commands to the menus and the toolbar, and finally starts the
 * controllers. The steps run in order: the panes are placed and wired first, and the controllers
 * start only after the commands and the tag controller are in place. The object is a child of the
 * window, so it lives as long as the window does.
 */
#include "ui/NavigationPanes.h"

#include "navigation/CollectionViewController.h"
#include "navigation/ListViewController.h"
#include "navigation/LocationBarController.h"
#include "navigation/NavigationControllers.h"
#include "navigation/SmartFolderController.h"
#include "navigation/SourceListController.h"
#include "navigation/VisibleAssetController.h"
#include "records/TagController.h"
#include "store/ManagedObjectContext.h"
#include "ui/CSVExportCommand.h"
#include "ui/MainWindow.h"
#include "ui/RecordArea.h"
#include "ui/RecordForm.h"
#include "ui/RecordIconView.h"
#include "ui/RecordListView.h"
#include "ui/ReferenceListPane.h"
#include "ui/RuleEditorWidget.h"
#include "ui/SearchField.h"
#include "ui/SmartFolderSheet.h"
#include "ui/SourceListView.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>

NavigationPanes::NavigationPanes(MainWindow *window, ManagedObjectContext *context, int firstRefreshDelayMs)
    : QObject(window)
    , m_window(window)
    , m_controllers(new NavigationControllers(context, this))
    , m_sourceList(new SourceListView(&m_controllers->sourceList()))
    , m_recordArea(new RecordArea(m_controllers))
    , m_form(new RecordForm(&m_controllers->recordForm(), &m_controllers->noRecordSelected()))
    , m_sheet(new SmartFolderSheet(&m_controllers->smartFolders(), window))
{
    window->setSourceListArea(m_sourceList);
    window->setRecordArea(m_recordArea);
    window->setDetailArea(m_form);
    // Web addresses dropped on the lists are fetched into this library.
    const QString package = QFileInfo(context->storePath()).absolutePath();
    m_sourceList->setPackagePath(package);
    m_recordArea->listView()->setPackagePath(package);
    m_recordArea->iconView()->setPackagePath(package);
    // After setRecordArea the record area sits in the window's centre splitter, which is given new
    // starting widths of 210, 600 and 390.
    if (auto *centre = qobject_cast<QSplitter *>(m_recordArea->parentWidget()))
        centre->setSizes({ 210, 600, 390 });
    buildCommands();
    ReferenceListPane::installPanes(window->preferencesWindow(), context);
    // The tag controller is made after the form and the sheet exist and is handed to both of them.
    m_tags = new TagController(context, this);
    m_form->setTagController(m_tags);
    m_sheet->ruleEditor()->setTagController(m_tags);
    // Started last, once every view and command is connected; the first refresh waits
    // firstRefreshDelayMs.
    m_controllers->start(firstRefreshDelayMs);
}

NavigationPanes::~NavigationPanes() = default;

QList<QAction *> NavigationPanes::recordContextActions() const
{
    QList<QAction *> actions;
    // An action named newRecordAction is used only if one has been added to the window; it is
    // looked up each time this runs.
    if (auto *newRecord = m_window->findChild<QAction *>(QStringLiteral("newRecordAction")))
        actions.append(newRecord);
    for (QAction *mode : m_recordArea->viewModeActions()->actions())
        actions.append(mode);
    return actions;
}

void NavigationPanes::buildCommands()
{
    // CSV export works on the shared manager's record array controller.
    m_csvExport = new CSVExportCommand(m_window, &VisibleAssetController::sharedManager().recordArrayController());
    m_newSmartFolder
        = new QAction(QIcon(QStringLiteral(":/icons/smartFolder@2x.png")), tr("New Smart Folder..."), this);
    m_newSmartFolder->setObjectName(QStringLiteral("newSmartFolderAction"));
    m_newSmartFolder->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    m_newSmartFolder->setToolTip(tr("Make a smart folder: a saved search that keeps itself up to date"));
    connect(m_newSmartFolder, &QAction::triggered, &m_controllers->smartFolders(),
            &SmartFolderController::addSmartFolderMenuAction);

    m_editSource = new QAction(tr("Edit Selected Folder..."), this);
    m_editSource->setObjectName(QStringLiteral("editSourceAction"));
    m_editSource->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    connect(m_editSource, &QAction::triggered, &m_controllers->sourceList(), &SourceListController::doubleClickAction);

    auto *find = new QAction(tr("Find"), this);
    find->setObjectName(QStringLiteral("findAction"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_recordArea->searchField()->setFocus(Qt::ShortcutFocusReason);
        m_recordArea->searchField()->selectAll();
    });

    auto *allRecords = new QAction(tr("Show All Records"), this);
    allRecords->setObjectName(QStringLiteral("showAllRecordsAction"));
    allRecords->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    connect(allRecords, &QAction::triggered, this,
            [this] { m_controllers->sourceList().selectRow(SourceListTree::FixedRow::AllRecords); });

    auto *allLocations = new QAction(tr("Show All Locations"), this);
    allLocations->setObjectName(QStringLiteral("showAllLocationsAction"));
    allLocations->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    connect(allLocations, &QAction::triggered, this,
            [this] { m_controllers->locationBar().setItemOn(LocationBarController::allItemIdentifier, true); });

    auto *zoomIn = new QAction(tr("Larger Icons"), this);
    zoomIn->setObjectName(QStringLiteral("zoomInAction"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this,
            [this] { m_recordArea->zoomSlider()->setValue(m_recordArea->zoomSlider()->value() + 10); });
    auto *zoomOut = new QAction(tr("Smaller Icons"), this);
    zoomOut->setObjectName(QStringLiteral("zoomOutAction"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this,
            [this] { m_recordArea->zoomSlider()->setValue(m_recordArea->zoomSlider()->value() - 10); });

    if (QMenu *file = m_window->menuNamed(QStringLiteral("fileMenu"))) {
        // The first existing action is the insertion point, so the new commands go to the top of
        // the menu; with an empty menu, value(0) gives nullptr and insertAction appends.
        QAction *before = file->actions().value(0);
        file->insertAction(before, m_newSmartFolder);
        file->insertSeparator(before);
    }
    if (QMenu *edit = m_window->menuNamed(QStringLiteral("editMenu"))) {
        QAction *before = edit->actions().value(0);
        edit->insertAction(before, find);
        edit->insertAction(before, m_editSource);
        edit->insertSeparator(before);
    }
    if (QMenu *view = m_window->menuNamed(QStringLiteral("viewMenu"))) {
        view->addActions(m_recordArea->viewModeActions()->actions());
        view->addSeparator();
        view->addMenu(m_recordArea->listView()->columnMenu());
        view->addAction(zoomIn);
        view->addAction(zoomOut);
        view->addSeparator();
        view->addAction(allRecords);
        view->addAction(allLocations);
    }
    if (auto *toolbar = m_window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))) {
        toolbar->insertAction(toolbar->actions().value(0), m_newSmartFolder);
        toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // Find is also added to the window itself, so its shortcut belongs to the window's own actions
    // as well as the Edit menu.
    m_window->addAction(find);

    // Context menus of the record views, made when they open.
    m_recordArea->listView()->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Gives both record views the current context actions. It runs now, on a context menu request,
    // and once more from the event loop after the code that follows this constructor has run, so a
    // newRecordAction added by then is included.
    auto refreshContext = [this] {
        m_recordArea->listView()->setContextActions(recordContextActions());
        m_recordArea->iconView()->setContextActions(recordContextActions());
    };
    refreshContext();
    connect(m_recordArea->listView(), &QWidget::customContextMenuRequested, this, refreshContext);
    QMetaObject::invokeMethod(this, refreshContext, Qt::QueuedConnection);
}
