/*
 * Carries out edits on records for the controller: duplication, custom-field changes, clearing the
 * purchase date, picking or making locations and manufacturers, payment method and insurance
 * policy changes, and blank vendors and manufacturers. It shares RecordSelection and RecordCreator
 * with the controller. Duplicates are made through RecordCreator::addNewRecord, so they get a
 * number, folder, placeholder thumbnail and category template fields before the source's values
 * are copied over. It also observes TBXRecordReqUpdate; when a record's category has been set, it
 * adds any custom fields of the new category that the record lacks. Most edits commit through
 * SaveFailureConvention::commitChanges right after changing the store; setCustomFieldValue and the
 * category handler leave saving to others.
 */
#include "records/RecordEditor.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "records/RecordController.h"
#include "records/RecordCreator.h"
#include "records/RecordPackageFiles.h"
#include "records/RecordSelection.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Keys on RecordCustomField and on the record relationships; fields made in this file take the
// Text Field type unless a type is copied.
const QString kCustomField = QStringLiteral("customField");
const QString kFileData = QStringLiteral("fileData");
const QString kCfName = QStringLiteral("cfName");
const QString kCfType = QStringLiteral("cfType");
const QString kCfTextField = QStringLiteral("cfTextField");
const QString kTextField = QStringLiteral("Text Field");

// What a duplicate takes over from its source unchanged.
const QStringList &copiedKeys()
{
    // Keys copied verbatim by duplicate(). Item, photo, record ID, custom fields and attachments
    // are handled separately, and anything not listed keeps the new record's defaults.
    static const QStringList keys = {
        QStringLiteral("addon"),
        QStringLiteral("barcode"),
        QStringLiteral("category"),
        QStringLiteral("condition"),
        QStringLiteral("currency"),
        QStringLiteral("dateAdded"),
        QStringLiteral("expirationDate"),
        QStringLiteral("imageUID"),
        QStringLiteral("insuranceCoverageName"),
        QStringLiteral("insurancePolicyName"),
        QStringLiteral("insured"),
        QStringLiteral("labelIndex"),
        QStringLiteral("location"),
        QStringLiteral("manufacturer"),
        QStringLiteral("model"),
        QStringLiteral("notes"),
        QStringLiteral("paymentMethod"),
        QStringLiteral("purchaseDate"),
        QStringLiteral("purchasePrice"),
        QStringLiteral("recordQty"),
        QStringLiteral("replacementCost"),
        QStringLiteral("replacementCurrency"),
        QStringLiteral("serialNumber"),
        QStringLiteral("tags"),
        QStringLiteral("vendorName"),
        QStringLiteral("warrantyLengthIncrement"),
        QStringLiteral("warrantyLengthNumber"),
        QStringLiteral("warrantyLevel"),
        QStringLiteral("warrantyUsed"),
        QStringLiteral("xWarrantyLengthIncrement"),
        QStringLiteral("xWarrantyLengthNumber"),
    };
    return keys;
}

QList<ManagedObject *> members(const ManagedObject *owner, const QString &key)
{
    // The related objects of a to-many key, found through the relationship index of the owner's
    // entity.
    return owner->relatedObjects(owner->entity().relationshipIndex(key));
}

