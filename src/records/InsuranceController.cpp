/*
 * Keeps each coverage's total of insured record values up to date and decides which insurance
 * controls and Insurance pane buttons can be used. The events observed in start() lead to
 * handleUpdateCoverageTotals. It then does one of three things: recounts at once through
 * InsuranceTotals, defers a bulk change to a zero-delay timer, or waits for the end of a category
 * edit. m_totalsPending ties these paths together so that one recount serves many changes. The
 * selection is held as object IDs and resolved through the context on each use. Pane edits that
 * can move a total recount before they save, and every state change ends in stateChanged for the
 * widgets.
 */
#include "records/InsuranceController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/AttributeLimits.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QTimer>

#include <cmath>

namespace {

const QString kPolicyEntity = QStringLiteral("InsurancePolicy");
const QString kCoverageEntity = QStringLiteral("InsuranceCoverage");
const QString kPolicyName = QStringLiteral("policyName");
const QString kCoverage = QStringLiteral("coverage");
const QString kCoverageName = QStringLiteral("coverageName");

// The record changes that move a coverage total.
const QStringList &totalAccessors()
{
    // Any other accessor name makes handleUpdateCoverageTotals return before recounting, so edits
    // of unrelated record attributes leave the totals alone.
    static const QStringList names { QStringLiteral("setCurrency"),
                                     QStringLiteral("setInsured"),
                                     QStringLiteral("setPurchasePrice"),
                                     QStringLiteral("setReplacementCost"),
                                     QStringLiteral("setReplacementCurrency"),
                                     QStringLiteral("setInsurancePolicyName"),
                                     QStringLiteral("setInsuranceCoverageName") };
    return names;
}

// The insurance setters always post TBXRecordInsuranceUpdated as well, even
// while records hold their events back; the totals follow them there.
bool isInsuranceAccessor(const QString &accessor)
{
    // These three are filtered out at the TBXRecordReqUpdate observer. Each insurance change is
    // then counted once, through handleInsuranceUpdated, and not a second time through the plain
    // update event.
    return accessor == QLatin1String("setInsured") || accessor == QLatin1String("setInsurancePolicyName")
        || accessor == QLatin1String("setInsuranceCoverageName");
}

} // namespace

InsuranceController::InsuranceController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_policies(std::make_unique<ArrayController>(context, kPolicyEntity))
{
    // The pane's rows, selectPolicy's row numbers and handleCoveragePopupWillPopUp's index all
    // follow this name order.
    m_policies->setSortDescriptors({ SortDescriptor(kPolicyName) });
    m_policies->fetch();
}

InsuranceController::~InsuranceController()
{
    // The observers registered in start() capture this, so they must be removed before the object
    // goes.
    EventBus::instance().remove(this);
}

void InsuranceController::start()
{
    EventBus &bus = EventBus::instance();
    bus.observe(this, Events::TBXRecordReqUpdate, [this](const Event &e) {
        // Insurance setters are skipped here because their TBXRecordInsuranceUpdated event
        // recounts through handleInsuranceUpdated; letting both through would recount twice.
        if (!isInsuranceAccessor(e.userInfo.value(EventKeys::recAccessorName).toString()))
            handleUpdateCoverageTotals(e.userInfo, e.object);
    });
    bus.observe(this, Events::TBXRecordInsuranceUpdated,
                [this](const Event &e) { handleInsuranceUpdated(e.userInfo, e.object); });
    for (const QString &name : { Events::TBXImageBrowserSelectionChanged, Events::TBXRecordListSelectionChanged })
        bus.observe(this, name, [this](const Event &e) { handleSelectionChanged(e.userInfo); });
    // From now until TBXCategoryUpdated, each totals request only sets m_totalsPending.
    bus.observe(this, Events::TBXCategoryReqDelayRecordUpdate, [this](const Event &) { m_categoryEditing = true; });
    bus.observe(this, Events::TBXCategoryUpdated, [this](const Event &) {
        m_categoryEditing = false;
        // One recount for the whole category edit, and only when some change asked for one during
        // it.
        if (m_totalsPending)
            updateAllTotals();
    });
    // With no selection yet, the insured checkbox and menus start disabled; with no policy at all,
    // every control does.
    enableDisableInsuranceElements();
}

