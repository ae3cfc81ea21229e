/*
 * Deletes what the source list or the record views have selected: a category with its records, a
 * smart folder, a web group, records, or attached files. Each deletion is one undo step. Selection
 * events fill m_selectionType, m_selectedObjects and m_selectedRow; deleteMenuItem turns them into
 * a request, processDeleteRequest carries it out, and a refresh is posted. Each record or file
 * deletion adds an entry of package paths to m_undoCache, and undo and redo move that entry
 * between m_undoCache and m_redoCache. On quit, handleEmptyTrash removes the paths of the entries
 * still in m_undoCache.
 */
#include "records/DestructionController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/TBXRunAlertPanel.h"
#include "core/PackageTrash.h"
#include "core/Record.h"
#include "predicate/NamePredicate.h"
#include "records/RecordSelection.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"
#include "store/UndoManager.h"

#include <QFileInfo>
#include <QSet>

#include <utility>

namespace {

const QString kFileData = QStringLiteral("fileData");
const QString kFileName = QStringLiteral("fileName");
const QString kCategory = QStringLiteral("Category");
const QString kSmartFolder = QStringLiteral("SmartFolder");
const QString kGroup = QStringLiteral("Group");
const QString kFileDataEntity = QStringLiteral("FileData");
const QString kGroupName = QStringLiteral("groupName");
const QString kRowTypeAll = QStringLiteral("All");

// Each list item must hold a ManagedObject pointer. Nulls and deleted objects are dropped, so a
// missing or empty value gives an empty list.
QList<ManagedObject *> objectsOf(const QVariant &list)
{
    QList<ManagedObject *> objects;
    for (const QVariant &v : list.toList())
        if (ManagedObject *object = v.value<ManagedObject *>(); object && !object->isDeleted())
            objects.append(object);
    return objects;
}

// Deletions run on the main thread, so the alert is shown there directly.
void warn(const QString &title, const QString &text)
{
    TBXRunAlertPanel::runWarning(title, text, QStringLiteral("OK"));
}

} // namespace

DestructionController::DestructionController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    EventBus &bus = EventBus::instance();
    // On quit, the package files of deletions that were not undone are removed.
    bus.observe(this, Events::TBXApplicationIsQuitting, [this](const Event &) { handleEmptyTrash(); });
    // All five events go to one handler, which tells them apart by event name and payload.
    for (const QString &name : { Events::TBXSelectedSourceNameChanged, Events::TBXImageBrowserSelectionChanged,
                                 Events::TBXRecordListSelectionChanged, Events::TBXFileTableSelectionChanged,
                                 Events::TBXRecordControllerNewRecordAdded })
        bus.observe(this, name, [this](const Event &e) { handleSelectionChanged(e); });
    // Notices from any other undo manager are ignored; only this context's manager leads to a
    // recount and a refresh.
    const auto ofOurStore = [this](const Event &e) { return m_context && e.object == m_context->undoManager(); };
    bus.observe(this, Events::UndoManagerDidUndoChange, [this, ofOurStore](const Event &e) {
        if (ofOurStore(e))
            handleUndo();
    });
    bus.observe(this, Events::UndoManagerDidRedoChange, [this, ofOurStore](const Event &e) {
        if (ofOurStore(e))
            handleRedo();
    });
    // Counted at the start, so m_recordCount and m_filesCount hold values before any deletion.
    countObjects();
}

DestructionController::~DestructionController()
{
    EventBus::instance().remove(this);
    // The registered undo actions capture this, so they are dropped before the controller goes
    // away.
    if (m_context && m_context->undoManager())
        m_context->undoManager()->removeAllActionsWithTarget(this);
}

QList<QStringList> DestructionController::undoCache() const
{
    QList<QStringList> entries;
    for (const Entry &e : m_undoCache)
        entries.append(e.keys);
    return entries;
}

QList<QStringList> DestructionController::redoCache() const
{
    QList<QStringList> entries;
    for (const Entry &e : m_redoCache)
        entries.append(e.keys);
    return entries;
}

QString DestructionController::packagePath() const
{
    return m_context ? QFileInfo(m_context->storePath()).absolutePath() : QString();
}

