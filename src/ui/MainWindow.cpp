/*
 * Builds the main window: four placeholder labels in nested splitters (source, record and detail
 * areas side by side, above the utility pane), the menus and the main toolbar. Subsystems later
 * put their panes in place of the placeholders through replaceArea or placeBelow and add their
 * commands to menus found by object name with menuNamed. The Close command is routed through a
 * WindowCloseController and an optional close interceptor, while closing the window itself asks
 * the delegate whether the program may quit and then ends the application. The preferences window
 * is made in the constructor; the troubleshooting window is made the first time it is needed.
 */
#include "ui/MainWindow.h"

#include "core/Stashly2_AppDelegate.h"
#include "ui/PreferencesWindow.h"
#include "ui/TroubleshootingWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// The resource file lives in this static library; it must be registered by hand.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

MainWindow::MainWindow(Stashly2_AppDelegate *delegate, QWidget *parent)
    : QMainWindow(parent)
    , m_delegate(delegate)
{
    // Resources must be registered before the window icon below is loaded from ":/icons/".
    initResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Stashly"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/stashly.svg")));
    resize(1200, 760);

    m_sourceArea = makePlaceholder(tr("Library"), QStringLiteral("sourceListArea"));
    m_recordArea = makePlaceholder(tr("No records yet"), QStringLiteral("recordArea"));
    m_detailArea = makePlaceholder(tr("No Record Selected"), QStringLiteral("detailArea"));
    m_utilityPane = makePlaceholder(QString(), QStringLiteral("utilityPane"));
    // The utility pane gets no stretch in the vertical splitter; the minimum height keeps a strip
    // of it visible.
    m_utilityPane->setMinimumHeight(28);

    auto *centre = new QSplitter(Qt::Horizontal);
    centre->addWidget(m_sourceArea);
    centre->addWidget(m_recordArea);
    centre->addWidget(m_detailArea);
    // Only the record area grows or shrinks when the window is resized; the starting sizes 220 +
    // 680 + 300 add up to the 1200 pixel width set above.
    centre->setStretchFactor(0, 0);
    centre->setStretchFactor(1, 1);
    centre->setStretchFactor(2, 0);
    centre->setSizes({ 220, 680, 300 });

    auto *vertical = new QSplitter(Qt::Vertical);
    vertical->addWidget(centre);
    vertical->addWidget(m_utilityPane);
    // The extra height goes to the upper row, not to the utility pane.
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 0);
    setCentralWidget(vertical);

    // The preferences controller must hear the first-run event of a new library.
    m_preferences = new PreferencesWindow(this);

    buildMenus();
    statusBar()->showMessage(tr("Ready"));
}

MainWindow::~MainWindow() = default;