void InsuranceController::save()
{
    if (m_context)
        SaveFailureConvention::commitChanges(*m_context, QStringLiteral("InsuranceController"));
}

QList<CoverageTotal> InsuranceController::updateAllTotals()
{
    // Cleared first, so that a deferred timer or a category end that fires afterwards finds
    // nothing left to do.
    m_totalsPending = false;
    if (!m_context)
        return {};
    m_totals = InsuranceTotals::compute(*m_context);
    // Derived values: stored with the change that moved them, by its own save.
    InsuranceTotals::store(m_totals);
    emit stateChanged();
    return m_totals;
}

void InsuranceController::handleUpdateCoverageTotals(const QVariantMap &payload, const void *sender)
{
    // Cleared on every event, before any filtering, so a red menu item lasts only until the next
    // record change.
    m_redCoverage.clear();
    if (!totalAccessors().contains(payload.value(EventKeys::recAccessorName).toString()))
        return;
    if (m_categoryEditing) {
        m_totalsPending = true;
        return;
    }
    // Records changed in bulk (an import holds each new record's events back)
    // are counted once, when the current operation is over; the selected record
    // is counted at once, so that a warning follows its assignment.
    const Record *changed = Record::from(static_cast<const ManagedObject *>(sender));
    // sender is the record that posted the event. For example, an import of 50 held-back records
    // posts 50 events: the first sets the flag and schedules one timer, the other 49 find the flag
    // set and return, and the timer recounts once.
    if (changed && changed->delayNotification() && !m_selectedRecords.contains(changed->objectID())) {
        if (!m_totalsPending) {
            m_totalsPending = true;
            QTimer::singleShot(0, this, [this] {
                // Checked again because a recount in between, such as one for the selected record,
                // clears the flag and makes this one unneeded.
                if (m_totalsPending)
                    updateAllTotals();
            });
        }
        return;
    }
    Log::trace(QStringLiteral("InsuranceController-handleUpdateCoverageTotals"));
    updateAllTotals();

    // Warn only for the record the user has just put under a coverage.
    const QString newCoverage = payload.value(EventKeys::newCoverageName).toString();
    const QList<Record *> selected = selectedRecords();
    // The warning needs the first selected record to be the sender, and it must now hold the
    // coverage the event names.
    if (newCoverage.isEmpty() || !changed || selected.isEmpty() || selected.first() != changed
        || changed->insuranceCoverageName() != newCoverage)
        return;
    for (const CoverageTotal &t : std::as_const(m_totals)) {
        // The policy name is compared too, because coverages of different policies can share a
        // name. The first over-limit match warns and ends the search.
        if (t.coverageName == newCoverage && t.policyName == changed->insurancePolicyName() && !t.ok()) {
            m_redCoverage = newCoverage;
            // The item turns red before the panel shows, so the menu already marks the coverage
            // being warned about.
            emit stateChanged();
            InsuranceTotals::showExceededPanel(t);
            return;
        }
    }
}

void InsuranceController::handleInsuranceUpdated(const QVariantMap &payload, const void *sender)
{
    // Every insurance change recounts, a coverage given to a record that had
    // none (its event carries no old name) included: this event also arrives
    // while records hold their other events back.
    handleUpdateCoverageTotals(payload, sender);
    // A change of the insured flag or the policy re-selects the record's policy in the policy
    // list; a coverage name change leaves that selection alone.
    if (payload.value(EventKeys::recAccessorName).toString() != QLatin1String("setInsuranceCoverageName"))
        handleCoveragePopupWillPopUp();
}

void InsuranceController::handleCoveragePopupWillPopUp()
{
    const QString title = policyMenuTitle();
    // Refetched so that a policy added since is found. When no policy matches the title, for
    // example with nothing selected, the earlier selection stays.
    m_policies->fetch();
    for (int i = 0; i < m_policies->arrangedObjects().size(); ++i)
        if (m_policies->arrangedObjects().at(i)->valueForKey(kPolicyName).toString() == title) {
            m_policies->setSelectionIndex(i);
            break;
        }
    enableDisableInsuranceElements();
}

