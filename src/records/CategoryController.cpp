/*
 * Drives the category sheet and the category selection. The selection arrives through event bus
 * messages, or selectCategoryNamed(), as a row name and object ID. Adding creates the category and
 * any pending custom field templates in one go. Saving also renames the category, moves records of
 * the old name to the new one, and may rewrite the records' insurance. Template edits go to
 * m_pendingTemplates while a category is being added, and otherwise straight to the selected
 * category. Every path that changes data commits through SaveFailureConvention and reports back
 * through sheetChanged() and row events.
 */
#include "records/CategoryController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/EntityNameChecker.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "predicate/NamePredicate.h"
#include "store/ArrayController.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

namespace {

const QString kCategory = QStringLiteral("Category");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kCategoryType = QStringLiteral("categoryType");
const QString kInsureAll = QStringLiteral("catInsureAll");
const QString kPolicyName = QStringLiteral("catInsurancePolicyName");
const QString kCoverageName = QStringLiteral("catInsuranceCoverage");
const QString kCustomField = QStringLiteral("customField");
const QString kCustomFieldName = QStringLiteral("customFieldName");

QString emptyText()
{
    return QString(QLatin1String("")); // stored as text, not as no value
}

// Every InsurancePolicy, in policy name order; none without a context.
QList<ManagedObject *> policiesByName(ManagedObjectContext *context)
{
    if (!context)
        return {};
    return context->executeFetchRequest(
        { QStringLiteral("InsurancePolicy"), {}, { SortDescriptor(QStringLiteral("policyName")) }, 0 });
}

} // namespace

const QStringList &CategoryController::typeMenu()
{
    // The first entry is the default type, both for a new category and for a stored type the menu
    // lacks.
    static const QStringList menu { typeStuff, typeVehicle, typeBuilding, typeCollection };
    return menu;
}

const QStringList &CategoryController::leaseLoanMenu()
{
    static const QStringList menu { CategoryDetails::loan, CategoryDetails::lease, CategoryDetails::paidOff };
    return menu;
}

CategoryController::CategoryController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_categories(std::make_unique<ArrayController>(context, kCategory))
{
    // Kept sorted by name, ignoring case; EntityNameChecker uses this controller to pick a free
    // name.
    m_categories->setSortDescriptors(
        { SortDescriptor(kCategoryName, true, SortDescriptor::Comparison::CaseInsensitive) });
}

CategoryController::~CategoryController()
{
    // The observers registered in start() capture this, so the object is removed from the event
    // bus before it is destroyed.
    EventBus::instance().remove(this);
}

void CategoryController::start()
{
    EventBus &bus = EventBus::instance();
    bus.observe(this, Events::TBXSelectedSourceNameChanged,
                [this](const Event &e) { handleSelectedSourceNameChanged(e.userInfo); });
    bus.observe(this, Events::TBXSourceDoubleClicked, [this](const Event &e) {
        // A double click on a row that carries no category name is ignored.
        if (e.userInfo.contains(EventKeys::categoryName))
            handleEditCategoryFolder();
    });
}

void CategoryController::save(const ManagedObject *changed)
{
    // Without a context nothing is committed.
    if (m_context)
        SaveFailureConvention::commitChanges(*m_context, changed);
}

void CategoryController::postRowEvent(const QString &event, const QString &name)
{
    EventBus::instance().post(event, this, { { EventKeys::rowName, name }, { EventKeys::rowType, rowTypeCategory } });
}

// --- selection ---------------------------------------------------------------

ManagedObject *CategoryController::categoryNamed(const QString &name) const
{
    if (!m_context)
        return nullptr;
    // Exact match, first hit only; a duplicate name resolves to whichever object the store returns
    // first.
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { kCategory, Predicate::fromFormat(QStringLiteral("%K == %@"), { kCategoryName, name }), {}, 1 });
    return found.isEmpty() ? nullptr : found.first();
}

void CategoryController::handleSelectedSourceNameChanged(const QVariantMap &payload)
{
    // Any row that is not a category clears the selection, both the name and the ID.
    if (payload.value(EventKeys::rowType).toString() != rowTypeCategory) {
        m_selectedRowName = emptyText();
        m_selectedMOID = ObjectID();
        return;
    }
    m_selectedRowName = payload.value(EventKeys::rowName).toString();
    const ManagedObject *category = categoryNamed(m_selectedRowName);
    // The ID is kept alongside the name, so selectedCategory() still resolves after a rename. A
    // name with no category leaves the ID invalid.
    m_selectedMOID = category ? category->objectID() : ObjectID();
}

