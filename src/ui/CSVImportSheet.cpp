/*
 * Presents the CSV mapping model as a table, with a combo box in the Assignment column of each
 * row. buildPopups makes new combo boxes on every model reset. refreshPopups refills their items
 * when the available assignments change, with signals blocked so a refill is not taken as a user
 * choice. showMapping shows the model's current state and opens the sheet window-modally.
 * importButton checks the import first, then closes the sheet and asks the model to import.
 */
#include "ui/CSVImportSheet.h"

#include "exchange/CSVImportMappingModel.h"
#include "ui_CSVImportSheet.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLocale>

CSVImportSheet::CSVImportSheet(CSVImportMappingModel *model, ManagedObjectContext *context, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CSVImportSheet>())
    , m_model(model)
    , m_context(context)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    m_ui->mappingTable->setModel(model);
    // Columns share the table width evenly.
    m_ui->mappingTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_ui->importButton, &QPushButton::clicked, this, &CSVImportSheet::importButton);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Each toggle of the box goes straight to the model.
    connect(m_ui->skipFirstRowCheckbox, &QCheckBox::toggled, this, [this](bool on) { m_model->setSkipFirstRow(on); });
    connect(m_ui->currencyPopup, &QComboBox::currentTextChanged, this,
            [this](const QString &currency) { m_model->setCurrencySelection(currency); });
    connect(model, &QAbstractItemModel::modelReset, this, &CSVImportSheet::buildPopups);
    connect(model, &CSVImportMappingModel::availableAssignmentsChanged, this, &CSVImportSheet::refreshPopups);
}

CSVImportSheet::~CSVImportSheet() = default;

void CSVImportSheet::showMapping()
{
    const QString name = m_model->fileName();
    m_ui->fileLabel->setText(name.isEmpty() ? tr("Choose the field each column of the file goes to.")
                                            : tr("Choose the field each column of \"%1\" goes to.").arg(name));
    m_ui->skipFirstRowCheckbox->setChecked(m_model->skipFirstRow());
    {
        // Blocked so that clearing and refilling do not send currentTextChanged and replace the
        // model's currency with the first item.
        const QSignalBlocker blocker(m_ui->currencyPopup);
        m_ui->currencyPopup->clear();
        m_ui->currencyPopup->addItems(m_model->currencies());
        // indexOf gives -1 when the saved selection is not listed, which leaves no currency
        // chosen.
        m_ui->currencyPopup->setCurrentIndex(m_model->currencies().indexOf(m_model->currencySelection()));
    }
    // The pop-ups are made as the model takes a file in.
    refreshPopups();
    showError();
    // A file that could not be read has nothing to import.
    m_ui->importButton->setEnabled(m_model->rowCount() > 0);
    open();
}

QComboBox *CSVImportSheet::assignmentPopup(int row) const
{
    // Returns nullptr when the cell has no widget or the widget is not a combo box.
    return qobject_cast<QComboBox *>(
        m_ui->mappingTable->indexWidget(m_model->index(row, int(CSVImportMappingModel::Column::Assignment))));
}

void CSVImportSheet::buildPopups()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *popup = new QComboBox;
        popup->setObjectName(QStringLiteral("assignmentPopup%1").arg(row));
        // The row and the pop-up are captured. The item data is the raw title, not the shown text.
        connect(popup, &QComboBox::activated, this, [this, popup, row](int index) {
            m_model->userSelectedPopupitem(row, popup->itemData(index).toString());
        });
        m_ui->mappingTable->setIndexWidget(m_model->index(row, int(CSVImportMappingModel::Column::Assignment)), popup);
    }
    refreshPopups();
}

void CSVImportSheet::refreshPopups()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QComboBox *popup = assignmentPopup(row);
        if (!popup)
            continue;
        const QSignalBlocker blocker(popup);
        popup->clear();
        for (const QString &title : m_model->assignmentsForRow(row))
            popup->addItem(title.isEmpty() ? tr("(not imported)") : title, title);
        // findData gives -1 when the row's assignment is not offered, which leaves the pop-up
        // blank.
        popup->setCurrentIndex(popup->findData(m_model->mappingRows().at(row).assignment));
    }
}

void CSVImportSheet::showError()
{
    m_ui->errorLabel->setText(m_model->errorText());
    m_ui->errorLabel->setVisible(!m_model->errorText().isEmpty());
}

void CSVImportSheet::importButton()
{
    // A missing context fails in the same way as a failed check; the label shows whatever error
    // the model holds.
    if (!m_context || !m_model->checkImport(*m_context, QLocale::system(), QDate::currentDate())) {
        showError();
        return;
    }
    // Clears an error still shown from an earlier attempt.
    showError();
    // The sheet is closed before the import starts, so the import runs with the sheet already
    // gone.
    accept();
    m_model->importButton(*m_context, QLocale::system(), QDate::currentDate());
}