// An attachment's name must stay inside the record's folder, whatever a
// damaged or crafted library says.
bool isPlainFileName(const QString &name)
{
    // Rejects empty, "." and "..", and any name holding a slash or backslash, such as "../x" or
    // "a\b".
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

RecordEditor::RecordEditor(ManagedObjectContext *context, const QString &package, RecordCreator &creator,
                           RecordSelection &selection, const void *sender)
    : m_context(context)
    , m_package(package)
    , m_creator(creator)
    , m_selection(selection)
    , m_sender(sender)
{
    // Observed under the key `this`; the destructor removes it.
    EventBus::instance().observe(this, Events::TBXRecordReqUpdate,
                                 [this](const Event &e) { handleRecordReqUpdate(e); });
}

RecordEditor::~RecordEditor()
{
    EventBus::instance().remove(this);
}

Record *RecordEditor::selectedRecord() const
{
    // Null when nothing is selected; with several records selected, single-record edits act on the
    // first only.
    const QList<ManagedObject *> selected = m_selection.selectedRecords();
    return selected.isEmpty() ? nullptr : Record::from(selected.first());
}

QList<Record *> RecordEditor::duplicateRecord()
{
    // The selection is read once, before duplicating, because each addNewRecord inside the loop
    // clears it and selects the new record.
    return duplicateRecords(m_selection.selectedRecords());
}

QList<Record *> RecordEditor::duplicateRecords(const QList<ManagedObject *> &sources)
{
    QList<Record *> copies;
    for (ManagedObject *object : sources) {
        Record *source = Record::from(object);
        // Objects that are not Records, and deleted records, are skipped, so the result may be
        // shorter than the sources.
        if (!source || source->isDeleted())
            continue;
        if (Record *copy = duplicate(source))
            copies.append(copy);
    }
    if (!copies.isEmpty()) {
        // Pending changes are processed, then one commit covers all the duplicates together.
        m_context->processPendingChanges();
        SaveFailureConvention::commitChanges(*m_context, copies.last());
    }
    return copies;
}

Record *RecordEditor::duplicate(Record *source)
{
    // Made through the creator with source Duplicate, so the copy gets a new number and folder, a
    // placeholder thumbnail and the selected category's empty template fields. It is saved there
    // unless the creator is silent, and null is returned when that fails.
    Record *copy = m_creator.addNewRecord({ { EventKeys::source, RecordController::SourceDuplicate } });
    if (!copy)
        return nullptr;
    for (const QString &key : copiedKeys())
        copy->setValue(key, source->valueForKey(key));
    // For example, "Lamp" becomes "Lamp Copy".
    copy->setItem(QStringLiteral("%1 Copy").arg(source->item()));
    // The photo is set to the copy's own record ID text, not to the source's photo value.
    copy->setPhoto(copy->recordIDText());
    // The new record starts with empty values for its category's templates: a
    // source value of the same name fills one rather than standing beside it.
    QList<ManagedObject *> emptyTemplates = members(copy, kCustomField);
    ToManySet fields = copy->mutableSetValueForKey(kCustomField);
    for (const ManagedObject *field : members(source, kCustomField)) {
        ManagedObject *target = nullptr;
        // Matching is by cfName, and each template is used at most once. Example: templates {Size}
        // and source fields {Size, Size, Color}; the first Size fills the template, while the
        // second Size and Color are added as new fields.
        for (ManagedObject *candidate : std::as_const(emptyTemplates))
            if (candidate->valueForKey(kCfName) == field->valueForKey(kCfName)) {
                target = candidate;
                emptyTemplates.removeOne(candidate);
                break;
            }
        if (!target) {
            target = m_context->insertNewObject(QStringLiteral("RecordCustomField"));
            fields.addObject(target);
        }
        // Name, text and type are all copied, so a matched template also takes the source field's
        // type.
        for (const QString &key : { kCfName, kCfTextField, kCfType })
            target->setValue(key, field->valueForKey(key));
    }
    // Files and thumbnail come last, once the copy's record ID text, which names its folder and
    // thumbnail, is set.
    copyFiles(source, copy);
    copyThumbnail(source, copy);
    return copy;
}

void RecordEditor::copyFiles(Record *source, Record *copy)
{
    const QString from = RecordPackageFiles::filesFolder(m_package, source->recordIDText());
    const QString to = RecordPackageFiles::filesFolder(m_package, copy->recordIDText());
    ToManySet attachments = copy->mutableSetValueForKey(kFileData);
    for (const ManagedObject *file : members(source, kFileData)) {
        const QString name = file->valueForKey(QStringLiteral("fileName")).toString();
        // The FileData object is made and linked before the copy is tried, and unlinked and
        // deleted if the copy fails, so each kept attachment has had its file copied.
        ManagedObject *made = m_context->insertNewObject(QStringLiteral("FileData"));
        for (const QString &key :
             { QStringLiteral("fileName"), QStringLiteral("fileType"), QStringLiteral("displayName") })
            made->setValue(key, file->valueForKey(key));
        attachments.addObject(made);
        QString error;
        const QString sourcePath = QDir(from).filePath(name);
        bool copied = false;
        // Name and symbolic-link checks run before any copy; a symlinked source is refused rather
        // than followed.
        if (!isPlainFileName(name))
            error = QStringLiteral("the attachment name \"%1\" is not a plain file name").arg(name);
        else if (QFileInfo(sourcePath).isSymLink())
            error = QStringLiteral("%1 is a symbolic link").arg(sourcePath);
        else
            copied = RecordPackageFiles::copyFile(sourcePath, QDir(to).filePath(name), &error);
        if (!copied) {
            Log::always(QStringLiteral("error: %1").arg(error));
            attachments.removeObject(made);
            m_context->deleteObject(made);
        }
    }
}

void RecordEditor::copyThumbnail(const Record *source, const Record *copy)
{
    // Through Temp, then over the placeholder in one step: a failed copy leaves
    // the duplicate its camera picture rather than no picture at all.
    const QString temp = QDir(m_package).filePath(QStringLiteral("Temp/") + copy->recordIDText());
    const QString target = RecordPackageFiles::thumbnailPath(m_package, copy->recordIDText());
    // Temp is made when needed; mkpath also succeeds when the folder already exists.
    QDir(m_package).mkpath(QStringLiteral("Temp"));
    QString error;
    if (!RecordPackageFiles::copyFile(RecordPackageFiles::thumbnailPath(m_package, source->recordIDText()), temp,
                                      &error)
        || !RecordPackageFiles::copyFile(temp, target, &error)) {
        Log::always(QStringLiteral("error: %1").arg(error));
        return;
    }
    // The Temp file is removed once the second copy succeeds.
    QFile::remove(temp);
}

bool RecordEditor::clearPurchaseDate()
{
    Record *record = selectedRecord();
    if (!record)
        return false;
    // An invalid QVariant clears the date. The commit's result is returned, and false also when
    // nothing is selected.
    record->setPurchaseDate(QVariant());
    return SaveFailureConvention::commitChanges(*m_context, record);
}

ManagedObject *RecordEditor::addCustomField()
{
    Record *record = selectedRecord();
    if (!record)
        return nullptr;
    ManagedObject *field = m_context->insertNewObject(QStringLiteral("RecordCustomField"));
    // New fields are named Custom with the Text Field type; the field is returned whatever the
    // commit does.
    field->setValue(kCfName, QStringLiteral("Custom"));
    field->setValue(kCfType, kTextField);
    record->mutableSetValueForKey(kCustomField).addObject(field);
    SaveFailureConvention::commitChanges(*m_context, record);
    return field;
}

bool RecordEditor::deleteCustomField(int row)
{
    Record *record = selectedRecord();
    if (!record)
        return false;
    const QList<ManagedObject *> fields = members(record, kCustomField);
    // row indexes the order that relatedObjects returns; rows out of range, negative ones
    // included, change nothing and give false.
    if (row < 0 || row >= fields.size())
        return false;
    // Unlinked from the record before it is deleted from the context.
    record->mutableSetValueForKey(kCustomField).removeObject(fields.at(row));
    m_context->deleteObject(fields.at(row));
    return SaveFailureConvention::commitChanges(*m_context, record);
}

bool RecordEditor::setCustomFieldValue(Record *record, const QString &name, const QString &value)
{
    // Uses the record's own context, not m_context, and saves nothing, so the caller commits. The
    // first field with a matching name is updated and its setValue result returned; if none
    // matches, a Text Field with the value is added.
    ManagedObjectContext *context = record->managedObjectContext();
    for (ManagedObject *field : members(record, kCustomField))
        if (field->valueForKey(kCfName).toString() == name)
            return field->setValue(kCfTextField, value);
    ManagedObject *field = context->insertNewObject(QStringLiteral("RecordCustomField"));
    field->setValue(kCfName, name);
    field->setValue(kCfType, kTextField);
    field->setValue(kCfTextField, value);
    record->mutableSetValueForKey(kCustomField).addObject(field);
    return true;
}

ManagedObject *RecordEditor::pickOrCreate(const QString &entity, const QString &nameKey, const QString &text)
{
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { nameKey, text }), {}, 0 });
    // Null both when an object of that name already exists and when the text is empty, so only a
    // new, non-empty name yields an object, inserted but not yet saved.
    if (!found.isEmpty() || text.isEmpty())
        return nullptr;
    ManagedObject *made = m_context->insertNewObject(entity);
    made->setValue(nameKey, text);
    return made;
}

