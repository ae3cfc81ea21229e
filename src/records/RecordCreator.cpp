/*
 * Builds one new record per request in a fixed order. It clears the selection and holds view
 * updates, then makes the record's numbered folder and thumbnail on disk. Next it settles a
 * category, reads that category's custom-field templates and the default currency, and inserts the
 * record with the library defaults and empty template fields. It then applies values specific to
 * the request's source, and finally saves, selects the record and posts events. Disk work comes
 * first, so a failure there leaves nothing in the store; failing to insert the record removes the
 * folder and thumbnail again. The silent flag, set for batches, skips per-record saves and most
 * events and writes placeholders without waiting for the disk. The RecordSelection shared with the
 * controller carries the chosen category and selected record between steps.
 */
#include "records/RecordCreator.h"

#include "base/Clock.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/CurrencyLabel.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "records/RecordController.h"
#include "records/RecordPackageFiles.h"
#include "records/RecordSelection.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Names of the Category entity and its attributes; an Unfiled category made here gets the type
// Stuff.
const QString kCategory = QStringLiteral("Category");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kCategoryType = QStringLiteral("categoryType");
const QString kStuff = QStringLiteral("Stuff");

} // namespace

// m_numbering is built from the package path; its makeRecordFolder hands out each new record's
// number together with its folder.
RecordCreator::RecordCreator(ManagedObjectContext *context, const QString &package, RecordSelection &selection,
                             const void *sender)
    : m_context(context)
    , m_package(package)
    , m_selection(selection)
    , m_sender(sender)
    , m_numbering(package)
{
}

std::optional<double> RecordCreator::decimalFromText(const QString &text)
{
    bool ok = false;
    // The whole trimmed text is tried first as a C-locale number, so "19.99" parses the same under
    // any user locale. Only if that fails is everything except digits, '.' and '-' stripped and
    // the text parsed again. Example: "$1,299.00" fails, becomes "1299.00" and gives 1299. A comma
    // decimal such as "1,5" also loses its comma and gives 15.
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) {
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
        value = QLocale::c().toDouble(digits, &ok);
    }
    // Parse failures and non-finite results both give nullopt, so callers never store NaN or
    // infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Record *RecordCreator::addNewRecord(const QVariantMap &request)
{
    // Without a context nothing can be inserted; returning here leaves the selection and the disk
    // untouched.
    if (!m_context)
        return nullptr;
    const QString source = request.value(EventKeys::source).toString();
    // The selection is cleared and views are held before any files are made, so views do not
    // refresh against a half-built record.
    clearSelectionAndHoldViews();
    const std::optional<RecordFiles> files
        = makeFolderAndThumbnail(source, request.value(EventKeys::filePathArray).toStringList());
    if (!files)
        return nullptr;
    // The category is settled before the templates and the record's category are read, since both
    // use selectedCategoryName.
    fileIntoUnfiledWhenNoCategory();
    const QList<ManagedObject *> templates = customFieldTemplates();
    // The currency is read once and used for both currency fields and for a barcode's replacement
    // cost.
    const QString currency = defaultCurrency();
    Record *record = insertRecordWithDefaults(*files, currency);
    if (!record)
        return nullptr;
    addCustomFields(record, templates);
    applyRequest(record, source, request, currency);
    // Saving and selecting come before announce, which reads the selected MOID and the list
    // selection indexes set here.
    saveAndSelect(record);
    announce(record, source);
    return record;
}

void RecordCreator::clearSelectionAndHoldViews()
{
    m_selection.clearRecordSelection();
    EventBus::instance().post(Events::TBXRecordControllerReqDelayUpdate, m_sender);
}

std::optional<RecordCreator::RecordFiles> RecordCreator::makeFolderAndThumbnail(const QString &source,
                                                                                const QStringList &paths)
{
    // Without its folder and thumbnail there is no record.
    QString error;
    // The number names the folder; Record::recordIDText turns it into the text used for both the
    // folder and the thumbnail path.
    const std::optional<double> number = m_numbering.makeRecordFolder(&error);
    if (!number) {
        Log::always(QStringLiteral("Stashly 2: error creating files path: %1").arg(error));
        return std::nullopt;
    }
    const QString idText = Record::recordIDText(*number);
    const RecordFiles files { *number, RecordPackageFiles::filesFolder(m_package, idText),
                              RecordPackageFiles::thumbnailPath(m_package, idText) };
    // For these two sources the first path is an existing image, copied as the thumbnail. With no
    // paths, no thumbnail file is written, and creation still goes on.
    if (source == RecordController::SourceIPhoto || source == RecordController::SourceBarcode) {
        if (!paths.isEmpty() && !RecordPackageFiles::copyFile(paths.first(), files.thumbnail, &error)) {
            Log::always(QStringLiteral("Stashly 2: error copying image from iPhoto library: %1").arg(error));
            // The freshly made folder is removed so a failed copy leaves no directory for a record
            // that will not exist.
            QDir().rmdir(files.folder);
            return std::nullopt;
        }
    } else {
        const QByteArray placeholder = RecordPackageFiles::placeholderImageData();
        // The error text is set here because the `||` below skips the write when the placeholder
        // is empty, so write would leave no message.
        if (placeholder.isEmpty())
            error = QStringLiteral("the placeholder picture camera.png is missing");
        // A batch does not wait for the disk on each placeholder; it is made again if lost.
        const auto write = m_silent ? RecordPackageFiles::writeFileUnsynced : RecordPackageFiles::writeFile;
        if (placeholder.isEmpty() || !write(files.thumbnail, placeholder, &error)) {
            Log::always(QStringLiteral("Stashly 2: error copying camera image: %1").arg(error));
            QDir().rmdir(files.folder);
            return std::nullopt;
        }
    }
    return files;
}

