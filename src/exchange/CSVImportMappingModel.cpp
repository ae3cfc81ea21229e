/*
 * Holds the state of the CSV import mapping sheet and serves it as a four-column table model.
 * readFile turns the first line of a CSVReader result into one TBXCSVImportRow per column, with
 * the second line as a sample. Edits arrive through setData, which passes them to setOverride and
 * userSelectedPopupitem, and recomputeAvailable keeps m_available in step with the titles the rows
 * hold. csvData feeds the chosen titles and overrides to CSVImportExport::lineDictionaries, and
 * checkImport runs the full readRecords check before importButton posts the same payload, from
 * which the receiver rebuilds the records with recordsOfPayload.
 */
#include "CSVImportMappingModel.h"

#include "CSVReader.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Settings.h"
#include "core/CurrencyLabel.h"
#include "store/ManagedObjectContext.h"

#include <QFileInfo>

namespace {

// The one title that csvData rewrites into customFieldPrefix and the column's first-line text, so
// several columns can each become a differently named custom field.
const QString kCustomField = QStringLiteral("Custom Field");

// Titles whose first word is "Custom", and the empty entry, can go to any number of columns.
bool alwaysAvailable(const QString &title)
{
    // section(' ', 0, 0) takes the text before the first space, so "Custom Field" passes and
    // "Item" does not; the empty title passes through isEmpty().
    return title.isEmpty() || title.section(QLatin1Char(' '), 0, 0) == QLatin1String("Custom");
}

} // namespace

const QStringList &CSVImportMappingModel::defaultAssignments()
{
    // The export's other columns and the two currency titles (which give a
    // record the currency chosen in the pop-up) come before the custom field,
    // so that every column an export writes can come back.
    static const QStringList titles = {
        QStringLiteral("Item"),
        QStringLiteral("Manufacturer"),
        QStringLiteral("Model"),
        QStringLiteral("Purchase Date"),
        QStringLiteral("Purchase Price"),
        QStringLiteral("Replacement Cost"),
        QStringLiteral("Serial Number"),
        QStringLiteral("Quantity"),
        QStringLiteral("Location"),
        QStringLiteral("Category"),
        QStringLiteral("Notes"),
        QStringLiteral("Payment Method"),
        QStringLiteral("Vendor"),
        QStringLiteral("Condition"),
        QStringLiteral("Warranty Length"),
        QStringLiteral("Extended Warranty"),
        CSVImportExport::purchaseCurrencyTitle,
        CSVImportExport::replacementCurrencyTitle,
        kCustomField,
        QString(),
    };
    return titles;
}

// Before any file is read, every title is offered, since no row holds one yet.
CSVImportMappingModel::CSVImportMappingModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_available(defaultAssignments())
{
}

void CSVImportMappingModel::reset()
{
    // The reset brackets the clearing so attached views drop their rows; the available titles
    // return to the full list because no row remains to hold one.
    beginResetModel();
    m_fileName.clear();
    m_error.clear();
    m_lines.clear();
    m_lineNumbers.clear();
    m_rows.clear();
    m_available = defaultAssignments();
    endResetModel();
    emit availableAssignmentsChanged();
}

bool CSVImportMappingModel::readFile(const QString &path)
{
    // Cleared first, so a failed read leaves no rows from an earlier file; the file name is still
    // set when the read then fails.
    reset();
    m_fileName = QFileInfo(path).fileName();
    const CSVReader::Result read = CSVReader::readFile(path, {});
    if (!read.ok()) {
        m_error = read.errorLine > 0 ? tr("Line %1: %2").arg(read.errorLine).arg(read.error) : read.error;
        return false;
    }
    if (read.lines.isEmpty()) {
        m_error = tr("The file holds no line to import.");
        return false;
    }
    beginResetModel();
    m_lines = read.lines;
    m_lineNumbers = read.lineNumbers;
    // The first line fixes the number of rows. value(1) gives an empty list for a one-line file,
    // and second.value(i) gives an empty sample where the second line is shorter.
    const QStringList &first = m_lines.first();
    const QStringList second = m_lines.value(1);
    for (qsizetype i = 0; i < first.size(); ++i)
        m_rows.append({ first.at(i), second.value(i), QString(), QString() });
    endResetModel();
    return true;
}

void CSVImportMappingModel::recomputeAvailable()
{
    QStringList chosen;
    for (const TBXCSVImportRow &row : std::as_const(m_rows))
        chosen.append(row.assignment);
    m_available.clear();
    // Rebuilt from defaultAssignments() rather than edited in place, so the order stays that of
    // the full list whichever title was freed or taken.
    for (const QString &title : defaultAssignments())
        if (alwaysAvailable(title) || !chosen.contains(title))
            m_available.append(title);
    emit availableAssignmentsChanged();
}

QStringList CSVImportMappingModel::assignmentsForRow(int row) const
{
    const QString own = m_rows.value(row).assignment;
    QStringList titles;
    // Example: if this row chose "Item" and another row chose "Model", this row's list keeps
    // "Item" in its usual place but lacks "Model".
    for (const QString &title : defaultAssignments())
        if (title == own || m_available.contains(title))
            titles.append(title);
    return titles;
}

void CSVImportMappingModel::userSelectedPopupitem(int row, const QString &title)
{
    // Only checks that the title is one of the offered titles; setData checks through
    // assignmentsForRow that no other row holds it before calling here.
    if (row < 0 || row >= m_rows.size() || !defaultAssignments().contains(title))
        return;
    m_rows[row].assignment = title;
    const QModelIndex changed = index(row, int(Column::Assignment));
    emit dataChanged(changed, changed);
    // Runs after the row changes, so the freed old title and the newly taken one are both
    // reflected.
    recomputeAvailable();
}

