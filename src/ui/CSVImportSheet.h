#pragma once

#include <QDialog>

#include <memory>

class CSVImportMappingModel;
class ManagedObjectContext;
class QComboBox;
namespace Ui {
class CSVImportSheet;
}

// The mapping sheet of a CSV import: one table row per column of the file,
// with its first two lines, a text that replaces its values, and a pop-up of
// the fields it may go to; the skip-first-row box and the currency pop-up. A
// file that cannot be read, or a value that cannot be imported, is shown with
// its line, and nothing is imported.
class CSVImportSheet : public QDialog
{
    Q_OBJECT

public:
    CSVImportSheet(CSVImportMappingModel *model, ManagedObjectContext *context, QWidget *parent = nullptr);
    ~CSVImportSheet() override;

    // Shows what the model holds now, as the sheet opens.
    void showMapping();
    // The pop-up of the table row `row`.
    QComboBox *assignmentPopup(int row) const;

    // Checks the lines; when they can all be imported, closes the sheet and
    // posts the import. Otherwise the sheet stays with the fault shown.
    void importButton();

private:
    void buildPopups();
    void refreshPopups();
    void showError();

    std::unique_ptr<Ui::CSVImportSheet> m_ui;
    CSVImportMappingModel *m_model;
    ManagedObjectContext *m_context;
};