void InsuranceController::handleSelectionChanged(const QVariantMap &payload)
{
    QList<ManagedObject *> records;
    // Entries that aren't managed objects are dropped here; setSelectedRecords then drops those
    // that aren't records.
    for (const QVariant &v : payload.value(EventKeys::selectedAssets).toList())
        if (ManagedObject *o = v.value<ManagedObject *>())
            records << o;
    setSelectedRecords(records);
}

void InsuranceController::setSelectedRecords(const QList<ManagedObject *> &records)
{
    // IDs are kept rather than pointers; selectedRecords resolves them again on each call.
    m_selectedRecords.clear();
    for (ManagedObject *o : records)
        if (Record::from(o))
            m_selectedRecords << o->objectID();
    m_redCoverage.clear();
    enableDisableInsuranceElements();
}

QList<Record *> InsuranceController::selectedRecords() const
{
    QList<Record *> records;
    if (!m_context)
        return records;
    // Records that no longer resolve, or are deleted, are left out, so the result can be shorter
    // than the stored ID list.
    for (const ObjectID &id : m_selectedRecords)
        if (Record *r = Record::from(m_context->objectWithID(id)); r && !r->isDeleted())
            records << r;
    return records;
}

QString InsuranceController::policyMenuTitle() const
{
    const QList<Record *> selected = selectedRecords();
    // Only the first selected record sets the title; with several selected, the other records'
    // policies don't show.
    return selected.isEmpty() ? QString() : selected.first()->insurancePolicyName();
}

QStringList InsuranceController::coverageMenuItems() const
{
    QStringList names;
    const QString title = policyMenuTitle();
    // The first policy with the title's name supplies the coverages. With no match, such as an
    // empty title, the list is empty.
    for (ManagedObject *policy : m_policies->arrangedObjects()) {
        if (policy->valueForKey(kPolicyName).toString() != title)
            continue;
        QList<ManagedObject *> coverages = policy->relatedObjects(policy->entity().relationshipIndex(kCoverage));
        sortCoverages(coverages);
        for (const ManagedObject *c : coverages)
            names << c->valueForKey(kCoverageName).toString();
        break;
    }
    return names;
}

void InsuranceController::enableDisableInsuranceElements()
{
    m_policies->fetch();
    const QList<Record *> selected = selectedRecords();
    // With no policy in the store, every control is off whatever the selection.
    if (m_policies->arrangedObjects().isEmpty()) {
        m_insuredEnabled = m_policyMenuEnabled = m_coverageMenuEnabled = m_categoryEnabled = false;
        emit stateChanged();
        return;
    }
    m_categoryEnabled = true;
    m_insuredEnabled = !selected.isEmpty();
    // The policy menu follows the first selected record's insured flag.
    m_policyMenuEnabled = m_insuredEnabled && selected.first()->insured();
    const QString title = policyMenuTitle();
    if (!m_policyMenuEnabled || title.isEmpty()) {
        m_coverageMenuEnabled = false;
    } else {
        for (ManagedObject *policy : m_policies->arrangedObjects())
            if (policy->valueForKey(kPolicyName).toString() == title) {
                // The coverage menu is usable only when the titled policy has at least one
                // coverage.
                m_coverageMenuEnabled = !policy->valueForKey(kCoverage).toList().isEmpty();
                break;
            }
    }
    emit stateChanged();
}

