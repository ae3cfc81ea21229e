#pragma once

#include <QObject>
#include <QVariantMap>

class CSVImportMappingModel;
class CSVImportSheet;
class MainWindow;
class QAction;
class RecordController;

// File > Import > CSV...: an open panel, the mapping sheet, then the records
// made from TBXCSVFileImported with a progress sheet whose Cancel takes the
// whole import back. The import is one undo step and is saved at its end.
class CSVImportCommand : public QObject
{
    Q_OBJECT

public:
    CSVImportCommand(MainWindow *window, RecordController *records);
    ~CSVImportCommand() override;

    QAction *action() const { return m_action; }
    CSVImportMappingModel *model() const { return m_model; }
    CSVImportSheet *sheet() const { return m_sheet; }

    // The open panel; the first item chosen goes to openFile().
    void importCSVMenu();
    // Reads the file and shows the mapping sheet, with the fault when it cannot be read.
    void openFile(const QString &path);

    // Makes the records of a TBXCSVFileImported payload; the number made.
    int handleMakeRecordsFromCSV(const QVariantMap &payload);

signals:
    // The records of an import are made and saved (or taken back: `made` 0).
    void importFinished(int made);

private:
    MainWindow *m_window;
    RecordController *m_records;
    CSVImportMappingModel *m_model;
    CSVImportSheet *m_sheet;
    QAction *m_action;
};
