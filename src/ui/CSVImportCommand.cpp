/*
 * Runs a CSV import from start to end. The open panel hands a file to the mapping model, the sheet
 * lets the user map columns, and TBXCSVFileImported from the model is observed here to make the
 * records. handleMakeRecordsFromCSV commits pending edits, makes the records under a cancellable
 * progress dialog, saves once, warns on error, posts a source-list refresh and emits
 * importFinished. The observer registered in the constructor is removed in the destructor.
 */
#include "ui/CSVImportCommand.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/TBXRunAlertPanel.h"
#include "core/SaveFailureConvention.h"
#include "exchange/CSVImportMappingModel.h"
#include "records/RecordController.h"
#include "store/ManagedObjectContext.h"
#include "ui/CSVImportSheet.h"
#include "ui/FileMenus.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>

CSVImportCommand::CSVImportCommand(MainWindow *window, RecordController *records)
    : QObject(window)
    , m_window(window)
    , m_records(records)
    , m_model(new CSVImportMappingModel(this))
    , m_sheet(new CSVImportSheet(m_model, records->managedObjectContext(), window))
    , m_action(new QAction(tr("CSV..."), this))
{
    m_action->setObjectName(QStringLiteral("importCSVAction"));
    connect(m_action, &QAction::triggered, this, &CSVImportCommand::importCSVMenu);
    if (QMenu *importMenu = fileSubmenu(window, QStringLiteral("importMenu"), tr("Import")))
        importMenu->addAction(m_action);
    EventBus::instance().observe(
        this, Events::TBXCSVFileImported, [this](const Event &event) { handleMakeRecordsFromCSV(event.userInfo); },
        m_model);
}

CSVImportCommand::~CSVImportCommand()
{
    EventBus::instance().remove(this);
}

void CSVImportCommand::importCSVMenu()
{
    // The model is reset before the panel opens, so even a cancelled panel drops the previous
    // file's mapping.
    m_model->reset();
    QFileDialog dialog(m_window, tr("Select CSV file to import"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr("CSV files (*.csv *.txt);;All files (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The panel allows several files, but only the first is imported.
    openFile(dialog.selectedFiles().first());
}

void CSVImportCommand::openFile(const QString &path)
{
    m_model->readFile(path);
    // Currencies are loaded only when there is a context; otherwise the pop-up keeps whatever the
    // model holds.
    if (ManagedObjectContext *context = m_records->managedObjectContext())
        m_model->loadCurrencies(*context);
    m_sheet->showMapping();
}

int CSVImportCommand::handleMakeRecordsFromCSV(const QVariantMap &payload)
{
    Log::entry(QStringLiteral("RecordController-handleMakeRecordsFromCSV"));
    ManagedObjectContext *context = m_records->managedObjectContext();
    // Without a context nothing is made or saved, and importFinished is not emitted.
    if (!context)
        return 0;
    // Edits in progress are committed first, so they are in the store before records are added.
    m_window->commitEditing();
    QString error;
    // When the payload cannot be turned into records, error is set and no progress dialog appears.
    const auto records = CSVImportMappingModel::recordsOfPayload(
        payload, *context, QLocale::system(), QDate::currentDate(), m_model->csvLineNumbers(), &error);
    QList<Record *> made;
    bool cancelled = false;
    if (records) {
        // The range is the record count; for 250 records the callback moves the bar from 0 to 250.
        QProgressDialog progress(tr("Importing records..."), tr("Cancel"), 0, int(records->size()), m_window);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // Turned off so the dialog neither hides nor resets itself at the maximum; it is closed
        // explicitly below.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setValue(0);
        // The callback returns false once Cancel was pressed, which stops the maker.
        made = CSVImportExport::handleMakeRecordsFromCSV(*m_records, *records, &error, [&](qsizetype n) {
            progress.setValue(int(n));
            cancelled = progress.wasCanceled();
            return !cancelled;
        });
        progress.close();
    }
    Log::always(QStringLiteral("CSV Import complete"));
    // The import saves nothing itself: saved here once, whole (also when taken
    // back, for the edits committed before it).
    SaveFailureConvention::commitChanges(*context, QString());
    // No warning follows a cancel. The first letter is capitalised, so "no rows" is shown as "No
    // rows".
    if (!error.isEmpty() && !cancelled)
        TBXRunAlertPanel::runWarning(tr("The CSV file was not imported"), error.at(0).toUpper() + error.mid(1),
                                     tr("OK"));
    // The source list is asked to refresh with the current category, in the same way as after
    // adding a record.
    EventBus::instance().post(Events::TBXRefreshRequestOfSourceColumn, m_records,
                              { { EventKeys::sender, QStringLiteral("RecordController") },
                                { EventKeys::method, QStringLiteral("addNewRecord") },
                                { EventKeys::selectedCategory, m_records->selectedCategoryName() } });
    // The signal and the return value carry the same count.
    emit importFinished(int(made.size()));
    return int(made.size());
}
