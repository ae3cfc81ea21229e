/*
 * Fronts record creation and editing for the interface by building its helpers and passing each
 * call or bus event on to one of them. The constructor makes RecordSelection first and hands it by
 * reference to RecordCreator, VendorAssignment, RecordRequestHandlers and RecordEditor.
 * RecordCreator is in turn handed to the request handlers and the editor, which make their records
 * through it. The unique_ptrs are destroyed in reverse order, so the selection outlives every
 * helper that holds a reference to it. Events observed on the bus go to the same public handler
 * methods that callers may invoke directly.
 */
#include "records/RecordController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "records/RecordCreator.h"
#include "records/RecordEditor.h"
#include "records/RecordRequestHandlers.h"
#include "records/RecordSelection.h"
#include "records/VendorAssignment.h"
#include "store/ManagedObject.h"

// Initialisers run in member declaration order, not the order written here. m_selection and
// m_creator are declared before the helpers that take them by reference, so *m_selection and
// *m_creator already exist when those helpers are built. `this` is passed as the sender, so events
// posted by the creator, request handlers and editor name this controller.
RecordController::RecordController(ManagedObjectContext *context, const QString &package, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_package(package)
    , m_selection(std::make_unique<RecordSelection>(context))
    , m_creator(std::make_unique<RecordCreator>(context, package, *m_selection, this))
    , m_vendors(std::make_unique<VendorAssignment>(context, *m_selection))
    , m_requests(std::make_unique<RecordRequestHandlers>(context, package, *m_creator, *m_selection, *m_vendors, this))
    , m_editor(std::make_unique<RecordEditor>(context, package, *m_creator, *m_selection, this))
{
    // Every observation is keyed by `this`, so the single remove(this) in the destructor drops
    // them all.
    EventBus &bus = EventBus::instance();
    bus.observe(this, Events::TBXSelectedSourceNameChanged,
                [this](const Event &e) { handleSelectedSourceNameChanged(e.userInfo); });
    // Selection changes in the record list and in the image browser both go to the one selection
    // handler.
    for (const QString &name : { Events::TBXRecordListSelectionChanged, Events::TBXImageBrowserSelectionChanged })
        bus.observe(this, name, [this](const Event &e) { handleSelectedRecordChanged(e.userInfo); });
    // A drag of files onto a category and the two make-new-record requests share the files
    // handler, which reads the file paths and category from the payload.
    for (const QString &name :
         { Events::TBXFilesDraggedToCategory, Events::TBXBrowserMakeNewRecord, Events::TBXRecordListViewMakeNewRecord })
        bus.observe(this, name, [this](const Event &e) { handleNewRecordsFromFilesDraggedToCategory(e.userInfo); });
    bus.observe(this, Events::TBXNewRecordFromWebArchive,
                [this](const Event &e) { handleNewRecordFromWebArchive(e.userInfo); });
    bus.observe(this, Events::TBXNewRecordFromBarcode,
                [this](const Event &e) { handleNewRecordFromBarcode(e.userInfo); });
    bus.observe(this, Events::TBXPopulateRecordWithBarcodeLookupData,
                [this](const Event &e) { handlePopulateRecordWithBarcodeLookupData(e.userInfo); });
}

RecordController::~RecordController()
{
    // Unregisters every observer before the body ends and the helpers are destroyed, so no event
    // can reach a controller whose helpers are gone.
    EventBus::instance().remove(this);
}

void RecordController::setRecordArrayControllers(ArrayController *recordList, ArrayController *iconView)
{
    m_selection->setRecordArrayControllers(recordList, iconView);
}

void RecordController::setCategoryArrayController(ArrayController *categories)
{
    m_selection->setCategoryArrayController(categories);
}

QString RecordController::selectedCategoryName() const
{
    return m_selection->selectedCategoryName();
}

void RecordController::setSelectedCategoryName(const QString &name)
{
    m_selection->setSelectedCategoryName(name);
}

ObjectID RecordController::selectedMOID() const
{
    return m_selection->selectedMOID();
}

bool RecordController::silentAddNewRecord() const
{
    return m_creator->silentAddNewRecord();
}

void RecordController::setSilentAddNewRecord(bool silent)
{
    m_creator->setSilentAddNewRecord(silent);
}

QStringList RecordController::URIRepresentationsOfManagedObjects(const QList<ManagedObject *> &objects)
{
    QStringList uris;
    // IDs are filtered first, so a null object or one without a valid ID yields no URI, and the
    // list can be shorter than the input.
    for (const ObjectID &id : IDsOfManagedObjects(objects))
        uris.append(id.uriRepresentation());
    return uris;
}

QList<ObjectID> RecordController::IDsOfManagedObjects(const QList<ManagedObject *> &objects)
{
    QList<ObjectID> ids;
    // Null entries and objects whose ID is not valid are skipped, and the remaining objects keep
    // their order.
    for (const ManagedObject *o : objects)
        if (o && o->objectID().isValid())
            ids.append(o->objectID());
    return ids;
}

Record *RecordController::addNewRecord(const QVariantMap &request)
{
    return m_creator->addNewRecord(request);
}

Record *RecordController::addNewRecordMenuButton()
{
    // When the creator returns null (no folder or thumbnail), nothing is emitted, so the form
    // never receives a null record.
    Record *record = addNewRecord({ { EventKeys::source, SourceUIClick } });
    if (record)
        emit newRecordReadyForEditing(record);
    return record;
}

QList<Record *> RecordController::makeNewRecordsFromFiles(const QVariantMap &info)
{
    return m_requests->makeNewRecordsFromFiles(info);
}

// Same path as makeNewRecordsFromFiles: the event payload serves as the creation info.
QList<Record *> RecordController::handleNewRecordsFromFilesDraggedToCategory(const QVariantMap &payload)
{
    return m_requests->makeNewRecordsFromFiles(payload);
}

Record *RecordController::handleNewRecordFromWebArchive(const QVariantMap &payload)
{
    return m_requests->handleNewRecordFromWebArchive(payload);
}

Record *RecordController::handleNewRecordFromBarcode(const QVariantMap &payload)
{
    return m_requests->handleNewRecordFromBarcode(payload);
}

void RecordController::handlePopulateRecordWithBarcodeLookupData(const QVariantMap &payload)
{
    m_requests->handlePopulateRecordWithBarcodeLookupData(payload);
}

void RecordController::handleSelectedSourceNameChanged(const QVariantMap &payload)
{
    m_selection->handleSelectedSourceNameChanged(payload);
}

void RecordController::handleSelectedRecordChanged(const QVariantMap &payload)
{
    m_selection->handleSelectedRecordChanged(payload);
}

void RecordController::vendorSourceSelected(const QString &vendor)
{
    m_vendors->vendorSourceSelected(vendor);
}

QList<Record *> RecordController::duplicateRecord()
{
    return m_editor->duplicateRecord();
}