QWidget *MainWindow::makePlaceholder(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return label;
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *close = file->addAction(tr("&Close Window"), this, &MainWindow::closeMenuItem);
    close->setShortcut(QKeySequence::Close);
    close->setShortcutContext(Qt::ApplicationShortcut); // closes whichever of our windows is in front
    // Save, Undo and Redo need the delegate, so a window made without one has none of them.
    if (m_delegate) {
        QAction *save = file->addAction(tr("&Save"), this, [this] { m_delegate->saveAction(); });
        save->setShortcut(QKeySequence::Save);
    }
    file->addSeparator();
    // Quit goes through close(), so it runs the same quit sequence in closeEvent as closing the
    // window.
    QAction *quit = file->addAction(tr("&Quit Stashly"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    if (m_delegate) {
        // One undo history for the whole program, kept by the store.
        QAction *undo = edit->addAction(tr("&Undo"), this, [this] { m_delegate->undoAction(); });
        undo->setObjectName(QStringLiteral("undoAction"));
        undo->setShortcut(QKeySequence::Undo);
        QAction *redo = edit->addAction(tr("&Redo"), this, [this] { m_delegate->redoAction(); });
        redo->setObjectName(QStringLiteral("redoAction"));
        redo->setShortcut(QKeySequence::Redo);
        // Enables Undo and Redo from the delegate's state; it runs once now for the starting state
        // and again on every undoStateChanged.
        const auto refresh = [this, undo, redo] {
            undo->setEnabled(m_delegate->canUndo());
            redo->setEnabled(m_delegate->canRedo());
        };
        connect(m_delegate, &Stashly2_AppDelegate::undoStateChanged, this, refresh);
        refresh();
        edit->addSeparator();
    }
    QAction *prefs = edit->addAction(tr("&Preferences..."), this, &MainWindow::showPreferences);
    prefs->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    prefs->setMenuRole(QAction::PreferencesRole);

    // The View menu starts empty; other panes fill it through menuNamed("viewMenu").
    menuBar()->addMenu(tr("&View"))->setObjectName(QStringLiteral("viewMenu"));

    QMenu *window = menuBar()->addMenu(tr("&Window"));
    window->setObjectName(QStringLiteral("windowMenu"));
    window->addAction(tr("&Troubleshooting"), this, &MainWindow::showTroubleshooting);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(tr("&About Stashly"), this, [this] {
        QMessageBox::about(
            this, tr("About Stashly"),
            tr("<b>Stashly</b> %1<br>Keep track of everything you own.").arg(QApplication::applicationVersion()));
    });

    QToolBar *toolbar = addToolBar(tr("Main"));
    toolbar->setObjectName(QStringLiteral("mainToolBar"));
    toolbar->setMovable(false);
    // The toolbar starts with the Preferences action; other panes may insert their actions in
    // front of it.
    toolbar->addAction(prefs);
}

QMenu *MainWindow::menuNamed(const QString &objectName) const
{
    // Only direct children of the menu bar are searched, which are the menus made by addMenu
    // above.
    return menuBar()->findChild<QMenu *>(objectName, Qt::FindDirectChildrenOnly);
}

// Swaps the placeholder for `pane` in its splitter while keeping the splitter's sizes, so the pane
// gets the same room. If the area has no splitter parent, the pane is only recorded. Either way
// the reference is updated so the accessors return the new pane.
void MainWindow::replaceArea(QWidget *&area, QWidget *pane)
{
    if (auto *splitter = qobject_cast<QSplitter *>(area->parentWidget())) {
        const QList<int> sizes = splitter->sizes();
        splitter->replaceWidget(splitter->indexOf(area), pane);
        splitter->setSizes(sizes);
        area->deleteLater();
    }
    area = pane;
}

void MainWindow::placeBelow(QWidget *area, QWidget *pane, const QString &splitterName)
{
    // An area that is not inside a splitter gets nothing placed below it.
    auto *outer = qobject_cast<QSplitter *>(area->parentWidget());
    if (!outer)
        return;
    // The outer sizes are saved so the new vertical splitter takes exactly the room the area had.
    const QList<int> sizes = outer->sizes();
    auto *split = new QSplitter(Qt::Vertical);
    split->setObjectName(splitterName);
    outer->replaceWidget(outer->indexOf(area), split);
    split->addWidget(area);
    split->addWidget(pane);
    // A 3:1 stretch gives the area most of the extra height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The area is shown again after being moved into the new splitter.
    area->show();
    outer->setSizes(sizes);
}

void MainWindow::closeMenuItem()
{
    WindowCloseController::WindowState state;
    // Records which of the two windows is in front; the close controller decides from this which
    // one the command closes.
    state.preferencesKey = m_preferences && m_preferences->isActiveWindow();
    state.mainWindowKey = isActiveWindow();
    // The interceptor is asked only while the main window is in front; when it returns true it has
    // handled the command and nothing else is closed.
    if (state.mainWindowKey && m_closeInterceptor && m_closeInterceptor())
        return;
    switch (m_closeController.closeMenuItem(state)) {
    case WindowCloseController::Target::Preferences:
        m_preferences->close();
        break;
    case WindowCloseController::Target::MainWindow:
        close();
        break;
    default:
        break;
    }
}

bool MainWindow::commitEditing()
{
    // Moving the focus away ends the edit of a line or text field, as a click
    // elsewhere would.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // Always returns true, since clearing the focus cannot fail.
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Without a delegate, or once quitting has been agreed, the window closes with no question
    // asked.
    if (!m_delegate || m_terminating) {
        QMainWindow::closeEvent(event);
        return;
    }
    if (m_delegate->applicationShouldTerminate() == Stashly2_AppDelegate::TerminateReply::Cancel) {
        event->ignore();
        return;
    }
    // The flag lets the close that follows an agreed quit skip asking the delegate a second time.
    m_terminating = true;
    event->accept();
    // Closing the main window ends the program, whatever other windows are open.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

PreferencesWindow *MainWindow::preferencesWindow()
{
    // Creates the window only if none exists yet; the constructor normally made it already.
    if (!m_preferences)
        m_preferences = new PreferencesWindow(this);
    return m_preferences;
}

TroubleshootingWindow *MainWindow::troubleshootingWindow()
{
    // Created when first requested and kept for later calls.
    if (!m_troubleshooting)
        m_troubleshooting = new TroubleshootingWindow(this);
    return m_troubleshooting;
}

void MainWindow::showPreferences()
{
    preferencesWindow()->openWindow();
}

void MainWindow::showTroubleshooting()
{
    troubleshootingWindow()->openWindow();
}
