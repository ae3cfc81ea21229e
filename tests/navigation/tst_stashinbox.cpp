/*
 * Exercises the inbox monitor, the drag payload builder and the file controller against a fresh
 * TestLibrary made for each test; the library's package decides where the inbox lives. Files are
 * written either into the inbox or into a separate temporary folder outside it, so tests can tell
 * inbox entries from the user's own files. Listing tests compare the static listFolder with a
 * monitor's updateFolderContents. Poll tests start the monitor and wait on its timer. Filing tests
 * build a payload map of paths and source, hand it to attachFiles, then inspect the record's
 * folder and what is left in the inbox.
 */
#include "NavigationTestSupport.h"

#include "base/Events.h"
#include "navigation/DragPayload.h"
#include "navigation/DraggingDictionaryCreator.h"
#include "navigation/FileController.h"
#include "navigation/StashInboxMonitor.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

using namespace NavigationTestSupport;

// The inbox folder: what it lists, the poll, selection and deletion, names
// taken from outside, the drag payload of each kind of drag, and filing its
// entries into records (links included).
class TestStashInbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    // Folder for files and link targets that must survive filing; it belongs to the test object
    // rather than to one test, so it outlives each init/cleanup pair.
    QTemporaryDir m_outside;

    // Derived from the current library's package, so the path changes with every new TestLibrary
    // made in init.
    QString inbox() const { return StashInboxMonitor::inboxPathOfPackage(m_lib->package); }
    // Creates any missing parent folders first, then stops the whole run with qFatal if the file
    // cannot be opened or is written short. It returns the path so calls can be nested inside
    // comparisons.
    static QString write(const QString &path, const QByteArray &data = "data")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The name may include subfolders, as in "box/deeper/b.pdf"; write creates them.
    QString inInbox(const QString &name, const QByteArray &data = "data")
    {
        return write(QDir(inbox()).filePath(name), data);
    }
    // The record folder is made up front because filing into a record needs it;
    // aFailedCopyKeepsTheEntry builds a record without one to force a failure.
    Record *newRecord()
    {
        auto *record = Record::from(m_lib->record({ { "item", QStringLiteral("Lamp") } }));
        QDir().mkpath(FileController::recordFolder(record));
        return record;
    }
    // Only plain files, sorted, so comparisons do not depend on the order the directory returns
    // them in.
    static QStringList storedNames(Record *record)
    {
        QStringList names = QDir(FileController::recordFolder(record)).entryList(QDir::Files);
        names.sort();
        return names;
    }
    // Marks the paths as coming from the inbox, which is what makes attachFiles move them out
    // rather than copy them.
    static QVariantMap fromInbox(const QStringList &paths)
    {
        return { { EventKeys::filePathArray, paths }, { EventKeys::source, FileController::SourceInbox } };
    }