bool CategoryController::selectCategoryNamed(const QString &name)
{
    // Feeds the selection handler a category row payload; true only when a live category of that
    // name was found.
    handleSelectedSourceNameChanged({ { EventKeys::rowName, name }, { EventKeys::rowType, rowTypeCategory } });
    return selectedCategory() != nullptr;
}

ManagedObject *CategoryController::selectedCategory() const
{
    if (!m_context || !m_selectedMOID.isValid())
        return nullptr;
    ManagedObject *category = m_context->objectWithID(m_selectedMOID);
    // A category deleted since it was selected counts as no selection.
    return category && !category->isDeleted() ? category : nullptr;
}

// --- the plain sheet ---------------------------------------------------------

void CategoryController::addCategoryMenuItem()
{
    Log::entry(QStringLiteral("CategoryController-addCategoryMenuItem"));
    // Resets every sheet field, so nothing from an earlier add or edit carries over; the last
    // states are zeroed as well.
    m_title = addTitle;
    m_confirmTitle = addButtonTitle;
    m_name = newCategoryName;
    m_type = typeMenu().first();
    m_pendingTemplates.clear();
    m_insuredCheckboxLastState = 0;
    m_insurancePolicyLastState = emptyText();
    m_insuranceCoverageLastState = emptyText();
    openCategorySheet(true);
}

void CategoryController::handleEditCategoryFolder()
{
    ManagedObject *category = selectedCategory();
    if (!category)
        return;
    Log::entry(QStringLiteral("CategoryController-handleEditCategoryFolder"));
    const QString type = category->valueForKey(kCategoryType).toString();
    // Vehicles and buildings open their own detail sheet instead of the plain category sheet.
    if (type == typeVehicle)
        openDetailSheet(Sheet::Vehicle);
    else if (type == typeBuilding)
        openDetailSheet(Sheet::Building);
    else
        editCategory();
}

void CategoryController::editCategory()
{
    ManagedObject *category = selectedCategory();
    if (!category)
        return;
    m_title = editTitle;
    m_confirmTitle = saveButtonTitle;
    m_name = category->valueForKey(kCategoryName).toString();
    const QString type = category->valueForKey(kCategoryType).toString();
    // A stored type the menu lacks shows as the first menu entry.
    m_type = typeMenu().contains(type) ? type : typeMenu().first();
    // These snapshots let saveCategory() tell whether the user changed the insurance in the sheet.
    m_insuredCheckboxLastState = category->valueForKey(kInsureAll).toBool() ? 1 : 0;
    m_insurancePolicyLastState = category->valueForKey(kPolicyName).toString();
    m_insuranceCoverageLastState = category->valueForKey(kCoverageName).toString();
    openCategorySheet(false);
}

void CategoryController::openCategorySheet(bool adding)
{
    Q_UNUSED(adding);
    m_sheet = Sheet::Category;
    m_problem.clear();
    m_watching = false;
    handleCategoryDetailSheetIsOpening();
    emit sheetChanged();
}

void CategoryController::handleCategoryDetailSheetIsOpening()
{
    // The policy controls are offered only when at least one policy exists.
    m_insuranceEnabled = !policiesByName(m_context).isEmpty();
    m_insureAll = false;
    m_policy.clear();
    m_coverage.clear();
    // The category is looked up by the selected row name, not by the stored ID.
    const ManagedObject *category = categoryNamed(m_selectedRowName);
    if (category && category->valueForKey(kInsureAll).toBool()) {
        m_insureAll = true;
        const QString policy = category->valueForKey(kPolicyName).toString();
        const QString coverage = category->valueForKey(kCoverageName).toString();
        // Policy and coverage are both filled or both left empty. Example: a stored policy "Home"
        // with an empty coverage clears both.
        if (!coverage.isEmpty())
            m_policy = policy;
        if (!policy.isEmpty())
            m_coverage = coverage;
    }
    Log::entry(QStringLiteral("CategoryController-handleCategoryDetailSheetIsOpening policy: %1 coverage: %2")
                   .arg(m_policy, m_coverage));
}

void CategoryController::insureAll(bool on)
{
    // Turning the box either on or off drops any chosen policy and coverage.
    m_insureAll = on;
    m_policy.clear();
    m_coverage.clear();
    emit sheetChanged();
}

void CategoryController::setTypeTitle(const QString &type)
{
    m_type = type;
}

