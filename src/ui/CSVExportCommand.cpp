/*
 * Adds a CSV... item to the File menu's Export submenu. It asks for a destination file, then
 * writes the selected records in the list's order, using the system locale. A failed write shows a
 * warning carrying the exporter's error text.
 */
#include "ui/CSVExportCommand.h"

#include "base/TBXRunAlertPanel.h"
#include "exchange/CSVImportExport.h"
#include "store/ArrayController.h"
#include "ui/FileMenus.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>

CSVExportCommand::CSVExportCommand(MainWindow *window, ArrayController *records)
    : QObject(window)
    , m_window(window)
    , m_records(records)
    , m_action(new QAction(tr("CSV..."), this))
{
    m_action->setObjectName(QStringLiteral("exportCSVAction"));
    connect(m_action, &QAction::triggered, this, &CSVExportCommand::exportCSVMenu);
    // When the submenu cannot be found, the action is made but shown nowhere.
    if (QMenu *exportMenu = fileSubmenu(window, QStringLiteral("exportMenu"), tr("Export")))
        exportMenu->addAction(m_action);
}

void CSVExportCommand::exportCSVMenu()
{
    QFileDialog dialog(m_window, tr("Select destination for CSV file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("CSV files (*.csv)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().first());
}

bool CSVExportCommand::exportTo(const QString &chosen)
{
    // The records are taken in the order the list shows them, not in selection order.
    const QList<ManagedObject *> records = selectedInListOrder(*m_records);
    QString error;
    // Returns true after a successful write, false after the warning is shown.
    if (CSVImportExport::exportRecords(chosen, records, QLocale::system(), &error))
        return true;
    TBXRunAlertPanel::runWarning(tr("The CSV file was not written"), error, tr("OK"));
    return false;
}
