/*
 * Exercises the deletion controller against a fixture-backed store and a real package folder on
 * disk. Each test builds records through the fixture, writes their Files and Thumbnails entries,
 * and calls settle. It then tells the controller what is selected by posting list or source-row
 * events on the bus before calling deleteMenuItem. Checks cover store counts, the controller's
 * undo and redo caches, posted refresh events, alerts, and which paths still exist after the
 * quitting event. The last tests call PackageTrash::remove directly and check that it refuses
 * pieces that would leave the package or pass through a link.
 */
#include "OrganisingTestSupport.h"

#include "base/Events.h"
#include "core/PackageTrash.h"
#include "records/DestructionController.h"
#include "records/RecordSelection.h"
#include "store/UndoManager.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

// Deleting records, attachments, categories, smart folders and web groups;
// undo and redo of a deletion; what leaves the package at quit.
class TestDestruction : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for every test in init. The controller is made from this fixture's context, so
    // cleanup drops trash before f.
    std::unique_ptr<OrganisingFixture> f;
    std::unique_ptr<DestructionController> trash;

    // Root of the temporary package folder; path() resolves package-relative names such as
    // "Files/<id>" against it.
    QString package() const { return f->dir.path(); }
    QString path(const QString &relative) const { return QDir(package()).filePath(relative); }
    UndoManager &undo() const { return *f->context->undoManager(); }

    // Creates any missing parent folders, then a one-byte file. A failed open ends only this
    // helper, through QVERIFY's return; the calling test keeps running but is marked failed.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // A record with its folder, one attachment per name and a thumbnail, all on disk.
    Record *record(double id, const QStringList &attachments = {}, const QString &category = QString())
    {
        // The ID is passed as a double, and the folder names below use recordIDText rather than
        // the number, so fractional IDs get whatever text the record gives them.
        Record *r = f->record({ { QStringLiteral("recordID"), id },
                                { QStringLiteral("item"), QString::number(id) },
                                { QStringLiteral("category"), category } });
        const QString idText = r->recordIDText();
        QDir().mkpath(path(QStringLiteral("Files/") + idText));
        touch(path(QStringLiteral("Thumbnails/") + idText));
        // Every name gets a FileData row linked through the record's fileData set, whether or not
        // a file is also written for it.
        for (const QString &name : attachments) {
            ManagedObject *file = f->insert(QStringLiteral("FileData"), { { QStringLiteral("fileName"), name } });
            r->mutableSetValueForKey(QStringLiteral("fileData")).addObject(file);
            // Names with a slash, or equal to "..", exist only in the store; nothing is written
            // for them. hostileNamesStayInside relies on this.
            if (!name.contains(QLatin1Char('/')) && name != QLatin1String(".."))
                touch(path(QStringLiteral("Files/%1/%2").arg(idText, name)));
        }
        return r;
    }

    // Linear search of the record's fileData set by fileName. Returns nullptr when no attachment
    // has that name, and one unspecified match when several do.
    static ManagedObject *attachment(Record *r, const QString &name)
    {
        for (ManagedObject *file : r->mutableSetValueForKey(QStringLiteral("fileData")).allObjects())
            if (file->valueForKey(QStringLiteral("fileName")).toString() == name)
                return file;
        return nullptr;
    }

    // Saved, with the making of the fixture no undo step of its own.
    void settle()
    {
        // Saves the fixture's work and lets queued event handlers run. It then clears the undo
        // stack, so a test's first undo reaches the deletion and not the setup.
        QVERIFY(f->context->save());
        QCoreApplication::processEvents();
        undo().removeAllActions();
    }

    // The controller learns the record selection only from this bus event; an empty list clears
    // it.
    void selectRecords(const QList<ManagedObject *> &records)
    {
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, RecordSelection::assets(records) } });
    }

    // canDelete travels with the row. The All Records cases pass false, while the last-of-a-kind
    // cases pass true and still expect a refusal.
    void selectRow(const QString &name, const QString &type, bool canDelete = true)
    {
        EventBus::instance().post(
            Events::TBXSelectedSourceNameChanged, nullptr,
            { { EventKeys::rowName, name }, { EventKeys::rowType, type }, { EventKeys::canDelete, canDelete } });
    }

    int count(const QString &entity) const { return int(f->all(entity).size()); }

    // Files of deleted records are expected to leave the disk only in response to this event,
    // never at deletion time.
    void quit() { EventBus::instance().post(Events::TBXApplicationIsQuitting); }

