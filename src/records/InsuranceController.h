#pragma once

#include "records/InsuranceTotals.h"
#include "store/ObjectID.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class ArrayController;
class ManagedObject;
class ManagedObjectContext;
class Record;

// Keeps every coverage's total of insured record values against its limit,
// warns when the record just assigned pushes its coverage over the limit, and
// decides which insurance controls of the record form and the category sheets
// can be used. Also the logic of the Insurance pane of the preferences: its
// policy and coverage lists and their buttons. Widgets render this state.
//
// Observes TBXRecordReqUpdate, TBXRecordInsuranceUpdated, the record selection
// events, and TBXCategoryReqDelayRecordUpdate / TBXCategoryUpdated (a category
// edit assigns many records at once: totals are computed once at its end, and
// the category sheet gives its own warning).
class InsuranceController : public QObject
{
    Q_OBJECT

public:
    static inline const QString coverageTypeLimit = QStringLiteral("Limit");
    static inline const QString newCoverageName = QStringLiteral("Coverage Name");
    static inline const QString newPolicyName = QStringLiteral("New Policy");

    explicit InsuranceController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~InsuranceController() override;

    // Starts observing events (the window and the command line both call it).
    void start();

    // Event handlers.
    void handleUpdateCoverageTotals(const QVariantMap &payload, const void *sender = nullptr);
    void handleInsuranceUpdated(const QVariantMap &payload, const void *sender = nullptr);
    void handleSelectionChanged(const QVariantMap &payload);
    void handleCoveragePopupWillPopUp();

    // Recomputes and stores every total now; returns them.
    QList<CoverageTotal> updateAllTotals();
    // The totals as last computed (every coverage, policies and coverages by name).
    const QList<CoverageTotal> &totals() const { return m_totals; }

    // The record form's controls.
    void setSelectedRecords(const QList<ManagedObject *> &records);
    QList<Record *> selectedRecords() const;
    void insuredCheckboxClicked(bool on);
    void enableDisableInsuranceElements();
    bool insuredCheckboxEnabled() const { return m_insuredEnabled; }
    bool policyMenuEnabled() const { return m_policyMenuEnabled; }
    bool coverageMenuEnabled() const { return m_coverageMenuEnabled; }
    // The insure-all checkbox and policy menus of the category sheets.
    bool categoryInsuranceEnabled() const { return m_categoryEnabled; }
    // The policy menu's title: the first selected record's policy.
    QString policyMenuTitle() const;
    // The coverages the coverage menu lists: those of the policy titled in the policy menu.
    QStringList coverageMenuItems() const;
    // The coverage menu item drawn in red (the one just warned about); empty for none.
    const QString &redCoverageItem() const { return m_redCoverage; }

    // The Insurance pane.
    ArrayController &policyList() { return *m_policies; }
    ManagedObject *selectedPolicy() const;
    void selectPolicy(int row);
    QList<ManagedObject *> coveragesOfSelectedPolicy() const;
    const QList<int> &selectedCoverageRows() const { return m_coverageRows; }
    void selectCoverageRows(const QList<int> &rows);
    ManagedObject *addInsurancePolicy(const QString &name = newPolicyName);
    void deleteInsurancePolicy();
    ManagedObject *addInsuranceCoverage();
    void deleteInsuranceCoverage();
    bool addCoverageButtonEnabled() const;
    bool removeCoverageButtonEnabled() const;
    // Plain edits of the lists; false (nothing stored) for a bad value.
    bool setPolicyName(ManagedObject *policy, const QString &name);
    bool setCoverageName(ManagedObject *coverage, const QString &name);
    bool setCoverageAmount(ManagedObject *coverage, const QVariant &amount);
    // The total of a coverage as last computed; none when it is not in the list.
    const CoverageTotal *totalOf(const ManagedObject *coverage) const;

signals:
    // Totals, selection or enabled states changed.
    void stateChanged();
    // A coverage of the selected policy was added: open its name for editing.
    void editCoverageName(int row);

private:
    void save();
    void sortCoverages(QList<ManagedObject *> &coverages) const;

    ManagedObjectContext *m_context;
    std::unique_ptr<ArrayController> m_policies;
    QList<ObjectID> m_selectedRecords;
    QList<int> m_coverageRows;
    QList<CoverageTotal> m_totals;
    QString m_redCoverage;
    bool m_insuredEnabled = false;
    bool m_policyMenuEnabled = false;
    bool m_coverageMenuEnabled = false;
    bool m_categoryEnabled = false;
    bool m_categoryEditing = false;
    bool m_totalsPending = false;
};
