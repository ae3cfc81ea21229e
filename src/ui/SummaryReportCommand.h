#pragma once

#include <QObject>

class ArrayController;
class MainWindow;
class QAction;
class QPrinter;

// File > Print Summary... and File > Export > Summary as PDF...: the summary
// report of the records selected in the record list, in the list's order, on
// landscape pages. The print dialog can also print to a PDF file.
class SummaryReportCommand : public QObject
{
    Q_OBJECT

public:
    SummaryReportCommand(MainWindow *window, ArrayController *records);

    QAction *printAction() const { return m_print; }
    QAction *exportAction() const { return m_export; }

    // The report's HTML for the selection; empty when the template lacks its blocks.
    QString reportHtml() const;

    // The print dialog, set to landscape with the report's margins.
    void printSummary();
    // Prints on `printer` as it is set up; false when there is nothing to print.
    bool printTo(QPrinter *printer);

    // The save panel; when the user confirms, exportTo the chosen path.
    void exportSummaryPDF();
    // Writes the PDF at `chosen` (".pdf" appended unless it ends so); false,
    // after an alert, when it cannot be written.
    bool exportTo(const QString &chosen);

private:
    MainWindow *m_window;
    ArrayController *m_records;
    QAction *m_print;
    QAction *m_export;
};