void RecordEditor::locationSelected(const QString &text, bool fromRecordForm)
{
    ManagedObject *made = pickOrCreate(QStringLiteral("Location"), QStringLiteral("locationName"), text);
    // Nothing happens for an existing or empty name; a new location is marked as not default
    // before it is saved.
    if (!made)
        return;
    made->setValue(QStringLiteral("isDefault"), false);
    // From the record form, the text is written into every selected record's location; from
    // elsewhere only the Location object is made.
    if (fromRecordForm)
        for (ManagedObject *r : m_selection.selectedRecords())
            r->setValue(QStringLiteral("location"), text);
    SaveFailureConvention::commitChanges(*m_context, made);
    // The location bar lists the new name too.
    EventBus::instance().post(Events::TBXLocationAdded, m_sender);
}

void RecordEditor::manufacturerSelected(const QString &text, bool fromRecordForm)
{
    // Only a new name is created, set on the selected records when it comes from the form, and
    // saved.
    if (ManagedObject *made = pickOrCreate(QStringLiteral("Manufacturer"), QStringLiteral("manufacturerName"), text)) {
        if (fromRecordForm)
            for (ManagedObject *r : m_selection.selectedRecords())
                r->setValue(QStringLiteral("manufacturer"), text);
        SaveFailureConvention::commitChanges(*m_context, made);
    }
    // The update is posted whether or not a manufacturer was made, with the current category and
    // selected records.
    EventBus::instance().post(
        Events::TBXRecordControllerReqUpdate, m_sender,
        { { EventKeys::rowName, m_selection.selectedCategoryName() },
          { EventKeys::selectedAssets, RecordSelection::assets(m_selection.selectedRecords()) } });
}

