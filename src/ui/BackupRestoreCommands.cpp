/*
 * Adds Back Up Library and Restore from Backup to the File menu and drives a BackupAndRestore
 * controller from save and open panels. The controller gets the data directory and moves the store
 * through two callbacks into the app delegate. BackupProgressSheet redraws from the controller's
 * sheet state on every sheetChanged and opens or hides itself by its shown flag. The same signal
 * enables both actions only while the controller is not busy, so neither command can start during
 * the other. Cancel, Escape and the close button all lead to cancelBackupRestore.
 */
#include "ui/BackupRestoreCommands.h"

#include "core/Stashly2_AppDelegate.h"
#include "exchange/BackupAndRestore.h"
#include "ui/FileMenus.h"
#include "ui/MainWindow.h"
#include "ui_BackupProgressSheet.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

// The constructor does not render, so the sheet stays hidden until the controller's first
// sheetChanged.
BackupProgressSheet::BackupProgressSheet(BackupAndRestore *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_ui(std::make_unique<Ui::BackupProgressSheet>())
{
    m_ui->setupUi(this);
    // Window-modal: only the main window is blocked while a backup or restore runs.
    setWindowModality(Qt::WindowModal);
    connect(m_ui->cancelButton, &QPushButton::clicked, controller, &BackupAndRestore::cancelBackupRestore);
    connect(controller, &BackupAndRestore::sheetChanged, this, &BackupProgressSheet::render);
    // Escape and the close button cancel only while Cancel is enabled.
    connect(this, &QDialog::rejected, controller, [this] {
        if (m_controller->sheet().shown)
            m_controller->cancelBackupRestore();
    });
}

BackupProgressSheet::~BackupProgressSheet() = default;

void BackupProgressSheet::render()
{
    const BackupAndRestore::Sheet &sheet = m_controller->sheet();
    // Every field is copied again on each change, so the sheet always matches the controller's
    // current state.
    m_ui->statusLabel->setText(sheet.label);
    m_ui->progressBar->setMaximum(sheet.maximum);
    m_ui->progressBar->setValue(sheet.value);
    m_ui->cancelButton->setEnabled(sheet.cancelEnabled);
    // open() shows the sheet without a nested event loop. Visibility follows sheet.shown in both
    // directions, and nothing is done when it already matches.
    if (sheet.shown && !isVisible())
        open();
    else if (!sheet.shown && isVisible())
        hide();
}

BackupRestoreCommands::BackupRestoreCommands(MainWindow *window, Stashly2_AppDelegate *delegate)
    : QObject(window)
    , m_window(window)
    , m_controller(new BackupAndRestore([delegate] { return delegate->userDBDirectory(); },
                                        [delegate](const QString &oldPath, const QString &newPath) {
                                            delegate->changeDataStoreLocationFrom(oldPath, newPath);
                                        },
                                        this))
    , m_backup(new QAction(tr("Back Up Library..."), this))
    , m_restore(new QAction(tr("Restore from Backup..."), this))
{
    m_backup->setObjectName(QStringLiteral("backupAction"));
    m_restore->setObjectName(QStringLiteral("restoreAction"));
    connect(m_backup, &QAction::triggered, this, &BackupRestoreCommands::backupMenu);
    connect(m_restore, &QAction::triggered, this, &BackupRestoreCommands::restoreMenu);
    // Both actions read isBusy on each sheetChanged, so they grey out while a job runs and come
    // back when it ends.
    const auto idle = [this] {
        m_backup->setEnabled(!m_controller->isBusy());
        m_restore->setEnabled(!m_controller->isBusy());
    };
    connect(m_controller, &BackupAndRestore::sheetChanged, this, idle);
    // The sheet is parented to the main window and not stored; it lives and dies as that window's
    // child.
    new BackupProgressSheet(m_controller, window);

    QMenu *file = window->menuNamed(QStringLiteral("fileMenu"));
    // Without a file menu, the actions still exist but appear in no menu.
    if (!file)
        return;
    // Above the separator before Quit, in a group of their own.
    QAction *before = fileMenuInsertionPoint(file);
    // Both inserts go before the same action, which gives the order separator, Back Up, Restore,
    // then the existing entry.
    file->insertSeparator(before);
    file->insertActions(before, { m_backup, m_restore });
}

void BackupRestoreCommands::backupMenu()
{
    QFileDialog dialog(m_window, tr("Select destination for backup"));
    // With AcceptSave and the default suffix, a typed name "library" becomes "library.zip".
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("ZIP files (*.zip)"));
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_controller->backup(dialog.selectedFiles().first());
}

void BackupRestoreCommands::restoreMenu()
{
    QFileDialog dialog(m_window, tr("Select a Stashly 2 backup file"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile allows a single existing file; the first selected path is passed to restore.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(tr("ZIP files (*.zip)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_controller->restore(dialog.selectedFiles().first());
}