void InsuranceController::insuredCheckboxClicked(bool on)
{
    Log::entry(QStringLiteral("InsuranceController-insuredCheckboxClicked"));
    if (on) {
        m_policyMenuEnabled = true;
        enableDisableInsuranceElements();
        return;
    }
    // Turning the checkbox off handles each selected record in turn. Its replacement cost comes
    // off the stored total of the coverage found by its coverage name, and it loses both names; a
    // record whose coverage isn't found is skipped. For example, a total of 5000 and a cost of
    // 1200 leave 3800.
    for (Record *record : selectedRecords()) {
        const QList<ManagedObject *> coverages = m_context->executeFetchRequest(
            { kCoverageEntity,
              Predicate::fromFormat(QStringLiteral("%K == %@"), { kCoverageName, record->insuranceCoverageName() }),
              {},
              1 });
        if (coverages.isEmpty())
            continue;
        // Taken off at once; the recomputation that the name change starts replaces it.
        ManagedObject *coverage = coverages.first();
        const double total = coverage->valueForKey(QStringLiteral("coverageCurrentTotal")).toDouble();
        coverage->setValue(QStringLiteral("coverageCurrentTotal"), total - record->replacementCost());
        record->setInsuranceCoverageName(QString(QLatin1String("")));
        record->setInsurancePolicyName(QString(QLatin1String("")));
        m_policies->setSelectionIndexes({});
        // Saved once per record changed.
        save();
    }
    enableDisableInsuranceElements();
    // Set after the refresh because the refresh derives them from the first record's insured flag,
    // which this method doesn't change.
    m_policyMenuEnabled = false;
    m_coverageMenuEnabled = false;
    emit stateChanged();
}

ManagedObject *InsuranceController::selectedPolicy() const
{
    const QList<ManagedObject *> selected = m_policies->selectedObjects();
    // Null when no policy, or more than one, is selected.
    return selected.size() == 1 ? selected.first() : nullptr;
}

void InsuranceController::selectPolicy(int row)
{
    m_policies->setSelectionIndex(row);
    // The coverage rows indexed the previous policy's list, so they no longer apply.
    m_coverageRows.clear();
    emit stateChanged();
}

void InsuranceController::sortCoverages(QList<ManagedObject *> &coverages) const
{
    // The same name order that InsuranceTotals::compute uses, so coverage row numbers match across
    // the pane and the totals.
    SortDescriptor::sort(coverages, { SortDescriptor(kCoverageName) });
}

QList<ManagedObject *> InsuranceController::coveragesOfSelectedPolicy() const
{
    ManagedObject *policy = selectedPolicy();
    if (!policy)
        return {};
    QList<ManagedObject *> coverages = policy->relatedObjects(policy->entity().relationshipIndex(kCoverage));
    sortCoverages(coverages);
    return coverages;
}

void InsuranceController::selectCoverageRows(const QList<int> &rows)
{
    m_coverageRows.clear();
    // Rows out of range and repeats are dropped. For example, rows {2, 2, 5} with three coverages
    // keep only {2}.
    const int count = int(coveragesOfSelectedPolicy().size());
    for (int row : rows)
        if (row >= 0 && row < count && !m_coverageRows.contains(row))
            m_coverageRows << row;
    emit stateChanged();
}

bool InsuranceController::addCoverageButtonEnabled() const
{
    return selectedPolicy() != nullptr;
}

bool InsuranceController::removeCoverageButtonEnabled() const
{
    // Removal needs exactly one selected coverage row.
    return selectedPolicy() != nullptr && m_coverageRows.size() == 1;
}

ManagedObject *InsuranceController::addInsurancePolicy(const QString &name)
{
    if (!m_context)
        return nullptr;
    ManagedObject *policy = m_context->insertNewObject(kPolicyEntity);
    policy->setValue(kPolicyName, name);
    save();
    m_policies->fetch();
    // Selected only after the refetch, so the new policy is found at its place in the sorted list.
    m_policies->setSelectedObjects({ policy });
    m_coverageRows.clear();
    enableDisableInsuranceElements();
    return policy;
}

void InsuranceController::deleteInsurancePolicy()
{
    ManagedObject *policy = selectedPolicy();
    if (!policy)
        return;
    // Its coverages go with it; records keep the names, as with a deleted coverage.
    m_context->deleteObject(policy);
    m_policies->fetch();
    m_coverageRows.clear();
    // Recounted before the save, so totals of the deleted policy's coverages drop out of m_totals.
    updateAllTotals();
    save();
    enableDisableInsuranceElements();
}