void RecordCreator::fileIntoUnfiledWhenNoCategory()
{
    // Any non-empty category name, the all-records row included, keeps the current choice; only an
    // empty name files the record into Unfiled.
    if (!m_selection.selectedCategoryName().isEmpty())
        return;
    const QString &unfiledName = RecordController::unfiledCategoryName;
    // Unfiled is looked up by name and made only when absent, so repeated creations do not add
    // more Unfiled categories.
    ManagedObject *unfiled = categoryNamed(unfiledName);
    if (!unfiled) {
        unfiled = m_context->insertNewObject(kCategory);
        unfiled->setValue(kCategoryName, unfiledName);
        unfiled->setValue(kCategoryType, kStuff);
        // In a batch the new category is saved together with the rest of the batch.
        if (!m_silent)
            SaveFailureConvention::commitChanges(*m_context, unfiled);
        // Posted even in silent mode, so the category list shows the new row.
        EventBus::instance().post(Events::TBXAddCategoryReqRefresh, m_sender, { { EventKeys::rowName, unfiledName } });
    }
    m_selection.selectCategory(unfiled);
    m_selection.setSelectedCategoryName(unfiledName);
}

QList<ManagedObject *> RecordCreator::customFieldTemplates() const
{
    const QString category = m_selection.selectedCategoryName();
    // The all-records row gives no templates, and so does a name that no Category has.
    if (category == RecordController::allRecordsRowName)
        return {};
    ManagedObject *found = categoryNamed(category);
    return found ? found->relatedObjects(found->entity().relationshipIndex(QStringLiteral("customField")))
                 : QList<ManagedObject *> {};
}

Record *RecordCreator::insertRecordWithDefaults(const RecordFiles &files, const QString &currency)
{
    const QString payment = defaultName(QStringLiteral("PaymentMethod"), QStringLiteral("isDefaultPayment"),
                                        QStringLiteral("methodName"));
    const QString location
        = defaultName(QStringLiteral("Location"), QStringLiteral("isDefault"), QStringLiteral("locationName"));

    // Record::from gives null when the inserted object is not a Record; then the thumbnail and
    // folder made earlier are removed, so no files are left without a record.
    Record *record = Record::from(m_context->insertNewObject(Record::Entity));
    if (!record) {
        Log::always(QStringLiteral("Stashly 2: records cannot be made: the Record class is not registered"));
        QFile::remove(files.thumbnail);
        QDir().rmdir(files.folder);
        return nullptr;
    }
    // defaultName gives an empty name when no payment method or location is flagged as default, so
    // those fields then start empty.
    record->setCategory(m_selection.selectedCategoryName());
    record->setPaymentMethod(payment);
    record->setLocation(location);
    record->setCurrency(currency);
    record->setReplacementCurrency(currency);
    // One of a thing unless said otherwise; an empty quantity would show as 0 in
    // the form and count as nothing in totals.
    record->setRecordQty(1);
    // The stored recordID is the same number that named the folder and thumbnail.
    record->setRecordID(files.number);
    record->setModel(QStringLiteral(""));
    record->setItem(QStringLiteral("New Item"));
    record->setManufacturer(QStringLiteral(""));
    return record;
}

void RecordCreator::addCustomFields(Record *record, const QList<ManagedObject *> &templates)
{
    ToManySet fields = record->mutableSetValueForKey(QStringLiteral("customField"));
    // Each template yields a fresh RecordCustomField with the template's name and type and no
    // value.
    for (const ManagedObject *t : templates) {
        ManagedObject *field = m_context->insertNewObject(QStringLiteral("RecordCustomField"));
        field->setValue(QStringLiteral("cfName"), t->valueForKey(QStringLiteral("customFieldName")));
        field->setValue(QStringLiteral("cfType"), t->valueForKey(QStringLiteral("customFieldType")));
        fields.addObject(field);
    }
}