private slots:
    void init()
    {
        f = std::make_unique<OrganisingFixture>();
        trash = std::make_unique<DestructionController>(f->context.get());
    }

    void cleanup()
    {
        // Drops this object's observers so a handler from a finished test, such as the one
        // capturing a local list by reference in deleteUndoRedoQuit, cannot run later.
        EventBus::instance().remove(this);
        trash.reset();
        f.reset();
    }

    // What is deleted, the undo and redo steps taken, then quit: which files remain.
    void deleteUndoRedoQuit_data()
    {
        // "removed" says whether the deleted paths are gone after quit. Rows with an even number
        // of steps end with the deletion in effect.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("removed");
        const QStringList none;
        const QStringList u { QStringLiteral("undo") };
        const QStringList ur { QStringLiteral("undo"), QStringLiteral("redo") };
        const QStringList uru { QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("undo") };
        for (const QString &what : { QStringLiteral("records"), QStringLiteral("attachment") }) {
            QTest::addRow("%s deleted", qPrintable(what)) << what << none << true;
            QTest::addRow("%s deleted, undone", qPrintable(what)) << what << u << false;
            QTest::addRow("%s deleted, undone, redone", qPrintable(what)) << what << ur << true;
            QTest::addRow("%s deleted, undone, redone, undone", qPrintable(what)) << what << uru << false;
        }
        // Another record's attachment of that name keeps the file.
        QTest::addRow("shared name") << QStringLiteral("shared") << none << false;
    }

    void deleteUndoRedoQuit()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, steps);
        QFETCH(bool, removed);
        // a has two attachments, and b shares one of their names; c has none. kept is never
        // selected, and its files must survive every row.
        Record *a = record(800000001.5, { QStringLiteral("manual.pdf"), QStringLiteral("receipt.jpg") });
        Record *b = record(800000002, { QStringLiteral("manual.pdf") });
        Record *c = record(800000003);
        Record *kept = record(800000004, { QStringLiteral("other.pdf") });
        settle();
        QStringList gone;
        if (what == QLatin1String("records")) {
            // Record deletion expects each record's whole folder and its thumbnail to go.
            selectRecords({ a, b, c });
            for (const Record *r : { a, b, c })
                gone << QStringLiteral("Files/") + r->recordIDText()
                     << QStringLiteral("Thumbnails/") + r->recordIDText();
        } else {
            // The file table's delete button: the selected rows of the first selected record.
            selectRecords({ a });
            // The file table sends its selected rows before the delete. Only the chosen attachment
            // of a is offered.
            trash->getSelectedFiles({ attachment(
                a, what == QLatin1String("shared") ? QStringLiteral("manual.pdf") : QStringLiteral("receipt.jpg")) });
            gone << QStringLiteral("Files/%1/%2")
                        .arg(a->recordIDText(),
                             what == QLatin1String("shared") ? QStringLiteral("manual.pdf")
                                                             : QStringLiteral("receipt.jpg"));
        }
        // Observing starts after the selection and settle, so posted holds exactly the deletion's
        // refresh plus one per undo or redo step.
        QList<QVariantMap> posted;
        EventBus::instance().observe(this, Events::TBXDestructionControllerReqRefresh,
                                     [&](const Event &e) { posted.append(e.userInfo); });
        // Counts taken before deleting, compared below after each sequence of steps.
        const int records = count(Record::Entity);
        const int files = count(QStringLiteral("FileData"));
        trash->deleteMenuItem(what == QLatin1String("records") ? DestructionController::Sender::Menu
                                                               : DestructionController::Sender::FileTable);
        // One undo entry holding one item per deleted object: 3 for the records rows, 1 for the
        // attachment rows.
        QCOMPARE(trash->undoCache().size(), 1);
        QCOMPARE(trash->undoCache().first().size(), what == QLatin1String("records") ? 3 : 1);
        // The deletion is saved at once, leaving no pending changes in the context.
        QVERIFY(!f->context->hasChanges());
        QVERIFY(count(Record::Entity) < records || count(QStringLiteral("FileData")) < files);
        // Nothing leaves the disk before quit.
        for (const QString &p : gone)
            QVERIFY2(QFileInfo::exists(path(p)), qPrintable(p));
        // Each step goes through the shared undo manager, not the controller. The controller is
        // expected to follow along through its caches and posts.
        for (const QString &step : steps) {
            if (step == QLatin1String("undo"))
                undo().undo();
            else
                undo().redo();
        }
        // Worked example: no steps or undo-redo gives 0 or 2, so deleted; undo or undo-redo-undo
        // gives 1 or 3, so restored.
        const bool deleted = steps.size() % 2 == 0;
        QCOMPARE(count(Record::Entity), deleted && what == QLatin1String("records") ? records - 3 : records);
        // Back complete: the attachments in their records' lists too.
        QCOMPARE(count(QStringLiteral("FileData")),
                 deleted ? files - (what == QLatin1String("records") ? 3 : 1) : files);
        // a starts with 2 attachments. Deleting records leaves 0 in its set, deleting receipt.jpg
        // leaves 1, and any undo must put the full 2 back.
        QCOMPARE(a->mutableSetValueForKey(QStringLiteral("fileData")).count(),
                 !deleted                               ? 2
                     : what == QLatin1String("records") ? 0
                                                        : 1);
        // The single cached deletion sits in the undo cache when in effect and in the redo cache
        // when undone; never in both.
        QCOMPARE(trash->undoCache().size(), deleted ? 1 : 0);
        QCOMPARE(trash->redoCache().size(), deleted ? 0 : 1);
        QCOMPARE(posted.size(), 1 + steps.size());
        // The first post names the kind deleted; each later post names the undo or redo step that
        // caused it, in order.
        QCOMPARE(posted.first().value(EventKeys::itemType).toString(),
                 what == QLatin1String("records") ? QStringLiteral("Asset") : QStringLiteral("Files"));
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(posted.at(i + 1).value(EventKeys::methodCalled).toString(), steps.at(i));

        quit();
        // Exists must be the opposite of removed. For example, "shared name" expects a's
        // manual.pdf to remain.
        for (const QString &p : gone)
            QVERIFY2(QFileInfo::exists(path(p)) != removed, qPrintable(p));
        // Should the quit not go ahead, no undo brings back what lost its files.
        if (removed)
            QVERIFY(!undo().canUndo() && !undo().canRedo());
        // Never anything of the records that stay.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Files/%1/other.pdf").arg(kept->recordIDText()))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Thumbnails/") + kept->recordIDText())));
        // b's manual.pdf may go only when the records, b among them, were deleted and removed.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Files/%1/manual.pdf").arg(b->recordIDText())))
                || (what == QLatin1String("records") && removed));
    }

    void undoOfAnotherChangeLeavesTheListsAlone()
    {
        // One record deleted, then a separate record created as a later change.
        Record *a = record(800000010);
        settle();
        selectRecords({ a });
        trash->deleteMenuItem();
        QCoreApplication::processEvents();
        // A later change of its own step, then undone: the deletion stays deleted.
        f->record({ { QStringLiteral("recordID"), 800000011.0 } });
        QCoreApplication::processEvents();
        // This undo must take back the later record only. The caches stay as they were, and quit
        // still removes the deleted record's folder.
        undo().undo();
        QCOMPARE(trash->undoCache().size(), 1);
        QVERIFY(trash->redoCache().isEmpty());
        quit();
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Files/") + a->recordIDText())));
    }

    // A deletion the store could not save keeps its files at quit: the
    // records are still in the store file.
    void failedSaveKeepsTheFiles()
    {
        // Breaks the store under the controller: a second connection drops the record table in the
        // package's sqldata file.
        Record *a = record(800000080);
        settle();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
            db.setDatabaseName(path(QStringLiteral("sqldata")));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("DROP TABLE e_Record")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
        selectRecords({ a });
        trash->deleteMenuItem();
        // The record is marked deleted in the context even though the save failed, and one alert
        // reports the failure.
        QVERIFY(a->isDeleted());
        QCOMPARE(f->alerts.alerts().size(), 1);
        QCOMPARE(f->alerts.alerts().first().title, QStringLiteral("Database Save Error"));
        QVERIFY(f->alerts.alerts().first().message.startsWith(
            QStringLiteral("An error saving the database has been detected. Your last change was not saved because "
                           "it may be invalid. It is recommended you quit and restart Stashly. Error: ")));
        // Both paths must survive quit because the save did not go through.
        quit();
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Files/") + a->recordIDText())));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Thumbnails/") + a->recordIDText())));
    }

    void categoryWithRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        // DefaultReturn picks "No" and AlternateReturn picks "Yes, Delete All", matching the
        // button order checked below.
        QTest::newRow("No") << QStringLiteral("Tools") << TBXRunAlertPanel::DefaultReturn << false;
        QTest::newRow("Yes, Delete All") << QStringLiteral("Tools") << TBXRunAlertPanel::AlternateReturn << true;
        // Pattern characters in the name: exactly its own records, no others.
        QTest::newRow("pattern characters")
            << QStringLiteral("Tools (old)") << TBXRunAlertPanel::AlternateReturn << true;
    }

    void categoryWithRecords()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        // Each row also creates the other of the two names with one record. Deleting either
        // category must leave the other and its record.
        const QString other = name == QLatin1String("Tools") ? QStringLiteral("Tools (old)") : QStringLiteral("Tools");
        f->category(name);
        f->category(other);
        QList<Record *> named;
        // Four records in the selected category; the alert must count exactly these.
        for (int i = 0; i < 4; ++i)
            named << record(800000020 + i, {}, name);
        Record *kept = record(800000030, {}, other);
        settle();
        selectRow(name, QStringLiteral("Category"));
        // Queued before the delete so the alert shown by deleteMenuItem returns this answer.
        f->alerts.queueAnswer(answer);
        trash->deleteMenuItem();
        QCOMPARE(f->alerts.alerts().size(), 1);
        const Alert &asked = f->alerts.alerts().first();
        QCOMPARE(asked.title, QStringLiteral("Deleting Category"));
        QCOMPARE(asked.message, QStringLiteral("You are about to delete the Category '%1' and 4 Records.").arg(name));
        QCOMPARE(asked.buttons, QStringList({ QStringLiteral("No"), QStringLiteral("Yes, Delete All") }));
        // Answering yes leaves only the other category and its one record; answering no leaves 2
        // categories and 5 records.
        QCOMPARE(count(QStringLiteral("Category")), deleted ? 1 : 2);
        QCOMPARE(count(Record::Entity), deleted ? 1 : 5);
        QVERIFY(!kept->isDeleted());
        if (!deleted) {
            // Declining must leave no undo step at all.
            QVERIFY(!undo().canUndo());
            return;
        }
        // One undo step brings the category and all four records back.
        QCOMPARE(undo().undoLevels(), 1);
        undo().undo();
        QCOMPARE(count(QStringLiteral("Category")), 2);
        QCOMPARE(count(Record::Entity), 5);
        // After the undo, quit must not remove any folder of the restored records.
        quit();
        for (const Record *r : named)
            QVERIFY(QFileInfo::exists(path(QStringLiteral("Files/") + r->recordIDText())));
    }

    void categoryWithoutRecordsGoesWithoutAQuestion()
    {
        f->category(QStringLiteral("Tools"));
        f->category(QStringLiteral("Empty"));
        record(800000040, {}, QStringLiteral("Tools"));
        settle();
        selectRow(QStringLiteral("Empty"), QStringLiteral("Category"));
        trash->deleteMenuItem();
        // A category with no records is removed without any alert, and the one record elsewhere
        // stays.
        QVERIFY(f->alerts.alerts().isEmpty());
        QCOMPARE(count(QStringLiteral("Category")), 1);
        QCOMPARE(count(Record::Entity), 1);
    }

    // The last of a kind, or All Records: nothing goes.
    void cannotDelete_data()
    {
        QTest::addColumn<QString>("rowType");
        QTest::addColumn<bool>("canDelete");
        QTest::addColumn<QString>("message");
        QTest::newRow("only smart folder")
            << QStringLiteral("Smart") << true << QStringLiteral("You must have at least one Smart Folder");
        QTest::newRow("only category") << QStringLiteral("Category") << true
                                       << QStringLiteral("You must have at least one Category");
        QTest::newRow("only web group") << QStringLiteral("WebGroup") << true
                                        << QStringLiteral("You must have at least one Web Group");
        QTest::newRow("All Records") << QStringLiteral("All") << false << QString();
    }

    void cannotDelete()
    {
        QFETCH(QString, rowType);
        QFETCH(bool, canDelete);
        QFETCH(QString, message);
        // Exactly one of each kind, all named "Only", plus one record in that category.
        f->category(QStringLiteral("Only"), {});
        f->insert(QStringLiteral("SmartFolder"), { { QStringLiteral("smartFolderName"), QStringLiteral("Only") } });
        f->insert(QStringLiteral("Group"), { { QStringLiteral("groupName"), QStringLiteral("Only") } });
        Record *r = record(800000050, {}, QStringLiteral("Only"));
        settle();
        selectRow(rowType == QLatin1String("All") ? QStringLiteral("ALL RECORDS") : QStringLiteral("Only"), rowType,
                  canDelete);
        // The controller must report every row here as not deletable before any attempt.
        QVERIFY(!trash->canDelete());
        f->alerts.queueAnswer(TBXRunAlertPanel::AlternateReturn); // "Yes, Delete All", should it ask
        trash->deleteMenuItem();
        // Whichever row is selected, every kind keeps its one entry, the record stays and no undo
        // step exists.
        QCOMPARE(count(QStringLiteral("Category")), 1);
        QCOMPARE(count(QStringLiteral("SmartFolder")), 1);
        QCOMPARE(count(QStringLiteral("Group")), 1);
        QVERIFY(!r->isDeleted());
        QVERIFY(!undo().canUndo());
        // All Records is refused silently; the other rows show one "Can't Delete" alert.
        if (message.isEmpty()) {
            QVERIFY(f->alerts.alerts().isEmpty());
            return;
        }
        QCOMPARE(f->alerts.alerts().size(), 1);
        QCOMPARE(f->alerts.alerts().first().title, QStringLiteral("Can't Delete"));
        QCOMPARE(f->alerts.alerts().first().message, message);
    }

    void smartFolderAndWebGroup_data()
    {
        QTest::addColumn<QString>("rowType");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("key");
        QTest::newRow("smart folder") << QStringLiteral("Smart") << QStringLiteral("SmartFolder")
                                      << QStringLiteral("smartFolderName");
        QTest::newRow("web group") << QStringLiteral("WebGroup") << QStringLiteral("Group")
                                   << QStringLiteral("groupName");
    }

    void smartFolderAndWebGroup()
    {
        QFETCH(QString, rowType);
        QFETCH(QString, entity);
        QFETCH(QString, key);
        // "Shops+" has "Shops" as a prefix, so the deletion must match the name exactly and leave
        // "Shops".
        f->insert(entity, { { key, QStringLiteral("Shops") } });
        f->insert(entity, { { key, QStringLiteral("Shops+") } });
        settle();
        selectRow(QStringLiteral("Shops+"), rowType);
        QVERIFY(trash->canDelete());
        trash->deleteMenuItem();
        const QList<ManagedObject *> left = f->all(entity);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first()->valueForKey(key).toString(), QStringLiteral("Shops"));
        // These kinds carry no files, so the controller's cache stays empty; the undo manager
        // alone restores them.
        QVERIFY(trash->undoCache().isEmpty());
        undo().undo();
        QCOMPARE(count(entity), 2);
    }

    void withAllRecordsAndNoRecordNothingIsDeleted()
    {
        // Two attempts: the All Records row with no record selected, then an empty record
        // selection. Neither may delete.
        record(800000060);
        settle();
        selectRow(QStringLiteral("ALL RECORDS"), QStringLiteral("All"), false);
        trash->deleteMenuItem();
        selectRecords({});
        trash->deleteMenuItem();
        QCOMPARE(count(Record::Entity), 1);
        QVERIFY(!undo().canUndo());
    }

    // Names from a damaged or hostile store never lead a removal outside the package.
    void hostileNamesStayInside()
    {
        // A file outside the package, and one of the same name at Files/precious.txt, which
        // "Files/<id>/../precious.txt" would reach.
        QTemporaryDir outside;
        touch(QDir(outside.path()).filePath(QStringLiteral("precious.txt")));
        touch(path(QStringLiteral("Files/precious.txt")));
        // The odd names are store rows only. Their deletion at quit must not remove Files itself
        // or Files/precious.txt.
        Record *a = record(800000070, { QStringLiteral(".."), QStringLiteral("../precious.txt") });
        // A record folder that is a link to a folder elsewhere.
        Record *linked = record(800000071, { QStringLiteral("precious.txt") });
        // The real folder is swapped for a link to the outside folder, so the attachment path
        // would resolve to the outside file.
        const QString linkedFolder = path(QStringLiteral("Files/") + linked->recordIDText());
        QVERIFY(QDir(linkedFolder).removeRecursively());
        QVERIFY(QFile::link(outside.path(), linkedFolder));
        settle();
        selectRecords({ a });
        // All of a's attachments are sent together in one file-table deletion.
        trash->getSelectedFiles(a->mutableSetValueForKey(QStringLiteral("fileData")).allObjects());
        trash->deleteMenuItem(DestructionController::Sender::FileTable);
        selectRecords({ linked });
        trash->getSelectedFiles({ attachment(linked, QStringLiteral("precious.txt")) });
        trash->deleteMenuItem(DestructionController::Sender::FileTable);
        quit();
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Files/precious.txt"))));
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("precious.txt"))));

        // The linked record itself: its link goes, what it points to stays.
        selectRecords({ linked });
        trash->deleteMenuItem();
        quit();
        // Quit again with the linked record deleted: the link must be gone and the outside file
        // still there.
        QVERIFY(!QFileInfo(linkedFolder).isSymLink());
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("precious.txt"))));
    }

    void packageTrashRefuses_data()
    {
        QTest::addColumn<QStringList>("pieces");
        // Refused pieces: a "..", a piece holding a separator, an empty piece, and a first piece
        // that is a link to elsewhere.
        QTest::newRow("dot dot") << QStringList { QStringLiteral("Files"), QStringLiteral("..") };
        QTest::newRow("separator") << QStringList { QStringLiteral("Files"), QStringLiteral("../x") };
        QTest::newRow("empty") << QStringList { QStringLiteral("Files"), QString() };
        QTest::newRow("linked folder on the way") << QStringList { QStringLiteral("Linked"), QStringLiteral("x") };
    }

    void packageTrashRefuses()
    {
        QFETCH(QStringList, pieces);
        QTemporaryDir outside;
        touch(QDir(outside.path()).filePath(QStringLiteral("x")));
        QVERIFY(QFile::link(outside.path(), path(QStringLiteral("Linked"))));
        QDir().mkpath(path(QStringLiteral("Files")));
        QString why;
        // Refusal returns false and fills why. The outside file and the Files folder must both
        // still exist.
        QVERIFY(!PackageTrash::remove(package(), pieces, &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("x"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Files"))));
    }

    // A folder holding a link to a folder elsewhere loses the link only.
    void packageTrashDoesNotFollowLinksInside()
    {
        QTemporaryDir outside;
        touch(QDir(outside.path()).filePath(QStringLiteral("x")));
        touch(path(QStringLiteral("Files/1/a.txt")));
        QVERIFY(QFile::link(outside.path(), path(QStringLiteral("Files/1/elsewhere"))));
        // Removing Files/1 succeeds and takes the link inside it, while the file the link pointed
        // at stays.
        QVERIFY(PackageTrash::remove(package(), { QStringLiteral("Files"), QStringLiteral("1") }));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Files/1"))));
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("x"))));
    }
};

// A core application without GUI. The moc include is needed because the Q_OBJECT class lives in
// this source file.
QTEST_GUILESS_MAIN(TestDestruction)
#include "tst_destruction.moc"
