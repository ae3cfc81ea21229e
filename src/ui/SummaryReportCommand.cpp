/*
 * Creates the print and PDF export actions, puts them in the File menu and its Export submenu, and
 * renders the selected records, in list order, into report HTML through PrintFromTemplate. Both
 * paths call reportHtml first and stop when it is empty: printing quietly, exporting with a
 * warning.
 */
#include "ui/SummaryReportCommand.h"

#include "base/TBXRunAlertPanel.h"
#include "exchange/PrintFromTemplate.h"
#include "ui/FileMenus.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

// Parented to the window, so the command lives as long as it.
SummaryReportCommand::SummaryReportCommand(MainWindow *window, ArrayController *records)
    : QObject(window)
    , m_window(window)
    , m_records(records)
    , m_print(new QAction(tr("Print Summary..."), this))
    , m_export(new QAction(tr("Summary as PDF..."), this))
{
    m_print->setObjectName(QStringLiteral("printSummaryAction"));
    m_print->setShortcut(QKeySequence::Print);
    m_print->setToolTip(tr("Print the selected records as a table with their totals"));
    connect(m_print, &QAction::triggered, this, &SummaryReportCommand::printSummary);
    m_export->setObjectName(QStringLiteral("exportSummaryPDFAction"));
    connect(m_export, &QAction::triggered, this, &SummaryReportCommand::exportSummaryPDF);
    addToFileMenu(window, m_print);
    // When the Export submenu cannot be had, the export action exists but sits in no menu.
    if (QMenu *exportMenu = fileSubmenu(window, QStringLiteral("exportMenu"), tr("Export")))
        exportMenu->addAction(m_export);
}

QString SummaryReportCommand::reportHtml() const
{
    // value_or turns a failed render into an empty string, which both callers treat as a template
    // lacking its blocks.
    return PrintFromTemplate::reportHtml(PrintFromTemplate::templateText(), selectedInListOrder(*m_records),
                                         QLocale::system(), QDateTime::currentDateTime())
        .value_or(QString());
}

void SummaryReportCommand::printSummary()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintFromTemplate::jobTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The margins come from the template's layout for the printer's current page size, in points.
    printer.setPageMargins(PrintFromTemplate::pageLayout(printer.pageLayout().pageSize()).margins(QPageLayout::Point),
                           QPageLayout::Point);
    QPrintDialog dialog(&printer, m_window);
    dialog.setWindowTitle(tr("Print Summary"));
    // printTo's result is dropped: an empty report simply prints nothing.
    if (dialog.exec() == QDialog::Accepted)
        printTo(&printer);
}

bool SummaryReportCommand::printTo(QPrinter *printer)
{
    const QString html = reportHtml();
    if (html.isEmpty())
        return false;
    PrintFromTemplate::print(html, printer);
    return true;
}

void SummaryReportCommand::exportSummaryPDF()
{
    QFileDialog dialog(m_window, tr("Save the summary report as PDF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("PDF files (*.pdf)"));
    dialog.selectFile(tr("Summary Report.pdf"));
    // Cancelling, or confirming with no file, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().first());
}

bool SummaryReportCommand::exportTo(const QString &chosen)
{
    // Suffix test, case-insensitive: "Report.PDF" is kept as is, "Report" becomes "Report.pdf",
    // and "Report.pdf.txt" becomes "Report.pdf.txt.pdf" since only the last suffix counts.
    const QString path = QFileInfo(chosen).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
        ? chosen
        : chosen + QStringLiteral(".pdf");
    QString error;
    const QString html = reportHtml();
    if (html.isEmpty())
        error = tr("The report template lacks its header or row block.");
    else if (PrintFromTemplate::writePdf(path, html, QLocale::system(), &error))
        return true;
    TBXRunAlertPanel::runWarning(tr("The summary report was not written"), error, tr("OK"));
    return false;
}
