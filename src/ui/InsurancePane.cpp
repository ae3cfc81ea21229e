/*
 * Shows the insurance policies and the selected policy's coverages in two QTableWidgets, sends
 * every button click, selection change and cell edit to the InsuranceController, and redraws both
 * tables from the controller whenever it emits stateChanged. The m_rendering flag is shared by all
 * handlers: while render() fills the tables, the selection and item signals that filling raises
 * are ignored, so the tables never write their own contents back into the controller. The policy
 * list must be fetched before the first render, which the constructor does.
 */
#include "ui/InsurancePane.h"

#include "core/TBXNumberFormatter.h"
#include "records/InsuranceController.h"
#include "records/InsuranceTotals.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "ui/TemplateTableBinder.h"
#include "ui_InsurancePane.h"

namespace {

enum CoverageColumn { NameColumn, LimitColumn, TotalColumn, StatusColumn };

// Makes one table item; with `editable` false the ItemIsEditable flag is cleared, so the Total and
// Status columns cannot be typed into. The table that receives the item through setItem owns it.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

InsurancePane::InsurancePane(InsuranceController *controller, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::InsurancePane>())
    , m_controller(controller)
{
    m_ui->setupUi(this);
    // After a policy is added, the controller's selection index is taken as the new policy's row
    // and its name cell is opened for editing; a row with no item (for example -1) skips the edit.
    connect(m_ui->addPolicyButton, &QPushButton::clicked, this, [this] {
        m_controller->addInsurancePolicy();
        const int row = int(m_controller->policyList().selectionIndex());
        if (QTableWidgetItem *item = m_ui->policyTable->item(row, 0))
            m_ui->policyTable->editItem(item);
    });
    connect(m_ui->removePolicyButton, &QPushButton::clicked, controller, &InsuranceController::deleteInsurancePolicy);
    connect(m_ui->addCoverageButton, &QPushButton::clicked, controller, &InsuranceController::addInsuranceCoverage);
    connect(m_ui->removeCoverageButton, &QPushButton::clicked, controller,
            &InsuranceController::deleteInsuranceCoverage);
    // User selection goes to the controller; the selectRow and clearSelection calls made by
    // render() arrive while m_rendering is set and are dropped.
    connect(m_ui->policyTable, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_rendering)
            m_controller->selectPolicy(m_ui->policyTable->currentRow());
    });
    // Every selected row is sent, so several coverages can be selected at once.
    connect(m_ui->coverageTable, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_rendering)
            return;
        QList<int> rows;
        for (const QModelIndex &index : m_ui->coverageTable->selectionModel()->selectedRows())
            rows << index.row();
        m_controller->selectCoverageRows(rows);
    });
    // The edited row is matched to arrangedObjects by position, the same order render() used to
    // fill the table; QList::value yields nullptr for a row outside the list.
    connect(m_ui->policyTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_rendering)
            m_controller->setPolicyName(m_controller->policyList().arrangedObjects().value(item->row()), item->text());
    });
    // Only the Name and Limit columns are editable, so any column other than Name is the limit.
    // Blank text clears the amount with an invalid QVariant; other text must parse as a number.
    connect(m_ui->coverageTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_rendering)
            return;
        ManagedObject *coverage = m_controller->coveragesOfSelectedPolicy().value(item->row());
        bool stored = false;
        if (item->column() == NameColumn) {
            stored = m_controller->setCoverageName(coverage, item->text());
        } else if (item->text().trimmed().isEmpty()) {
            stored = m_controller->setCoverageAmount(coverage, QVariant());
        } else {
            // Text that does not parse, such as "abc", leaves `limit` empty, so `stored` stays
            // false and render() writes the previous limit back into the cell.
            const std::optional<double> limit = TBXNumberFormatter().numberFromString(item->text());
            stored = limit && m_controller->setCoverageAmount(coverage, *limit);
        }
        if (!stored)
            render();
    });
    // The controller asks for a coverage's name to be edited; render() runs first so the table has
    // that row before its name cell is opened.
    connect(controller, &InsuranceController::editCoverageName, this, [this](int row) {
        render();
        if (QTableWidgetItem *item = m_ui->coverageTable->item(row, NameColumn))
            m_ui->coverageTable->editItem(item);
    });
    connect(controller, &InsuranceController::stateChanged, this, &InsurancePane::render);
    // The policies must be loaded before render() reads arrangedObjects.
    m_controller->policyList().fetch();
    render();
}