void CategoryController::setPolicyTitle(const QString &policy)
{
    // Assigned first because coverageMenuItems() reads m_policy; a coverage the new policy does
    // not offer is then dropped.
    m_policy = policy;
    if (!coverageMenuItems().contains(m_coverage))
        m_coverage.clear();
    emit sheetChanged();
}

void CategoryController::setCoverageTitle(const QString &coverage)
{
    m_coverage = coverage;
}

QStringList CategoryController::policyMenuItems() const
{
    QStringList names;
    for (const ManagedObject *policy : policiesByName(m_context))
        names << policy->valueForKey(QStringLiteral("policyName")).toString();
    return names;
}

QStringList CategoryController::coverageMenuItems() const
{
    QStringList names;
    // Only the first policy of the chosen name is used; its coverage names come back sorted.
    for (const ManagedObject *policy : policiesByName(m_context)) {
        if (policy->valueForKey(QStringLiteral("policyName")).toString() != m_policy)
            continue;
        for (const QVariant &c : policy->valueForKey(QStringLiteral("coverage")).toList())
            names << c.value<ManagedObject *>()->valueForKey(QStringLiteral("coverageName")).toString();
        break;
    }
    names.sort();
    return names;
}

bool CategoryController::coverageMenuEnabled() const
{
    return policyMenuEnabled() && !m_policy.isEmpty() && !coverageMenuItems().isEmpty();
}

bool CategoryController::addEditCategory()
{
    if (m_sheet != Sheet::Category)
        return false;
    // Finishes any text edit still in progress first, so m_name and the other fields hold what the
    // user typed.
    if (m_endEditing)
        m_endEditing();
    Log::entry(QStringLiteral("CategoryController-addEditCategory"));
    m_lastExceeded.reset();
    // The confirm button's title decides between adding and saving.
    return m_confirmTitle == addButtonTitle ? addCategory() : saveCategory();
}

void CategoryController::cancelAddEditCategory()
{
    // Pending templates are discarded; nothing has been stored for them.
    m_pendingTemplates.clear();
    closeSheet();
}

void CategoryController::closeSheet()
{
    m_sheet = Sheet::None;
    m_watching = false;
    m_problem.clear();
    emit sheetChanged();
}

bool CategoryController::addCategory()
{
    if (!m_context)
        return false;
    ManagedObject *category = m_context->insertNewObject(kCategory);
    if (!category)
        return false;
    m_selectedMOID = category->objectID();
    const QString name
        = EntityNameChecker::checkName(m_name.isEmpty() ? newCategoryName : m_name, *m_categories, kCategoryName);
    category->setValue(kCategoryName, name);
    m_selectedRowName = name;
    category->setValue(kInsureAll, m_insureAll);
    category->setValue(kPolicyName, m_policy);
    category->setValue(kCoverageName, m_coverage);
    category->setValue(kCategoryType, m_type);
    ToManySet templates = category->mutableSetValueForKey(kCustomField);
    // Each pending template becomes a CustomField object of the text type, attached to the new
    // category.
    for (const QString &templateName : std::as_const(m_pendingTemplates)) {
        ManagedObject *t = m_context->insertNewObject(QStringLiteral("CustomField"));
        t->setValue(kCustomFieldName, templateName);
        t->setValue(QStringLiteral("customFieldType"), textFieldType);
        templates.addObject(t);
    }
    m_pendingTemplates.clear();
    save(category);
    // Fetches again so the new category is among the controller's objects before it is selected.
    m_categories->fetch();
    m_categories->setSelectedObjects({ category });
    closeSheet();
    if (m_type == typeVehicle)
        openDetailSheet(Sheet::Vehicle);
    else if (m_type == typeBuilding)
        openDetailSheet(Sheet::Building);
    // The vehicle or building detail sheet may already be open when this refresh event goes out.
    postRowEvent(Events::TBXAddCategoryReqRefresh, name);
    return true;
}

bool CategoryController::checkRename(const ManagedObject *category, const QString &oldName)
{
    // Nothing to check when the name is unchanged or either name is empty.
    if (m_name.isEmpty() || oldName.isEmpty() || m_name == oldName || !m_context)
        return true;
    // Any other category that matches the new name blocks the save before anything is written.
    const Predicate sameName = NamePredicate::nameLookup(kCategoryName, m_name);
    for (ManagedObject *other : m_context->executeFetchRequest({ kCategory, sameName, {}, 0 })) {
        if (other == category)
            continue;
        // Records name their category by text: two categories of one name would merge their records.
        m_problem = QStringLiteral("There is already a category named \"%1\". Choose another name; both categories "
                                   "are left as they are.")
                        .arg(m_name);
        emit sheetChanged();
        return false;
    }
    return true;
}