ManagedObject *InsuranceController::addInsuranceCoverage()
{
    ManagedObject *policy = selectedPolicy();
    if (!policy || !m_context)
        return nullptr;
    Log::entry(QStringLiteral("InsuranceController-addInsuranceCoverage"));
    // Pending edits are committed before the insert, so they don't land on the new object.
    m_context->commitEditing();
    ManagedObject *coverage = m_context->insertNewObject(kCoverageEntity);
    coverage->setValue(QStringLiteral("coverageType"), coverageTypeLimit);
    coverage->setValue(kCoverageName, newCoverageName);
    // Added through the mutable set, so the policy's relationship includes the coverage before the
    // recount.
    policy->mutableSetValueForKey(kCoverage).addObject(coverage);
    updateAllTotals();
    save();
    // Found after the recount, in name order. That row becomes the selection and opens for
    // renaming.
    const int row = int(coveragesOfSelectedPolicy().indexOf(coverage));
    m_coverageRows = { row };
    enableDisableInsuranceElements();
    emit editCoverageName(row);
    return coverage;
}

void InsuranceController::deleteInsuranceCoverage()
{
    const QList<ManagedObject *> coverages = coveragesOfSelectedPolicy();
    QList<ManagedObject *> doomed;
    for (int row : std::as_const(m_coverageRows))
        if (row < coverages.size())
            doomed << coverages.at(row);
    if (doomed.isEmpty())
        return;
    Log::entry(QStringLiteral("InsuranceController-deleteInsuranceCoverage"));
    // Only the selected records let go of a deleted coverage; others keep its name.
    for (Record *record : selectedRecords())
        for (const ManagedObject *coverage : std::as_const(doomed))
            if (coverage->valueForKey(kCoverageName).toString() == record->insuranceCoverageName()) {
                record->setInsuranceCoverageName(QString(QLatin1String("")));
                // The record is also marked uninsured, so its policy menu turns off on the next
                // refresh.
                record->setInsured(false);
            }
    for (ManagedObject *coverage : std::as_const(doomed))
        m_context->deleteObject(coverage);
    m_coverageRows.clear();
    updateAllTotals();
    save();
    enableDisableInsuranceElements();
}

bool InsuranceController::setPolicyName(ManagedObject *policy, const QString &name)
{
    // Blank or whitespace-only names are refused; an accepted name is stored as given, untrimmed.
    if (!policy || name.trimmed().isEmpty())
        return false;
    policy->setValue(kPolicyName, name);
    // The list is resorted, since the renamed policy may now belong elsewhere in name order.
    m_policies->rearrangeObjects();
    updateAllTotals();
    save();
    return true;
}

bool InsuranceController::setCoverageName(ManagedObject *coverage, const QString &name)
{
    if (!coverage || name.trimmed().isEmpty())
        return false;
    coverage->setValue(kCoverageName, name);
    updateAllTotals();
    save();
    return true;
}

bool InsuranceController::setCoverageAmount(ManagedObject *coverage, const QVariant &amount)
{
    if (!coverage)
        return false;
    QVariant value;
    // An invalid variant or blank text clears the amount by storing an invalid QVariant. Otherwise
    // text must parse to a finite, non-negative number: "2500" stores 2500, while "abc" and "-5"
    // return false and store nothing.
    if (amount.isValid() && !(amount.typeId() == QMetaType::QString && amount.toString().trimmed().isEmpty())) {
        bool ok = false;
        const double number = amount.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < 0)
            return false;
        value = number;
    }
    coverage->setValue(QStringLiteral("coverageAmount"), value);
    updateAllTotals();
    save();
    return true;
}

const CoverageTotal *InsuranceController::totalOf(const ManagedObject *coverage) const
{
    // The pointer points into m_totals and is valid only until the next updateAllTotals replaces
    // the list.
    for (const CoverageTotal &t : m_totals)
        if (t.coverage == coverage)
            return &t;
    return nullptr;
}