QList<ManagedObject *> DestructionController::fetch(const QString &entity, const QString &key,
                                                    const QString &name) const
{
    // A limit of 0 returns every match; the delete paths keep only the first with mid(0, 1).
    return m_context->executeFetchRequest({ entity, NamePredicate::nameLookup(key, name), {}, 0 });
}

void DestructionController::handleSelectionChanged(const Event &event)
{
    const QVariantMap &payload = event.userInfo;
    // A newly added record replaces the selection outright, leaving m_selectedRow and
    // m_selectedRecords as they were.
    if (event.name == Events::TBXRecordControllerNewRecordAdded) {
        m_selectedObjects = objectsOf(payload.value(EventKeys::selectedAssets));
        m_selectionType = TypeAsset;
        return;
    }
    // A row name marks a source-list selection. The row type picks the entity to fetch, and any
    // other type leaves m_selectedObjects as it was.
    if (const QString row = payload.value(EventKeys::rowName).toString(); !row.isEmpty()) {
        m_selectedRow = row;
        m_selectionType = m_selectedRowType = payload.value(EventKeys::rowType).toString();
        if (m_selectionType == TypeCategory)
            m_selectedObjects = fetch(kCategory, QStringLiteral("categoryName"), row);
        else if (m_selectionType == TypeSmart)
            m_selectedObjects = fetch(kSmartFolder, QStringLiteral("smartFolderName"), row);
        else if (m_selectionType == TypeWebGroup)
            m_selectedObjects = fetch(kGroup, kGroupName, row);
        // m_canDelete is worked out only here, so it always reflects the last source row that was
        // selected.
        canDeleteForRow(payload);
        return;
    }
    const QList<ManagedObject *> assets = objectsOf(payload.value(EventKeys::selectedAssets));
    // Only record-list and image-browser events refresh m_selectedRecords, which recordOfFile
    // searches first. A file-table event keeps the records of the last such event.
    if (event.name == Events::TBXRecordListSelectionChanged || event.name == Events::TBXImageBrowserSelectionChanged) {
        m_selectedRecords.clear();
        for (ManagedObject *object : assets)
            if (Record *record = Record::from(object))
                m_selectedRecords.append(record);
    }
    // Selected assets win over files. With no assets, the payload's files, possibly none, become
    // the selection.
    if (!assets.isEmpty()) {
        m_selectedObjects = assets;
        m_selectionType = TypeAsset;
    } else {
        m_selectedObjects = objectsOf(payload.value(EventKeys::files));
        m_selectionType = TypeFiles;
    }
}

void DestructionController::canDeleteForRow(const QVariantMap &payload)
{
    // An explicit canDelete of false in the payload wins; a missing key leaves the decision to the
    // count below.
    if (payload.contains(EventKeys::canDelete) && !payload.value(EventKeys::canDelete).toBool()) {
        m_canDelete = false;
        return;
    }
    QString entity;
    if (m_selectedRowType == TypeCategory)
        entity = kCategory;
    else if (m_selectedRowType == TypeSmart)
        entity = kSmartFolder;
    else if (m_selectedRowType == TypeWebGroup)
        entity = kGroup;
    // The last of its kind stays: the source list always shows one of each.
    m_canDelete = entity.isEmpty() || m_context->countForFetchRequest({ entity, Predicate(), {}, 0 }) > 1;
}

void DestructionController::getSelectedRecords(const QList<ManagedObject *> &records)
{
    m_selectionType = TypeAsset;
    m_selectedObjects = records;
}

void DestructionController::getSelectedFiles(const QList<ManagedObject *> &files)
{
    m_selectionType = TypeFiles;
    m_selectedObjects = files;
}

void DestructionController::deleteSelectedSourceRow()
{
    // The type goes back to the row's, so a later record or file selection does not decide what
    // this deletes. The category objects are fetched anew by the remembered name.
    if (m_selectedRowType == TypeCategory)
        m_selectedObjects = fetch(kCategory, QStringLiteral("categoryName"), m_selectedRow);
    m_selectionType = m_selectedRowType;
    deleteMenuItem();
}