QString CategoryController::renameCategory(ManagedObject *category, const QString &oldName)
{
    // An empty new or old name keeps the old name.
    if (m_name.isEmpty() || oldName.isEmpty())
        return oldName;
    const QString newName = EntityNameChecker::kvoCheckName(m_name, *m_categories, kCategoryName);
    category->setValue(kCategoryName, newName);
    return newName;
}

QList<Record *> CategoryController::moveRecords(const QString &oldName, const QString &newName)
{
    QList<Record *> records;
    if (oldName.isEmpty())
        return records;
    // Finds the records of the old name and sets the new name only where it differs. Every match
    // is returned, renamed or not, for the insurance and custom field steps.
    const Predicate ofCategory = NamePredicate::nameLookup(QStringLiteral("category"), oldName);
    for (ManagedObject *object : m_context->executeFetchRequest({ Record::Entity, ofCategory, {}, 0 }))
        if (Record *record = Record::from(object)) {
            if (record->category() != newName)
                record->setCategory(newName);
            records << record;
        }
    save();
    return records;
}

void CategoryController::applyInsurance(const QList<Record *> &records)
{
    for (Record *record : records) {
        // With the box off, the policy and coverage are set to empty text, not to no value.
        if (m_insureAll) {
            record->setInsured(true);
            record->setInsurancePolicyName(m_policy);
            record->setInsuranceCoverageName(m_coverage);
        } else {
            record->setInsured(false);
            record->setInsurancePolicyName(emptyText());
            record->setInsuranceCoverageName(emptyText());
        }
    }
}

void CategoryController::warnIfCoverageExceeded(const ManagedObject *category)
{
    const QString policy = category->valueForKey(kPolicyName).toString();
    const QString coverage = category->valueForKey(kCoverageName).toString();
    // Totals are computed for the whole library and stored. Only the first total of this
    // category's policy and coverage that is not ok is kept and shown.
    const QList<CoverageTotal> totals = InsuranceTotals::compute(*m_context);
    InsuranceTotals::store(totals);
    for (const CoverageTotal &t : totals)
        if (t.policyName == policy && t.coverageName == coverage && !t.ok()) {
            m_lastExceeded = t;
            InsuranceTotals::showExceededPanel(t);
            return;
        }
}

QList<ManagedObject *> CategoryController::categoryTemplates() const
{
    const ManagedObject *category = selectedCategory();
    if (!category)
        return {};
    return category->relatedObjects(category->entity().relationshipIndex(kCustomField));
}

void CategoryController::addMissingCustomFields(const ManagedObject *category, const QList<Record *> &records)
{
    const QList<ManagedObject *> templates
        = category->relatedObjects(category->entity().relationshipIndex(kCustomField));
    if (templates.isEmpty())
        return;
    for (Record *record : records) {
        // Read once: two templates of one name both reach a record that lacks the name.
        QStringList names;
        for (const ManagedObject *field : record->relatedObjects(record->entity().relationshipIndex(kCustomField)))
            names << field->valueForKey(QStringLiteral("cfName")).toString();
        ToManySet fields = record->mutableSetValueForKey(kCustomField);
        bool added = false;
        for (const ManagedObject *t : templates) {
            const QString name = t->valueForKey(kCustomFieldName).toString();
            if (names.contains(name))
                continue;
            ManagedObject *field = m_context->insertNewObject(QStringLiteral("RecordCustomField"));
            field->setValue(QStringLiteral("cfName"), name);
            field->setValue(QStringLiteral("cfType"), textFieldType);
            fields.addObject(field);
            added = true;
        }
        // Commits only the records that gained a field.
        if (added)
            save(record);
    }
}