void RecordEditor::insurancePolicySet(const QString &policy)
{
    const QList<ManagedObject *> selected = m_selection.selectedRecords();
    const Record *first = selected.isEmpty() ? nullptr : Record::from(selected.first());
    // Nothing changes unless the first selected record already has a policy name; then
    // insuranceCoverageName is cleared on every selected record.
    if (!first || first->insurancePolicyName().isEmpty())
        return;
    Q_UNUSED(policy);
    for (ManagedObject *r : selected)
        r->setValue(QStringLiteral("insuranceCoverageName"), QString());
    SaveFailureConvention::commitChanges(*m_context, selected.first());
}

void RecordEditor::paymentMethodSelected(const QString &method)
{
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { QStringLiteral("PaymentMethod"),
          Predicate::fromFormat(QStringLiteral("%K == %@"), { QStringLiteral("methodName"), method }),
          {},
          1 });
    // An unknown payment method name changes nothing; with several of that name, the first fetched
    // is used.
    if (found.isEmpty())
        return;
    const ManagedObject *payment = found.first();
    const QList<ManagedObject *> selected = m_selection.selectedRecords();
    for (ManagedObject *object : selected) {
        Record *r = Record::from(object);
        if (!r)
            continue;
        // Each selected Record takes the payment method's warranty add-on and automatic warranty
        // length; objects that are not Records are skipped.
        r->setAddon(payment->valueForKey(QStringLiteral("warrantyAddon")));
        r->setXWarrantyLengthIncrement(payment->valueForKey(QStringLiteral("automaticWarrantyIncrement")));
        r->setXWarrantyLengthNumber(payment->valueForKey(QStringLiteral("automaticWarrantyNumber")));
    }
    if (!selected.isEmpty())
        SaveFailureConvention::commitChanges(*m_context, selected.first());
}

void RecordEditor::handleRecordReqUpdate(const Event &event)
{
    // Reacts only to category changes; other accessor names are ignored.
    if (event.userInfo.value(EventKeys::recAccessorName).toString() != QLatin1String("setCategory"))
        return;
    Record *record = Record::from(const_cast<ManagedObject *>(static_cast<const ManagedObject *>(event.object)));
    // Deleted records and records of another context are ignored, as is an event object that is
    // not a Record.
    if (!record || record->isDeleted() || record->managedObjectContext() != m_context)
        return;
    const QList<ManagedObject *> categories = m_context->executeFetchRequest(
        { QStringLiteral("Category"),
          Predicate::fromFormat(QStringLiteral("%K == %@"), { QStringLiteral("categoryName"), record->category() }),
          {},
          1 });
    if (categories.isEmpty())
        return;
    // Existing names are gathered so fields are only added, never removed. `have` grows as fields
    // are added, so a template name repeated in the category adds one field. Nothing is saved
    // here.
    QStringList have;
    for (const ManagedObject *field : members(record, kCustomField))
        have.append(field->valueForKey(kCfName).toString());
    ToManySet fields = record->mutableSetValueForKey(kCustomField);
    for (const ManagedObject *t : members(categories.first(), kCustomField)) {
        const QString name = t->valueForKey(QStringLiteral("customFieldName")).toString();
        if (have.contains(name))
            continue;
        ManagedObject *made = m_context->insertNewObject(QStringLiteral("RecordCustomField"));
        made->setValue(kCfName, name);
        made->setValue(kCfType, kTextField);
        fields.addObject(made);
        have.append(name);
    }
}

ManagedObject *RecordEditor::insertEmpty(const QString &entity)
{
    // Inserts a blank object of the entity and commits it at once; the object is returned whatever
    // the commit does.
    ManagedObject *made = m_context->insertNewObject(entity);
    SaveFailureConvention::commitChanges(*m_context, made);
    return made;
}

ManagedObject *RecordEditor::addVendor()
{
    return insertEmpty(QStringLiteral("Vendor"));
}

ManagedObject *RecordEditor::addMfg()
{
    return insertEmpty(QStringLiteral("Manufacturer"));
}
