#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "CSVImportExport.h"

class ManagedObjectContext;

// One column of the file being imported, as the mapping sheet shows it.
struct TBXCSVImportRow
{
    // The column's text on the file's first line, and on its second (a sample).
    QString headerData;
    QString fileData;
    // Typed by the user: when not empty, it replaces the column's value on every line.
    QString overrideData;
    // The field title the column goes to; empty when it is not imported.
    QString assignment;
};

// The mapping sheet's state: the file's lines, one mapping row per column of
// its first line, the field each column goes to, the skip-first-row box and
// the currency pop-up. Shown as a table of four columns, the last two editable.
// Import checks every line before anything is made and posts TBXCSVFileImported
// with the line dictionaries and the currency chosen.
class CSVImportMappingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Column { Header, Sample, Override, Assignment };
    static constexpr int kColumnCount = 4;

    // The field titles in the order they are offered, the empty entry last.
    static const QStringList &defaultAssignments();

    explicit CSVImportMappingModel(QObject *parent = nullptr);

    // Forgets the previous file and its mapping.
    void reset();
    // Reads the file: one mapping row per column of its first line. False,
    // with no rows and the fault (with its line) in errorText(), when the file
    // cannot be read, is malformed or holds no line.
    bool readFile(const QString &path);
    QString fileName() const { return m_fileName; }
    QString errorText() const { return m_error; }

    const QList<TBXCSVImportRow> &mappingRows() const { return m_rows; }
    const QList<QStringList> &fileLines() const { return m_lines; }

    // The titles no column has chosen, except that titles whose first word is
    // "Custom" and the empty entry always stay, in the order of defaultAssignments().
    QStringList availableAssignments() const { return m_available; }
    // What the pop-up of `row` offers: the available titles and its own choice.
    QStringList assignmentsForRow(int row) const;
    // The user chose `title` for the column `row`; the available titles follow.
    void userSelectedPopupitem(int row, const QString &title);
    void setOverride(int row, const QString &text);

    bool skipFirstRow() const { return m_skipFirstRow; }
    void setSkipFirstRow(bool skip) { m_skipFirstRow = skip; }

    // The pop-up lists the currencies of the library in their long form; the
    // default currency is chosen at first.
    void loadCurrencies(ManagedObjectContext &context);
    QStringList currencies() const { return m_currencies; }
    QString currencySelection() const { return m_currencySelection; }
    void setCurrencySelection(const QString &currency) { m_currencySelection = currency; }

    // One dictionary per imported line: keys are the chosen titles, "cft-" and
    // the column title for a custom field when the first line is skipped.
    QList<QVariantMap> csvData() const;
    // The file's line number of each of csvData().
    QList<int> csvLineNumbers() const;

    // The payload of TBXCSVFileImported: "csvData" and "currencySelection".
    QVariantMap importPayload() const;
    // Reads every line as the import will (the default location from
    // `context`). False, with the fault and its file line in errorText(), when
    // a value cannot be imported.
    bool checkImport(ManagedObjectContext &context, const QLocale &locale, const QDate &today);
    // checkImport(), then posts TBXCSVFileImported; nothing is posted when the check fails.
    bool importButton(ManagedObjectContext &context, const QLocale &locale, const QDate &today);

    // The records of a TBXCSVFileImported payload, read as importButton checked them.
    static std::optional<QList<CSVImportExport::ImportedRecord>>
    recordsOfPayload(const QVariantMap &payload, ManagedObjectContext &context, const QLocale &locale,
                     const QDate &today, const QList<int> &lineNumbers, QString *error);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void availableAssignmentsChanged();

private:
    void recomputeAvailable();

    QString m_fileName;
    QString m_error;
    QList<QStringList> m_lines;
    QList<int> m_lineNumbers;
    QList<TBXCSVImportRow> m_rows;
    QStringList m_available;
    bool m_skipFirstRow = true;
    QStringList m_currencies;
    QString m_currencySelection;
};
