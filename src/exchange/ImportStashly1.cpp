/*
 * Drives the import from a first-generation Stashly folder. Stashly1ImportFiles::run() copies the
 * files and reads the old store, either inline in importFolder() or on a QThread started by
 * startImportOfStashlyDBFile(). In the threaded case, progress and the result are handed back
 * through MainQueue::async. completeImportOfStashlyDBFile() then runs on the calling thread: it
 * converts the store, deletes imported reference entries whose names already existed, fills the
 * name lists from the records, sets thumbnails and file types, and saves once. m_cancel is shared
 * with the worker, and m_worker is non-null while a threaded import runs.
 */
#include "exchange/ImportStashly1.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "core/Record.h"
#include "exchange/Stashly1DBLocator.h"
#include "exchange/Stashly1ImportMigration.h"
#include "navigation/TBXFileTypeDeterminator.h"
#include "store/ManagedObjectContext.h"
#include "store/UndoManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <tuple>

namespace {

// The reference lists whose imported entries give way to existing ones of the same name.
const QList<std::pair<QString, QString>> kReferenceLists {
    { QStringLiteral("Category"), QStringLiteral("categoryName") },
    { QStringLiteral("PaymentMethod"), QStringLiteral("methodName") },
    { QStringLiteral("Location"), QStringLiteral("locationName") },
};

// The name lists filled from the records' texts: entity, its name key, the record's key.
const QList<std::tuple<QString, QString, QString>> kNameLists {
    { QStringLiteral("Vendor"), QStringLiteral("vendorName"), QStringLiteral("vendorName") },
    { QStringLiteral("Item"), QStringLiteral("itemName"), QStringLiteral("item") },
    { QStringLiteral("Manufacturer"), QStringLiteral("manufacturerName"), QStringLiteral("manufacturer") },
};

// Collects the value of key from every object of the entity; objects without a valid value add
// nothing.
QSet<QString> namesOf(const ManagedObjectContext &context, const QString &entity, const QString &key)
{
    QSet<QString> names;
    for (const ManagedObject *object : context.executeFetchRequest(FetchRequest { entity, {}, {}, 0 }))
        if (const QVariant name = object->valueForKey(key); name.isValid())
            names.insert(name.toString());
    return names;
}

} // namespace