void DestructionController::deleteMenuItem(Sender sender)
{
    if (!m_context)
        return;
    UndoManager *undo = m_context->undoManager();
    if (undo && !undo->isUndoRegistrationEnabled())
        Log::always(QStringLiteral("DestructionController-deleteMenuItem: undo registration is off"));
    Q_UNUSED(sender); // the file table hands its rows over through getSelectedFiles()
    // The whole deletion is one undo step.
    if (undo) {
        undo->beginUndoGrouping();
        // m_openGroups counts the groups opened here. closeGroup ends a group only while the count
        // shows it open, so each way out ends exactly the one group opened.
        ++m_openGroups;
    }
    const auto closeGroup = [this, undo] {
        if (undo && m_openGroups > 0) {
            --m_openGroups;
            undo->endUndoGrouping();
        }
    };

    QVariantMap request;
    if (m_selectionType == TypeCategory) {
        request = { { EventKeys::itemType, TypeCategory }, { EventKeys::categoryName, m_selectedRow } };
        // The records are those whose category attribute equals the row name.
        const QList<ManagedObject *> records = fetch(Record::Entity, QStringLiteral("category"), m_selectedRow);
        // Asking about the records of a category that may not go would only
        // lead to "Can't Delete" after "Yes".
        if (!records.isEmpty() && m_canDelete) {
            const int answer = TBXRunAlertPanel::runInformational(
                QStringLiteral("Deleting Category"),
                QStringLiteral("You are about to delete the Category '%1' and %2 Records.")
                    .arg(m_selectedRow)
                    .arg(records.size()),
                QStringLiteral("No"), QStringLiteral("Yes, Delete All"));
            // Only the alternate button, "Yes, Delete All", goes on. Any other answer closes the
            // group and nothing is deleted or posted.
            if (answer != TBXRunAlertPanel::AlternateReturn) {
                closeGroup();
                return;
            }
            // The records join the request, so processDeleteRequest deletes them with the
            // category. An empty category sends no assets.
            request.insert(EventKeys::assets, RecordSelection::assets(records));
        }
    } else if (m_selectionType == TypeSmart) {
        request = { { EventKeys::itemType, TypeSmart }, { EventKeys::smartFolderName, m_selectedRow } };
    } else if (m_selectionType == TypeWebGroup) {
        request = { { EventKeys::itemType, TypeWebGroup }, { kGroupName, m_selectedRow } };
    } else if (m_selectionType == TypeAsset || m_selectionType == TypeFiles) {
        // Records and files both travel under EventKeys::assets; the item type tells
        // processDeleteRequest which branch reads them.
        request = { { EventKeys::itemType, m_selectionType },
                    { EventKeys::assets, RecordSelection::assets(m_selectedObjects) } };
    }
    // A selection type that no branch knows gives an empty request. Nothing is deleted or posted,
    // but the group is still closed and the counts refreshed.
    if (!request.isEmpty())
        processDeleteRequest(request);
    closeGroup();
    countObjects();
    if (!request.isEmpty())
        EventBus::instance().post(Events::TBXDestructionControllerReqRefresh, this, request);
}