InsurancePane::~InsurancePane() = default;

void InsurancePane::showEvent(QShowEvent *event)
{
    // Totals are kept while the program runs; a fresh count shows them right from the start.
    m_controller->updateAllTotals();
    QWidget::showEvent(event);
}

void InsurancePane::render()
{
    // The guard makes a render started from inside a render return at once; m_controller is a
    // QPointer, so it is null once the controller is destroyed.
    if (!m_controller || m_rendering)
        return;
    m_rendering = true;
    const QList<ManagedObject *> &policies = m_controller->policyList().arrangedObjects();
    // A table with an open cell editor is left untouched, since replacing its items would throw
    // away what the user is typing; the buttons below are still updated.
    if (!isEditingCell(m_ui->policyTable)) {
        m_ui->policyTable->setRowCount(int(policies.size()));
        for (int row = 0; row < policies.size(); ++row)
            m_ui->policyTable->setItem(
                row, 0, cell(policies.at(row)->valueForKey(QStringLiteral("policyName")).toString(), true));
        m_ui->policyTable->selectRow(m_controller->policyList().selectionIndex());
        // A negative selection index means no policy is selected, so any earlier selection is
        // cleared.
        if (m_controller->policyList().selectionIndex() < 0)
            m_ui->policyTable->clearSelection();
    }
    if (!isEditingCell(m_ui->coverageTable)) {
        const QList<ManagedObject *> coverages = m_controller->coveragesOfSelectedPolicy();
        m_ui->coverageTable->setRowCount(int(coverages.size()));
        for (int row = 0; row < coverages.size(); ++row) {
            const ManagedObject *c = coverages.at(row);
            // totalOf may return null; the row then shows a total of 0 and the status "OK".
            const CoverageTotal *total = m_controller->totalOf(c);
            const QVariant limit = c->valueForKey(QStringLiteral("coverageAmount"));
            m_ui->coverageTable->setItem(row, NameColumn,
                                         cell(c->valueForKey(QStringLiteral("coverageName")).toString(), true));
            m_ui->coverageTable->setItem(
                row, LimitColumn,
                cell(limit.isValid() ? InsuranceTotals::amountText(limit.toDouble()) : QString(), true));
            m_ui->coverageTable->setItem(row, TotalColumn,
                                         cell(InsuranceTotals::amountText(total ? total->total : 0), false));
            // For example a total that is ok() but also has amounts in other currencies reads "OK
            // (also …)" with the text from otherCurrenciesText; a total that is not ok() reads
            // "Over limit" and is coloured red below.
            QString status = !total || total->ok() ? tr("OK") : tr("Over limit");
            if (total && !total->otherCurrencies.isEmpty())
                status += tr(" (also %1)").arg(InsuranceTotals::otherCurrenciesText(*total));
            QTableWidgetItem *mark = cell(status, false);
            if (total && !total->ok())
                mark->setForeground(QColor(Qt::red));
            m_ui->coverageTable->setItem(row, StatusColumn, mark);
        }
        // The selection is rebuilt from the controller's rows so the table shows exactly what the
        // controller holds.
        m_ui->coverageTable->clearSelection();
        for (int row : m_controller->selectedCoverageRows())
            m_ui->coverageTable->selectRow(row);
    }
    // Button states come from the controller on every render, whether or not a table was skipped.
    m_ui->addCoverageButton->setEnabled(m_controller->addCoverageButtonEnabled());
    m_ui->removeCoverageButton->setEnabled(m_controller->removeCoverageButtonEnabled());
    m_ui->removePolicyButton->setEnabled(m_controller->selectedPolicy() != nullptr);
    m_rendering = false;
}