ImportStashly1::ImportStashly1(ManagedObjectContext *context, const QString &package, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_package(package)
{
}

ImportStashly1::~ImportStashly1()
{
    // Cancels the worker and waits for it, so the pointer to m_cancel it holds stays valid until
    // it ends. A result it posted before ending later finds self null and removes the files it
    // wrote.
    if (m_worker) {
        m_cancel = true;
        m_worker->wait();
        delete m_worker;
    }
}

ImportStashly1::Outcome ImportStashly1::importFolder(const QString &folder)
{
    // Cleared on every run, since an earlier cancel leaves it set.
    m_cancel = false;
    const auto progress
        = [this](qint64 value, qint64 maximum, const QString &label) { emit progressChanged(value, maximum, label); };
    Log::always(QStringLiteral("Stashly2: Import: Starting file copy..."));
    Outcome outcome = completeImportOfStashlyDBFile(
        folder,
        Stashly1ImportFiles::run(folder, m_package, Stashly1ImportMigration::recordIDsOf(*m_context), progress,
                                 &m_cancel));
    emit finished(outcome);
    return outcome;
}

bool ImportStashly1::startImportOfStashlyDBFile(const QString &folder)
{
    if (m_worker)
        return false;
    m_cancel = false;
    // The known record IDs are read here, before the worker starts. The worker gets a copy and is
    // given no access to m_context.
    const QSet<QString> known = Stashly1ImportMigration::recordIDsOf(*m_context);
    const QString package = m_package;
    // The QPointer lets the callbacks posted to the main thread see whether this object still
    // exists.
    QPointer<ImportStashly1> self(this);
    emit progressChanged(0, 0, QStringLiteral("Copying..."));
    Log::always(QStringLiteral("Stashly2: Import: Starting file copy..."));
    m_worker = QThread::create([self, folder, package, known, cancel = &m_cancel] {
        const auto progress = [self](qint64 value, qint64 maximum, const QString &label) {
            // Progress is re-posted so that progressChanged is emitted on the main thread.
            MainQueue::async([self, value, maximum, label] {
                if (self)
                    emit self->progressChanged(value, maximum, label);
            });
        };
        auto files = std::make_shared<Stashly1ImportFiles::Result>(
            Stashly1ImportFiles::run(folder, package, known, progress, cancel));
        MainQueue::async([self, folder, files] {
            if (!self) {
                Stashly1ImportFiles::removeWritten(files->written);
                return;
            }
            // This callback is the worker's last step, so the wait ends once the thread function
            // returns. m_worker is cleared before completion, so isRunning() is already false when
            // finished is emitted.
            self->m_worker->wait();
            delete self->m_worker;
            self->m_worker = nullptr;
            emit self->finished(self->completeImportOfStashlyDBFile(folder, std::move(*files)));
        });
    });
    m_worker->start();
    return true;
}

ImportStashly1::Outcome ImportStashly1::completeImportOfStashlyDBFile(const QString &folder,
                                                                      Stashly1ImportFiles::Result files)
{
    Log::always(QStringLiteral("Stashly 2: Import: Copy complete, finishing import..."));
    Outcome outcome;
    outcome.cancelled = files.cancelled;
    outcome.foldersCopied = files.foldersCopied;
    outcome.foldersPresent = files.foldersPresent;
    outcome.inboxFilesCopied = files.inboxFilesCopied;
    // Problems from reading the store come before problems from copying the files.
    outcome.problems = files.store.problems + files.problems;
    const auto finish = [this, &outcome] {
        Log::always(outcome.succeeded ? QStringLiteral("Stashly2: Import of Stashly 1 data SUCCEEDED")
                                      : QStringLiteral("Stashly2: Import of Stashly 1 data FAILED"));
        EventBus::instance().post(Events::TBXStashly1ImportReqRefresh, this);
        return outcome;
    };
    // A cancelled or failed copy stops here. succeeded stays false and nothing is converted, but
    // the refresh event is still posted.
    if (files.cancelled || !files.failure.isEmpty()) {
        outcome.failure = files.failure;
        return finish();
    }

    // The names the library had before: imported entries of these give way.
    QList<QSet<QString>> before;
    // These names are taken before conversion, so only names the library already held count as
    // duplicates.
    for (const auto &[entity, key] : kReferenceLists)
        before << namesOf(*m_context, entity, key);

    // An import is not undone step by step: it is saved whole or taken back whole.
    UndoManager *undo = m_context->undoManager();
    // Registration stays off through the rollback below and is turned back on after both the
    // success and the failure path.
    if (undo)
        undo->disableUndoRegistration();
    Stashly1ImportMigration::Report report = Stashly1ImportMigration::convert(
        files.store.objects, *m_context, Settings::value(Settings::defaultCurrencySymbol).toString());
    outcome.converted = report.converted;
    outcome.problems += report.problems;

    for (ManagedObject *object : std::as_const(report.inserted)) {
        for (qsizetype i = 0; i < kReferenceLists.size(); ++i) {
            const auto &[entity, key] = kReferenceLists.at(i);
            // Only a live inserted object of the listed entity whose name existed before is
            // deleted. The isDeleted() check also keeps an object already deleted from being
            // counted again.
            if (object->isDeleted() || object->entityName() != entity
                || !before.at(i).contains(object->valueForKey(key).toString()))
                continue;
            // The library's own entry stays: it may carry settings of its own.
            m_context->deleteObject(object);
            // The conversion count is lowered so that converted reports only what stays.
            --outcome.converted[entity];
            ++outcome.duplicatesRemoved;
        }
    }

    // added starts with every inserted object, deleted duplicates included, and grows with each
    // new list entry, so a failed save can take all of them back.
    QList<ManagedObject *> added = report.inserted;
    QList<QSet<QString>> listed;
    for (const auto &[entity, key, recordKey] : kNameLists)
        listed << namesOf(*m_context, entity, key);
    const QDir repository(QDir(folder).filePath(Stashly1DBLocator::repositoryName));
    for (Record *record : std::as_const(report.records)) {
        for (qsizetype i = 0; i < kNameLists.size(); ++i) {
            const auto &[entity, key, recordKey] = kNameLists.at(i);
            const QString name = record->valueForKey(recordKey).toString();
            // listed grows as entries are made, so a vendor named in ten records gets only one
            // entry.
            if (name.isEmpty() || listed.at(i).contains(name))
                continue;
            ManagedObject *entry = m_context->insertNewObject(entity);
            entry->setValue(key, name);
            listed[i].insert(name);
            added << entry;
            ++outcome.listEntriesAdded;
        }
        const QString recordID = record->recordIDText();
        if (files.thumbnails.contains(recordID)) {
            // Notification is delayed around setPhoto() and then set back to whatever it was
            // before.
            const bool held = record->delayNotification();
            record->setDelayNotification(true);
            record->setPhoto(recordID);
            record->setDelayNotification(held);
            ++outcome.thumbnailsMade;
        }
        for (ManagedObject *file : record->relatedObjects(record->entity().relationshipIndex(u"fileData"))) {
            // Only the last path component is kept, e.g. "sub/a.pdf" becomes "a.pdf". The type is
            // then judged from the copy at repository/recordID/name.
            const QString name = QFileInfo(file->valueForKey(QStringLiteral("fileName")).toString()).fileName();
            file->setValue(QStringLiteral("fileName"), name);
            if (!name.isEmpty() && name != QLatin1String(".."))
                file->setValue(QStringLiteral("fileType"),
                               TBXFileTypeDeterminator::determineFileTypeAtPath(
                                   QDir(repository.filePath(recordID)).filePath(name)));
        }
    }

    QString error;
    if (m_context->save(&error)) {
        outcome.succeeded = true;
    } else {
        Log::always(QStringLiteral("Stashly 2: Import Copy error:"));
        Log::always(QStringLiteral("Code: %1 Domain: %2").arg(0).arg(QStringLiteral("store")));
        Log::always(QStringLiteral("Description: %1").arg(error));
        Log::always(QStringLiteral("Reason: %1").arg(error));
        // Nothing half imported stays: neither the new objects nor their files.
        for (ManagedObject *object : std::as_const(added))
            if (!object->isDeleted())
                m_context->deleteObject(object);
        m_context->processPendingChanges();
        Stashly1ImportFiles::removeWritten(files.written);
        outcome.failure = QStringLiteral("The imported data could not be saved: %1").arg(error);
        // On failure the outcome reports nothing converted, since none of the converted objects
        // stay.
        outcome.converted.clear();
    }
    if (undo)
        undo->enableUndoRegistration();
    return finish();
}