bool DestructionController::processDeleteRequest(const QVariantMap &request)
{
    const QString type = request.value(EventKeys::itemType).toString();
    // m_canDelete comes from the last source-row selection, whatever name the request carries.
    if ((type == TypeCategory || type == TypeSmart || type == TypeWebGroup) && !m_canDelete) {
        const QString what = type == TypeCategory ? QStringLiteral("Category")
            : type == TypeSmart                   ? QStringLiteral("Smart Folder")
                                                  : QStringLiteral("Web Group");
        warn(QStringLiteral("Can't Delete"), QStringLiteral("You must have at least one %1").arg(what));
        return false;
    }
    QList<ManagedObject *> doomed;
    QStringList keys;
    if (type == TypeSmart) {
        // Only the first match by name is deleted, even when several share it.
        doomed = fetch(kSmartFolder, QStringLiteral("smartFolderName"),
                       request.value(EventKeys::smartFolderName).toString())
                     .mid(0, 1);
    } else if (type == TypeWebGroup) {
        doomed = fetch(kGroup, kGroupName, request.value(kGroupName).toString()).mid(0, 1);
    } else if (type == TypeCategory) {
        doomed = fetch(kCategory, QStringLiteral("categoryName"), request.value(EventKeys::categoryName).toString())
                     .mid(0, 1);
    }
    // A category's records go only when the category itself was found; smart folders and web
    // groups carry no assets.
    if (type == TypeAsset || (type == TypeCategory && !doomed.isEmpty())) {
        for (ManagedObject *object : objectsOf(request.value(EventKeys::assets)))
            if (Record *record = Record::from(object)) {
                keys.append(record->recordIDText());
                doomed.append(record);
            }
    } else if (type == TypeFiles) {
        for (ManagedObject *file : objectsOf(request.value(EventKeys::assets))) {
            // Only FileData objects are deleted here; other entities in the selection are skipped.
            if (file->entityName() != kFileDataEntity)
                continue;
            // A file that no record holds has no folder to name; it goes from the store only.
            if (const Record *record = recordOfFile(file))
                keys.append(record->recordIDText() + QLatin1Char('/') + file->valueForKey(kFileName).toString());
            doomed.append(file);
        }
    }
    // When nothing was found, there is no cache entry and no save, and false is returned.
    if (doomed.isEmpty())
        return false;
    // Only these types add an entry, even one with no keys, such as for files that no record
    // holds. Smart folders and web groups add none.
    if (type == TypeAsset || type == TypeCategory || type == TypeFiles)
        addToUndoCache(keys);
    for (ManagedObject *object : doomed)
        m_context->deleteObject(object);
    // Saved at once. A failed save is reported inside commitChanges, yet true is still returned
    // because the objects were deleted from the context.
    commitChanges();
    return true;
}

Record *DestructionController::recordOfFile(ManagedObject *fileData) const
{
    // The selected records are searched first. Otherwise every record is fetched and its fileData
    // set scanned, one pass over all records.
    for (Record *record : m_selectedRecords)
        if (!record->isDeleted() && record->mutableSetValueForKey(kFileData).contains(fileData))
            return record;
    for (ManagedObject *object : m_context->executeFetchRequest({ Record::Entity, Predicate(), {}, 0 }))
        if (object->mutableSetValueForKey(kFileData).contains(fileData))
            return Record::from(object);
    return nullptr;
}

void DestructionController::addToUndoCache(const QStringList &keys)
{
    // Ids only grow and are never reused, so an entry can still be found after other entries have
    // moved.
    const int id = m_nextEntry++;
    m_undoCache.append({ id, keys });
    // The lists follow the undo step of the deletion itself, so that no other
    // change undone or redone can move them.
    if (UndoManager *undo = m_context->undoManager())
        undo->registerUndo(this, [this, id] { moveEntry(id, m_undoCache, m_redoCache, true); });
}

void DestructionController::moveEntry(int id, QList<Entry> &from, QList<Entry> &to, bool undoing)
{
    // Moves the entry with that id, if it is still there, and then registers the opposite move.
    // For example, undo moves entry 3 to m_redoCache and registers a redo that moves it back; that
    // redo in turn registers an undo.
    for (qsizetype i = 0; i < from.size(); ++i)
        if (from.at(i).id == id) {
            to.append(from.takeAt(i));
            break;
        }
    // Tells the coming DidUndo or DidRedo notice that a deletion was undone or redone; handleUndo
    // consumes it.
    m_pendingMethod = undoing ? QStringLiteral("undo") : QStringLiteral("redo");
    if (UndoManager *undo = m_context->undoManager())
        undo->registerUndo(this, [this, id, undoing] {
            if (undoing)
                moveEntry(id, m_redoCache, m_undoCache, false);
            else
                moveEntry(id, m_undoCache, m_redoCache, true);
        });
}

void DestructionController::handleUndo()
{
    if (m_pendingMethod.isEmpty())
        return; // the undone change was no deletion
    // Cleared before posting, so a later undo of some other change finds it empty and does
    // nothing.
    const QString method = std::exchange(m_pendingMethod, QString());
    countObjects();
    EventBus::instance().post(Events::TBXDestructionControllerReqRefresh, this,
                              { { EventKeys::methodCalled, method } });
}