private slots:
    // Each test gets its own library and an existing inbox; tests that need the inbox missing
    // remove it themselves.
    void init()
    {
        m_lib = std::make_unique<TestLibrary>();
        QDir().mkpath(inbox());
    }
    void cleanup() { m_lib.reset(); }

    // Entries: "name" a file, "name/" a folder, "name@" a link to a folder outside.
    void listingRules_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("empty") << QStringList {} << QStringList {};
        // Sorting ignores case, so "A.pdf" comes before "b.pdf".
        QTest::newRow("by name, case aside")
            << QStringList { "b.pdf", "A.pdf", "c.pdf" } << QStringList { "A.pdf", "b.pdf", "c.pdf" };
        // Digit runs compare by value: scan2 comes before scan10, although plain string order
        // would put scan10 first.
        QTest::newRow("numbers as numbers")
            << QStringList { "scan10.pdf", "scan2.pdf" } << QStringList { "scan2.pdf", "scan10.pdf" };
        QTest::newRow(".DS_Store never") << QStringList { ".DS_Store", "receipt.pdf" } << QStringList { "receipt.pdf" };
        QTest::newRow("other hidden names") << QStringList { ".notes" } << QStringList { ".notes" };
        // Only the folder's own name is listed; nothing inside it appears, hidden or not.
        QTest::newRow("a folder, not its contents")
            << QStringList { "box/", "box/inner.pdf", "box/.DS_Store" } << QStringList { "box" };
        QTest::newRow("a link as itself") << QStringList { "elsewhere@" } << QStringList { "elsewhere" };
    }
    void listingRules()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, listed);
        const QString target = write(m_outside.filePath("target/secret.txt"));
        for (const QString &entry : entries) {
            // chopped takes the bool as 1 or 0, so only a trailing '/' or '@' marker is cut off:
            // "box/" becomes "box", while "b.pdf" stays whole.
            const QString path = QDir(inbox()).filePath(entry.chopped(entry.endsWith('/') || entry.endsWith('@')));
            if (entry.endsWith('/'))
                QDir().mkpath(path);
            else if (entry.endsWith('@'))
                QVERIFY(QFile::link(QFileInfo(target).path(), path));
            else
                write(path);
        }
        // The static lister and a refreshed monitor must give the same answer for every row.
        QCOMPARE(StashInboxMonitor::listFolder(inbox()), listed);
        StashInboxMonitor monitor(m_lib->package);
        monitor.updateFolderContents();
        QCOMPARE(monitor.inboxContents(), listed);
    }

    // First the inbox is absent, then a plain file sits at its path; both cases must list nothing
    // rather than fail.
    void missingOrUnreadableFolderListsNothing()
    {
        QVERIFY(QDir(inbox()).removeRecursively());
        StashInboxMonitor monitor(m_lib->package);
        monitor.start();
        QCOMPARE(monitor.inboxContents(), QStringList {});
        write(inbox()); // a file where the folder should be
        monitor.updateFolderContents();
        QCOMPARE(monitor.inboxContents(), QStringList {});
    }

    void pollFollowsTheFolderAndKeepsTheSelection()
    {
        StashInboxMonitor monitor(m_lib->package);
        // The spy is attached before start so the changes caused by the first poll are counted.
        QSignalSpy changed(&monitor, &StashInboxMonitor::contentsChanged);
        monitor.start();
        QVERIFY(monitor.isRunning());
        inInbox("scan.pdf");
        // The file appears only through the poll; QTRY re-checks until it matches or 2 seconds
        // pass.
        QTRY_COMPARE_WITH_TIMEOUT(monitor.inboxContents(), QStringList { "scan.pdf" }, 2000);
        // Names that are not in the listing are dropped, so {"scan.pdf", "not-there.pdf"} leaves
        // just "scan.pdf".
        monitor.setSelectedNames({ "scan.pdf", "not-there.pdf" });
        QCOMPARE(monitor.selectedNames(), QStringList { "scan.pdf" });
        // Polls that find nothing new change nothing.
        const int seen = int(changed.count());
        // Three poll intervals let several polls run over an unchanged folder; the signal count
        // must stay where it was.
        QTest::qWait(3 * StashInboxMonitor::PollIntervalMs);
        QCOMPARE(int(changed.count()), seen);
        QCOMPARE(monitor.selectedPaths(), QStringList { QDir(inbox()).filePath("scan.pdf") });
        // A file that goes leaves the list and the selection.
        inInbox("other.pdf");
        QVERIFY(QFile::remove(QDir(inbox()).filePath("scan.pdf")));
        // The next poll has to show the new file and drop the removed one, and the removed name
        // must also leave the selection.
        QTRY_COMPARE_WITH_TIMEOUT(monitor.inboxContents(), QStringList { "other.pdf" }, 2000);
        QCOMPARE(monitor.selectedNames(), QStringList {});
        monitor.stop();
        QVERIFY(!monitor.isRunning());
    }

    void deleteMovesSelectedToTheTrash()
    {
        inInbox("a.pdf", "first");
        inInbox("b.pdf", "second");
        inInbox("keep.pdf");
        StashInboxMonitor monitor(m_lib->package);
        monitor.updateFolderContents();
        monitor.setSelectedNames({ "a.pdf", "b.pdf" });
        QSignalSpy selection(&monitor, &StashInboxMonitor::selectionChanged);
        // An empty list is the success result. Both selected files go, and keep.pdf stays.
        QCOMPARE(monitor.deleteFile(), QStringList {});
        QCOMPARE(monitor.inboxContents(), QStringList { "keep.pdf" });
        QCOMPARE(monitor.selectedNames(), QStringList {});
        // Two files removed, yet selectionChanged fires exactly once.
        QCOMPARE(selection.count(), 1);
        // In the trash, not gone for good.
        const QString trash
            = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Trash/files");
        QStringList trashed = QDir(trash).entryList(QDir::Files);
        trashed.sort();
        QCOMPARE(trashed, (QStringList { "a.pdf", "b.pdf" }));
    }

    // "says" is a fragment the refusal reason must contain; an empty one means the name is
    // accepted and maps to the inbox path joined with it.
    void namesFromOutside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("listed") << "Receipt.pdf"
                                << "";
        QTest::newRow("parent folder") << "../x"
                                       << "path separator";
        QTest::newRow("dot-dot") << ".."
                                 << "names a folder";
        QTest::newRow("dot") << "."
                             << "names a folder";
        QTest::newRow("empty") << ""
                               << "empty";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "path separator";
        QTest::newRow("backslash") << "..\\x"
                                   << "path separator";
        // Refused for its separator even though box/inner.pdf really exists.
        QTest::newRow("inside a folder") << "box/inner.pdf"
                                         << "path separator";
        // Matching is exact in case, but the reason offers the spelling that is there.
        QTest::newRow("other case") << "receipt.PDF"
                                    << "did you mean \"Receipt.pdf\"";
        QTest::newRow("missing") << "gone.pdf"
                                 << "There is no \"gone.pdf\"";
        // Present in the inbox, yet refused like the listing hides it.
        QTest::newRow(".DS_Store") << ".DS_Store"
                                   << "never taken";
    }
    void namesFromOutside()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        inInbox("Receipt.pdf");
        inInbox(".DS_Store");
        inInbox("box/inner.pdf");
        write(m_outside.filePath("x"));
        StashInboxMonitor monitor(m_lib->package);
        QString why;
        // On refusal the path is empty and why holds the reason.
        const QString path = monitor.entryPath(name, &why);
        if (says.isEmpty()) {
            QCOMPARE(path, QDir(inbox()).filePath(name));
        } else {
            QVERIFY(path.isEmpty());
            QVERIFY2(why.contains(says), qPrintable(why));
        }
    }

    void dragPayload_data()
    {
        // With -1 no source object is passed at all, so nothing marks where the drag came from.
        QTest::addColumn<int>("origin"); // -1: a drag from another program
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("withExtractor");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("files");
        using O = DraggingDictionaryCreator::Origin;
        const QStringList local { "file:///inbox/a.pdf", "file:///inbox/b.pdf" };
        const QStringList paths { "/inbox/a.pdf", "/inbox/b.pdf" };
        const QStringList web { "http://example.org/p.jpg" };
        QTest::newRow("inbox list") << int(O::Inbox) << local << false << "inbox" << paths;
        QTest::newRow("photo browser") << int(O::PhotoBrowser) << local << false << "iphoto" << paths;
        QTest::newRow("web view, picture") << int(O::WebView) << web << true << "web" << QStringList { "/Temp/p.jpg" };
        // Without an extractor a web address yields no file, and the payload then has no path key
        // at all.
        QTest::newRow("web view, no extractor") << int(O::WebView) << web << false << "web" << QStringList {};
        QTest::newRow("other program, files") << -1 << local << true << "external" << paths;
        QTest::newRow("other program, address") << -1 << web << true << "external" << QStringList { "/Temp/p.jpg" };
        // When local files are among the URLs only they are taken; the web address is dropped.
        QTest::newRow("other program, mixed: files win") << -1 << (web + local) << true << "external" << paths;
        // A view marked External is treated like another program, but here without an extractor.
        QTest::newRow("unmarked view of this program") << int(O::External) << local << false << "external" << paths;
        QTest::newRow("nothing usable") << -1 << QStringList {} << true << "external" << QStringList {};
    }
    void dragPayload()
    {
        QFETCH(int, origin);
        QFETCH(QStringList, urls);
        QFETCH(bool, withExtractor);
        QFETCH(QString, source);
        QFETCH(QStringList, files);
        QObject view;
        // The drag is reported from row while the mark sits on its parent view, so the builder has
        // to find the mark by looking past row.
        QObject row(&view); // drags start inside the marked view
        // std::max turns -1 into 0 so a mark is always set, but for -1 row is never passed, so
        // that mark goes unused.
        DraggingDictionaryCreator::markDragSource(&view, DraggingDictionaryCreator::Origin(std::max(origin, 0)));
        QMimeData data;
        QList<QUrl> list;
        for (const QString &url : urls)
            list.append(QUrl(url));
        data.setUrls(list);
        // Local URLs become their local paths; anything else becomes "/Temp/" plus the URL's file
        // name.
        const auto extractor = [](const QStringList &addresses) {
            QStringList made;
            for (const QString &address : addresses)
                made.append(QUrl(address).isLocalFile() ? QUrl(address).toLocalFile()
                                                        : QStringLiteral("/Temp/") + QUrl(address).fileName());
            return made;
        };
        // A default-constructed FileExtractor stands for "no extractor".
        const QVariantMap payload = DraggingDictionaryCreator::createDraggingDictionary(
            &data, origin < 0 ? nullptr : &row,
            withExtractor ? DraggingDictionaryCreator::FileExtractor(extractor)
                          : DraggingDictionaryCreator::FileExtractor());
        QCOMPARE(payload.value(EventKeys::source).toString(), source);
        // When no files are expected the key must be absent, not merely hold an empty list.
        QCOMPARE(payload.contains(EventKeys::filePathArray), !files.isEmpty());
        QCOMPARE(payload.value(EventKeys::filePathArray).toStringList(), files);
    }

    void photoBrowserDragsAreKnownByTheirMark()
    {
        // The picture drag data carries its own mark, so it is recognised as "iphoto" even with no
        // source object.
        std::unique_ptr<QMimeData> data(DragPayload::mimeDataForPictures({ "/photos/a.jpg" }));
        QVariantMap payload = DraggingDictionaryCreator::createDraggingDictionary(data.get(), nullptr);
        QCOMPARE(payload.value(EventKeys::source).toString(), QStringLiteral("iphoto"));
        QCOMPARE(payload.value(EventKeys::filePathArray).toStringList(), QStringList { "/photos/a.jpg" });
        // The view that starts a drag outranks any mark it carries.
        QObject inboxList;
        DraggingDictionaryCreator::markDragSource(&inboxList, DraggingDictionaryCreator::Origin::Inbox);
        // Passing the marked inbox view replaces the data's own mark with "inbox".
        payload = DraggingDictionaryCreator::createDraggingDictionary(data.get(), &inboxList);
        QCOMPARE(payload.value(EventKeys::source).toString(), QStringLiteral("inbox"));
    }

    // Filing from the inbox takes the entry out of it; a copy from elsewhere
    // leaves the file; links are filed as links and what they point to stays.
    void filingMovesFromTheInboxOnly()
    {
        FileController files(m_lib->context.get());
        Record *record = newRecord();
        const QString filed = inInbox("receipt.pdf", "paid");
        const QString outside = write(m_outside.filePath("manual.pdf"), "read me");
        // Coming from the inbox, the file is moved out of it.
        QVERIFY(files.attachFiles(fromInbox({ filed }), { record }).ok);
        // Marked external, the file is copied and the original stays where it was.
        QVERIFY(files
                    .attachFiles({ { EventKeys::filePathArray, QStringList { outside } },
                                   { EventKeys::source, FileController::SourceExternal } },
                                 { record })
                    .ok);
        QVERIFY(!QFileInfo::exists(filed));
        QVERIFY(QFileInfo::exists(outside));
        QCOMPARE(storedNames(record), (QStringList { "manual.pdf", "receipt.pdf" }));
    }

    void filingAFolderEmptiesIt()
    {
        FileController files(m_lib->context.get());
        Record *record = newRecord();
        inInbox("box/a.pdf");
        inInbox("box/deeper/b.pdf");
        inInbox("box/deeper/.DS_Store");
        // The whole folder is filed: nested files land side by side in the record folder,
        // .DS_Store is skipped, and the folder leaves the inbox.
        QVERIFY(files.attachFiles(fromInbox({ QDir(inbox()).filePath("box") }), { record }).ok);
        QCOMPARE(storedNames(record), (QStringList { "a.pdf", "b.pdf" }));
        QCOMPARE(StashInboxMonitor::listFolder(inbox()), QStringList {});
    }

    void linksNeverMoveForeignFiles_data()
    {
        QTest::addColumn<bool>("toFolder");
        QTest::newRow("link to a file") << false;
        QTest::newRow("link to a folder") << true;
    }
    void linksNeverMoveForeignFiles()
    {
        QFETCH(bool, toFolder);
        FileController files(m_lib->context.get());
        Record *record = newRecord();
        const QString foreign = write(m_outside.filePath("documents/tax.pdf"), "mine");
        write(m_outside.filePath("documents/sub/letter.txt"), "also mine");
        write(m_outside.filePath("documents/.DS_Store"), "finder's");
        const QString link = QDir(inbox()).filePath("link");
        // The link points either at tax.pdf itself or at the documents folder holding it,
        // sub/letter.txt and .DS_Store.
        QVERIFY(QFile::link(toFolder ? QFileInfo(foreign).path() : foreign, link));
        QVERIFY(files.attachFiles(fromInbox({ link }), { record }).ok);
        // Copies attached; the link leaves the inbox; the user's files stay.
        QCOMPARE(storedNames(record), toFolder ? (QStringList { "letter.txt", "tax.pdf" }) : QStringList { "link." });
        QCOMPARE(StashInboxMonitor::listFolder(inbox()), QStringList {});
        // Filing through the link must leave every file in the target untouched.
        QVERIFY(QFileInfo::exists(foreign));
        QVERIFY(QFileInfo::exists(m_outside.filePath("documents/sub/letter.txt")));
        QVERIFY(QFileInfo::exists(m_outside.filePath("documents/.DS_Store")));
    }

    void aFailedCopyKeepsTheEntry()
    {
        FileController files(m_lib->context.get());
        Record *homeless = Record::from(m_lib->record({})); // no folder
        Record *record = newRecord();
        const QString entry = inInbox("box/a.pdf");
        // Filing into two records, one of them without a folder, must fail as a whole.
        QVERIFY(!files.attachFiles(fromInbox({ QDir(inbox()).filePath("box") }), { record, homeless }).ok);
        // After the failure nothing has been taken out of the inbox, not even for the record that
        // did have a folder.
        QVERIFY(QFileInfo::exists(entry));
        QCOMPARE(StashInboxMonitor::listFolder(inbox()), QStringList { "box" });
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStashInbox)
#include "tst_stashinbox.moc"