void RecordCreator::applyRequest(Record *record, const QString &source, const QVariantMap &request,
                                 const QString &currency)
{
    const QStringList paths = request.value(EventKeys::filePathArray).toStringList();
    // Only this source also uses its first path as the record's photo.
    if (source == RecordController::SourceIPhoto && !paths.isEmpty())
        record->setPhoto(paths.first());

    // A New Record click dates the purchase now. File, inbox and photo sources use the request's
    // fileDate only when present; otherwise purchaseDate is not set here.
    if (source == RecordController::SourceUIClick) {
        record->setPurchaseDate(Clock::now());
    } else if (source == RecordController::SourceFiles || source == RecordController::SourceInbox
               || source == RecordController::SourceIPhoto) {
        const QVariant fileDate = request.value(RecordController::fileDateKey);
        if (fileDate.isValid())
            record->setPurchaseDate(fileDate);
    }

    // The rest applies only to barcode lookups. Title, brand, model and barcode overwrite the
    // defaults set earlier; an absent key passes an invalid QVariant.
    if (source != RecordController::SourceBarcode)
        return;
    record->setItem(request.value(RecordController::titleKey));
    record->setManufacturer(request.value(RecordController::brandKey));
    record->setModel(request.value(RecordController::modelKey));
    record->setBarcode(request.value(RecordController::barcodeKey));
    const QString cost = request.value(RecordController::replacementCostKey).toString();
    if (cost.isEmpty())
        return;
    // A list price that does not parse is logged and left unset, and the record is still made. For
    // example, "N/A" strips to "" and fails.
    if (const std::optional<double> value = decimalFromText(cost)) {
        record->setReplacementCost(*value);
        record->setReplacementCurrency(currency);
    } else {
        Log::always(QStringLiteral("Stashly 2: list price \"%1\" is not a number").arg(cost));
    }
}

void RecordCreator::saveAndSelect(Record *record)
{
    // selectedMOID is set before the save so announce and listeners find this record; delay
    // notification is switched off before the commit.
    m_selection.setSelectedMOID(record->objectID());
    record->setDelayNotification(false);
    // A batch is saved once, whole, by whoever runs it.
    if (!m_silent)
        SaveFailureConvention::commitChanges(*m_context, record);
    m_selection.selectRecord(record);
}

void RecordCreator::announce(Record *record, const QString &source)
{
    EventBus &bus = EventBus::instance();
    const QString category = m_selection.selectedCategoryName();
    // CSV imports never post the source-column refresh, even when not silent; every other source
    // posts it, even in silent mode.
    if (source != RecordController::SourceCSV)
        bus.post(Events::TBXRefreshRequestOfSourceColumn, m_sender,
                 { { EventKeys::sender, QStringLiteral("RecordController") },
                   { EventKeys::method, QStringLiteral("addNewRecord") },
                   { EventKeys::rowName, category },
                   { EventKeys::newRecordMOID, QVariant::fromValue(m_selection.selectedMOID()) } });
    // Batches stop here: no update or new-record-added event is posted per record.
    if (m_silent)
        return;
    const QVariantList selected = RecordSelection::assets({ record });
    bus.post(Events::TBXRecordControllerReqUpdate, m_sender,
             { { EventKeys::rowName, category }, { EventKeys::selectedAssets, selected } });
    bus.post(Events::TBXRecordControllerNewRecordAdded, m_sender,
             { { EventKeys::selectedAssets, selected },
               { EventKeys::recordCreationMethod, source },
               { EventKeys::rowName, category },
               { EventKeys::selectionIndexSet, m_selection.recordListSelectionIndexes() } });
}

ManagedObject *RecordCreator::categoryNamed(const QString &name) const
{
    // The fetch is limited to one result; when names repeat, the first object the store returns is
    // used.
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { kCategory, Predicate::fromFormat(QStringLiteral("%K == %@"), { kCategoryName, name }), {}, 1 });
    return found.isEmpty() ? nullptr : found.first();
}

QString RecordCreator::defaultName(const QString &entity, const QString &flag, const QString &nameKey) const
{
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { entity, Predicate::fromFormat(QStringLiteral("%K == YES"), { flag }), {}, 1 });
    // With no object flagged, the name is an empty string.
    return found.isEmpty() ? QString(QLatin1String("")) : found.first()->valueForKey(nameKey).toString();
}

QString RecordCreator::defaultCurrency() const
{
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { QStringLiteral("Currency"),
          Predicate::fromFormat(QStringLiteral("%K == YES"), { QStringLiteral("isDefault") }),
          {},
          1 });
    if (found.isEmpty())
        return QStringLiteral("");
    // The long form of the default currency from CurrencyLabel; an empty string when no currency
    // is flagged as default.
    return CurrencyLabel::longCurrency(*found.first());
}