void DestructionController::handleRedo()
{
    // Redo shares the same handling, since m_pendingMethod already says which of the two happened.
    handleUndo();
}

void DestructionController::countObjects()
{
    if (!m_context)
        return;
    // No predicate is used, so these count all records and all FileData objects in the store.
    m_recordCount = m_context->countForFetchRequest({ Record::Entity, Predicate(), {}, 0 });
    m_filesCount = m_context->countForFetchRequest({ kFileDataEntity, Predicate(), {}, 0 });
}

bool DestructionController::commitChanges()
{
    // Pending edits are committed and processed before the save, so the deletions are part of it.
    m_context->commitEditing();
    m_context->processPendingChanges();
    QString error;
    if (m_context->save(&error))
        return true;
    Log::always(QStringLiteral("DestructionController-commitChanges: %1").arg(error));
    warn(QStringLiteral("Database Save Error"),
         QStringLiteral("An error saving the database has been detected. Your last change was not saved because "
                        "it may be invalid. It is recommended you quit and restart Stashly. Error: %1")
             .arg(error));
    // After the warning, the context keeps its unsaved changes.
    return false;
}

void DestructionController::handleEmptyTrash()
{
    if (!m_context)
        return;
    // Every entry's keys are logged, even when the cache is empty.
    QStringList logged;
    for (const Entry &e : m_undoCache)
        logged.append(QLatin1Char('(') + e.keys.join(QStringLiteral(", ")) + QLatin1Char(')'));
    Log::always(QStringLiteral("Stashly 2: emptying trash: (%1)").arg(logged.join(QStringLiteral(", "))));
    if (m_undoCache.isEmpty())
        return;
    // Files go only once the store file no longer holds their objects: after
    // a failed save the objects are still there on the next start.
    QString error;
    // Saved only when there are changes. On failure, nothing is removed and both caches are kept.
    if (m_context->hasChanges() && !m_context->save(&error)) {
        Log::always(QStringLiteral("DestructionController-handleEmptyTrash: the library could not be saved, so "
                                   "the files of deleted objects stay: %1")
                        .arg(error));
        return;
    }
    // What is still there, read once: a trash of many records stays one pass.
    QSet<QString> liveRecords;
    // Keys are checked against what still exists, so a record whose ID is still live, say "42",
    // keeps its folders.
    for (ManagedObject *object : m_context->executeFetchRequest({ Record::Entity, Predicate(), {}, 0 }))
        if (const Record *record = Record::from(object))
            liveRecords.insert(record->recordIDText());
    QSet<QString> liveNames;
    for (ManagedObject *file : m_context->executeFetchRequest({ kFileDataEntity, Predicate(), {}, 0 }))
        liveNames.insert(file->valueForKey(kFileName).toString());

    const QString package = packagePath();
    bool removedAny = false;
    const auto remove = [&](const QStringList &pieces) {
        QString why;
        if (!PackageTrash::remove(package, pieces, &why))
            Log::always(QStringLiteral("DestructionController-handleEmptyTrash: %1").arg(why));
        // removedAny is set even when a removal fails, so any attempt also clears the undo
        // actions.
        removedAny = true;
    };
    for (const Entry &e : std::as_const(m_undoCache))
        for (const QString &key : e.keys) {
            const QStringList pieces = key.split(QLatin1Char('/'));
            // One piece means a whole record, whose Files/<id> and Thumbnails/<id> are removed.
            // Two pieces mean one file, Files/<id>/<name>, removed only when no FileData anywhere
            // still has that name.
            if (pieces.size() == 1 && !liveRecords.contains(key)) {
                remove({ QStringLiteral("Files"), key });
                remove({ QStringLiteral("Thumbnails"), key });
            } else if (pieces.size() == 2 && !liveNames.contains(pieces.at(1))) {
                remove({ QStringLiteral("Files"), pieces.at(0), pieces.at(1) });
            }
        }
    // Both caches are emptied after the pass, so a second call removes nothing.
    m_undoCache.clear();
    m_redoCache.clear();
    // Should the quit not go ahead, no undo may bring back what lost its files.
    if (removedAny && m_context->undoManager())
        m_context->undoManager()->removeAllActions();
}