bool CategoryController::saveCategory()
{
    ManagedObject *category = selectedCategory();
    // The category may have been deleted while the sheet was open.
    if (!category) {
        m_problem = QStringLiteral("The category is no longer in the library.");
        emit sheetChanged();
        return false;
    }
    const QString oldName = m_selectedRowName;
    // The name check comes before any write, so a refused name leaves the category untouched.
    if (!checkRename(category, oldName))
        return false;

    // Posted before the writes begin; what observers do with it is up to them.
    EventBus::instance().post(Events::TBXCategoryReqDelayRecordUpdate, this);
    category->setValue(kInsureAll, m_insureAll);
    category->setValue(kPolicyName, m_policy);
    category->setValue(kCoverageName, m_coverage);
    category->setValue(kCategoryType, m_type);
    save(category);

    // The new name is set after the other attributes are saved, and the records are found by the
    // old name, which they still carry.
    const QString newName = renameCategory(category, oldName);
    m_selectedRowName = newName;
    m_selectedMOID = category->objectID();
    const QList<Record *> records = moveRecords(oldName, newName);

    // Insurance reaches the records only when the user changed it in the sheet.
    const int state = m_insureAll ? 1 : 0;
    // Example: the box was off and is now on, so the records are rewritten. If it was on and still
    // is with the same policy and coverage, the records keep their own insurance. If it was off
    // and still is, nothing is applied, whatever the policy fields hold.
    const bool apply = state != m_insuredCheckboxLastState
        || (state == 1 && (m_policy != m_insurancePolicyLastState || m_coverage != m_insuranceCoverageLastState));
    if (apply) {
        applyInsurance(records);
        if (m_insureAll)
            warnIfCoverageExceeded(category);
    }
    save(category);
    // Runs after the insurance step, on the same records.
    addMissingCustomFields(category, records);

    postRowEvent(Events::TBXCategoryUpdated, newName);
    closeSheet();
    if (m_type == typeVehicle)
        openDetailSheet(Sheet::Vehicle);
    else if (m_type == typeBuilding)
        openDetailSheet(Sheet::Building);
    return true;
}

// --- templates -----------------------------------------------------------------

QStringList CategoryController::templateNames() const
{
    // While a category is being added, the names come from the pending list, not from any stored
    // object.
    if (m_sheet == Sheet::Category && m_confirmTitle == addButtonTitle)
        return m_pendingTemplates;
    QStringList names;
    for (const ManagedObject *t : categoryTemplates())
        names << t->valueForKey(kCustomFieldName).toString();
    return names;
}

void CategoryController::addCustomField()
{
    if (m_sheet == Sheet::None)
        return;
    // A category being added has no object yet: its templates wait for Add.
    if (m_sheet == Sheet::Category && m_confirmTitle == addButtonTitle) {
        m_pendingTemplates << newTemplateName;
        emit sheetChanged();
        // Asks the view to start editing the row just added.
        emit editTemplateName(int(m_pendingTemplates.size()) - 1);
        return;
    }
    ManagedObject *category = selectedCategory();
    if (!category)
        return;
    ManagedObject *t = m_context->insertNewObject(QStringLiteral("CustomField"));
    t->setValue(kCustomFieldName, newTemplateName);
    t->setValue(QStringLiteral("customFieldType"), textFieldType);
    category->mutableSetValueForKey(kCustomField).addObject(t);
    save(category);
    emit sheetChanged();
    // The row is found by looking up the new object in the category's template list.
    emit editTemplateName(int(categoryTemplates().indexOf(t)));
}

void CategoryController::deleteCustomField(const QList<int> &rows)
{
    if (m_sheet == Sheet::Category && m_confirmTitle == addButtonTitle) {
        QList<int> sorted = rows;
        // Rows are removed from the highest down, so earlier removals do not shift later rows.
        // Example: rows {1, 3} remove row 3, then row 1.
        std::sort(sorted.begin(), sorted.end(), std::greater<int>());
        for (int row : sorted)
            if (row >= 0 && row < m_pendingTemplates.size())
                m_pendingTemplates.removeAt(row);
        emit sheetChanged();
        return;
    }
    // Read once, so every row number refers to the list as it was before any deletion; rows out of
    // range are skipped.
    const QList<ManagedObject *> templates = categoryTemplates();
    bool removed = false;
    for (int row : rows)
        if (row >= 0 && row < templates.size()) {
            // The records keep their values of a removed template.
            m_context->deleteObject(templates.at(row));
            removed = true;
        }
    if (removed)
        save(selectedCategory());
    emit sheetChanged();
}

bool CategoryController::setTemplateName(int row, const QString &name)
{
    if (m_sheet == Sheet::Category && m_confirmTitle == addButtonTitle) {
        if (row < 0 || row >= m_pendingTemplates.size())
            return false;
        // A pending name changes only in memory and emits no signal.
        m_pendingTemplates[row] = name;
        return true;
    }
    const QList<ManagedObject *> templates = categoryTemplates();
    if (row < 0 || row >= templates.size())
        return false;
    // The name is stored as given and saved at once.
    templates.at(row)->setValue(kCustomFieldName, name);
    save(templates.at(row));
    return true;
}