void CSVImportMappingModel::setOverride(int row, const QString &text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].overrideData = text;
    const QModelIndex changed = index(row, int(Column::Override));
    emit dataChanged(changed, changed);
}

void CSVImportMappingModel::loadCurrencies(ManagedObjectContext &context)
{
    m_currencies.clear();
    for (const ManagedObject *currency : context.executeFetchRequest({ QStringLiteral("Currency"), {}, {}, 0 })) {
        const QString label = CurrencyLabel::longCurrency(*currency);
        // Duplicate labels are dropped: two currencies with the same long form would make one
        // pop-up entry.
        if (!label.isEmpty() && !m_currencies.contains(label))
            m_currencies.append(label);
    }
    m_currencies.sort(Qt::CaseInsensitive);
    const QString preferred = Settings::text(Settings::defaultCurrencySymbol);
    // The setting is put first even when no currency in the library has that label, so the pop-up
    // always offers it.
    if (!preferred.isEmpty() && !m_currencies.contains(preferred))
        m_currencies.prepend(preferred);
    // With an empty setting, the first sorted label is chosen, or an empty selection when the
    // library has no currency.
    m_currencySelection = m_currencies.contains(preferred) ? preferred : m_currencies.value(0);
}

QList<QVariantMap> CSVImportMappingModel::csvData() const
{
    QStringList keys, overrides;
    for (const TBXCSVImportRow &row : m_rows) {
        // Without a title line there is no name for the custom field: the key
        // stays the title itself, which makes none.
        if (row.assignment == kCustomField && m_skipFirstRow)
            keys.append(CSVImportExport::customFieldPrefix + row.headerData);
        else
            keys.append(row.assignment);
        overrides.append(row.overrideData);
    }
    // firstLine 1 leaves the title line out of the dictionaries; csvLineNumbers drops the same
    // entry, so both lists stay paired.
    return CSVImportExport::lineDictionaries(m_lines, keys, m_skipFirstRow ? 1 : 0, overrides);
}

QList<int> CSVImportMappingModel::csvLineNumbers() const
{
    return m_lineNumbers.mid(m_skipFirstRow ? 1 : 0);
}

std::optional<QList<CSVImportExport::ImportedRecord>>
CSVImportMappingModel::recordsOfPayload(const QVariantMap &payload, ManagedObjectContext &context,
                                        const QLocale &locale, const QDate &today, const QList<int> &lineNumbers,
                                        QString *error)
{
    QList<QVariantMap> lines;
    // importPayload stores the lines as a QVariantList, so each entry is turned back into a
    // QVariantMap.
    for (const QVariant &line : payload.value(EventKeys::csvData).toList())
        lines.append(line.toMap());
    return CSVImportExport::readRecords(lines, lineNumbers, payload.value(EventKeys::currencySelection).toString(),
                                        CSVImportExport::defaultLocationName(context), locale, today, error);
}

QVariantMap CSVImportMappingModel::importPayload() const
{
    QVariantList lines;
    for (const QVariantMap &line : csvData())
        lines.append(line);
    return { { EventKeys::csvData, lines }, { EventKeys::currencySelection, m_currencySelection } };
}

bool CSVImportMappingModel::checkImport(ManagedObjectContext &context, const QLocale &locale, const QDate &today)
{
    // Checked whole before anything is made: a bad value names its line and imports nothing.
    QString error;
    // The records read here are discarded; only success and the error matter, and the receiver of
    // the posted payload reads them again.
    if (!recordsOfPayload(importPayload(), context, locale, today, csvLineNumbers(), &error)) {
        m_error = error.isEmpty() ? error : error.at(0).toUpper() + error.mid(1);
        return false;
    }
    m_error.clear();
    return true;
}

bool CSVImportMappingModel::importButton(ManagedObjectContext &context, const QLocale &locale, const QDate &today)
{
    if (!checkImport(context, locale, today))
        return false;
    EventBus::instance().post(Events::TBXCSVFileImported, this, importPayload());
    return true;
}

int CSVImportMappingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CSVImportMappingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CSVImportMappingModel::data(const QModelIndex &index, int role) const
{
    // Other roles and rows past the end give an empty value; the column cast follows the Column
    // enum order Header, Sample, Override, Assignment.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TBXCSVImportRow &row = m_rows.at(index.row());
    switch (Column(index.column())) {
    case Column::Header:
        return row.headerData;
    case Column::Sample:
        return row.fileData;
    case Column::Override:
        return row.overrideData;
    case Column::Assignment:
        return row.assignment;
    }
    return {};
}

bool CSVImportMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    // Any text is accepted as an override; empty text turns the override off.
    if (Column(index.column()) == Column::Override) {
        setOverride(index.row(), value.toString());
        return true;
    }
    // An assignment must be one this row's pop-up offers, so a title held by another column is
    // refused and the view keeps the old value.
    if (Column(index.column()) == Column::Assignment && assignmentsForRow(index.row()).contains(value.toString())) {
        userSelectedPopupitem(index.row(), value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags CSVImportMappingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Column column = Column(index.column());
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the last two columns are editable, matching what setData accepts.
    return column == Column::Override || column == Column::Assignment ? base | Qt::ItemIsEditable : base;
}

QVariant CSVImportMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case Column::Header:
        return tr("First Line");
    case Column::Sample:
        return tr("Second Line");
    case Column::Override:
        return tr("Use Instead");
    case Column::Assignment:
        return tr("Import As");
    }
    return {};
}
