/*
 * Wires the Stashly 1 import into the File > Import submenu and into first-run setup, and drives
 * one ImportStashly1 run at a time. startImport opens a window-modal progress dialog, disables the
 * menu action and starts the importer; progress signals update the dialog, and the finished signal
 * removes it, reenables the action and reports a failure or the problems found. Cancelling the
 * dialog cancels the importer.
 */
#include "ui/ImportOldCommand.h"

#include "base/TBXRunAlertPanel.h"
#include "core/TBXFirstRunSetup.h"
#include "exchange/ImportStashly1.h"
#include "exchange/Stashly1DBLocator.h"
#include "ui/FileMenus.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>

namespace {

// Problems listed in the alert after an import; the rest are counted.
constexpr int kListedProblems = 12;

} // namespace

ImportOldCommand::ImportOldCommand(MainWindow *window, ManagedObjectContext *context, const QString &package)
    : QObject(window)
    , m_window(window)
    , m_importer(new ImportStashly1(context, package, this))
    , m_action(new QAction(tr("Stashly 1 Data..."), this))
{
    m_action->setObjectName(QStringLiteral("importStashlyAction"));
    connect(m_action, &QAction::triggered, this, &ImportOldCommand::importStashlyMenuItem);
    if (QMenu *menu = fileSubmenu(window, QStringLiteral("importMenu"), tr("Import")))
        menu->addAction(m_action);
    connect(m_importer, &ImportStashly1::progressChanged, this, &ImportOldCommand::showProgress);
    connect(m_importer, &ImportStashly1::finished, this, [this](const ImportStashly1::Outcome &outcome) {
        // m_progress is a QPointer, so it is null here if the dialog has already been destroyed.
        if (m_progress)
            m_progress->deleteLater();
        m_action->setEnabled(true);
        if (outcome.cancelled)
            return;
        if (!outcome.succeeded) {
            TBXRunAlertPanel::runWarning(QStringLiteral("Import Failed"), outcome.failure, QStringLiteral("OK"));
            return;
        }
        if (outcome.problems.isEmpty())
            return;
        // With 15 problems the alert lists the first 12 and then "... and 3 more."; with 12 or
        // fewer all are listed.
        QStringList listed = outcome.problems.mid(0, kListedProblems);
        if (outcome.problems.size() > kListedProblems)
            listed << tr("... and %1 more.").arg(outcome.problems.size() - kListedProblems);
        TBXRunAlertPanel::runWarning(tr("Some Stashly 1 data could not be imported"), listed.join(u'\n'),
                                     QStringLiteral("OK"));
    });

    // These hooks let first-run setup look for an old library and import it through this object;
    // the destructor clears both so no stored lambda keeps a pointer to a destroyed command.
    TBXFirstRunSetup::setOldLibraryLocator(&Stashly1DBLocator::checkForPreviousStashly1Data);
    TBXFirstRunSetup::setOldLibraryImporter([this](const QString &folder) { startImport(folder); });
}

ImportOldCommand::~ImportOldCommand()
{
    TBXFirstRunSetup::setOldLibraryLocator({});
    TBXFirstRunSetup::setOldLibraryImporter({});
}

void ImportOldCommand::importStashlyMenuItem()
{
    const QString found = Stashly1DBLocator::checkForPreviousStashly1Data();
    // A found library is used only when the user picks Yes; declining, or finding nothing, opens
    // the folder chooser.
    if (!found.isEmpty()
        && TBXRunAlertPanel::runInformational(
               QStringLiteral("Old Stashly Data Found"),
               QStringLiteral("Stashly 1.x data has been found at this location: \n\n%1\n\n Would you like to use it?")
                   .arg(found),
               QStringLiteral("Yes"), QStringLiteral("No, select another"))
            == TBXRunAlertPanel::DefaultReturn) {
        startImport(found);
        return;
    }
    userSelectDBtoImport();
}

void ImportOldCommand::userSelectDBtoImport()
{
    auto *panel = new QFileDialog(m_window, QStringLiteral("Select Stashly 1 Databse folder to import"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // A chosen folder that isOldLibraryFolder rejects is dropped without any message.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (Stashly1DBLocator::isOldLibraryFolder(folder))
            startImport(folder);
    });
    panel->open();
}

void ImportOldCommand::startImport(const QString &folder)
{
    // A start while a run is active is ignored, so the menu and first-run setup cannot start
    // overlapping imports.
    if (m_importer->isRunning())
        return;
    auto *progress = new QProgressDialog(m_window);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // With auto close and reset off, reaching the maximum leaves the dialog up; it goes only when
    // the importer reports finished.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setLabelText(QStringLiteral("Copying..."));
    connect(progress, &QProgressDialog::canceled, m_importer, &ImportStashly1::cancel);
    m_progress = progress;
    m_action->setEnabled(false);
    progress->show();
    m_importer->startImportOfStashlyDBFile(folder);
}

void ImportOldCommand::showProgress(qint64 value, qint64 maximum, const QString &label)
{
    if (!m_progress)
        return;
    m_progress->setLabelText(label);
    // Progress counts entries, far below the range of an int.
    m_progress->setMaximum(int(maximum));
    m_progress->setValue(int(value));
}
