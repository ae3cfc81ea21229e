/*
 * Exercises how files are attached to records. AttachmentNames turns a dropped name into a
 * storable, unique one within a byte limit. TBXFileTypeDeterminator sorts files by content first
 * and by an extension table second. FileController copies or moves files into each record's
 * folder, whether called directly or through events posted on the EventBus, and it lists, selects
 * and detaches them. PdfPageAppender adds image and PDF pages to a document. Each test gets a
 * fresh TestLibrary and FileController from init and writes its source files into m_outside, a
 * temporary folder outside the library.
 */
#include "NavigationTestSupport.h"

#include "base/Events.h"
#include "navigation/AttachmentNames.h"
#include "navigation/FileController.h"
#include "navigation/PdfPageAppender.h"
#include "navigation/SelectedAssets.h"
#include "navigation/TBXFileTypeDeterminator.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace NavigationTestSupport;

// Attaching files to records: stored names, folders, the type table, inbox
// moves and outside copies, several records at once, the file list, removing
// an attachment, and appending pages to PDF documents.
class TestAttachments : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestLibrary> m_lib;
    // Rebuilt in init for each test, and reset in cleanup before the library it reads from.
    std::unique_ptr<FileController> m_files;
    // Holds the source files tests attach; it lives as long as the test object, so files written
    // by one test are still there in later ones.
    QTemporaryDir m_outside;

    // Creates the record's folder on disk, because attaching to a record without one fails, as
    // badSourcesAreReportedAndSkipped shows.
    Record *newRecord()
    {
        auto *record = Record::from(m_lib->record({ { "item", QStringLiteral("Lamp") } }));
        QDir().mkpath(FileController::recordFolder(record));
        return record;
    }
    // Writes data to a path relative to m_outside, making parent folders first. Any failure stops
    // the whole run through qFatal, so no test goes on with a missing source.
    QString write(const QString &relative, const QByteArray &data = "data")
    {
        const QString path = m_outside.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Saves a solid-colored image in the given format, so the file has real image content for type
    // detection and page appending.
    QString writeImage(const QString &relative, QSize size, const char *format)
    {
        const QString path = m_outside.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(path, format))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Draws one rectangle per page. newPage is called before every page but the first, because the
    // writer starts with one page open.
    QString writePdf(const QString &relative, int pages)
    {
        const QString path = m_outside.filePath(relative);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i)
                writer.newPage();
            painter.drawRect(100, 100, 1000, 1000);
        }
        return path;
    }
    // Reads the fileName of each file object in list order.
    static QStringList names(const QList<ManagedObject *> &files)
    {
        return valuesOf(files, QStringLiteral("fileName"));
    }
    // Builds the user info that attachFiles and the drop events read: the source paths, and the
    // source name that decides between move and copy.
    static QVariantMap payload(const QStringList &paths, const QString &source)
    {
        return { { EventKeys::filePathArray, paths }, { EventKeys::source, source } };
    }
    // Selects the one record first, because files() lists the files of the selected records; this
    // changes m_files' selection as a side effect.
    QStringList storedNamesOf(Record *record)
    {
        m_files->setSelectedRecords({ record });
        return names(m_files->files());
    }

private slots:
    void init()
    {
        m_lib = std::make_unique<TestLibrary>();
        m_files = std::make_unique<FileController>(m_lib->context.get());
    }
    void cleanup()
    {
        m_files.reset();
        m_lib.reset();
    }

    // Each row gives the names already in the folder, the dropped name, and the name expected
    // back. A clash adds -(n) before the last extension, using the first free n. The clash test
    // ignores case, so SCAN.PDF clashes with scan.pdf yet keeps its own case. A name without an
    // extension gets a trailing dot, while .profile stays as it is. Backslashes and newlines
    // become underscores.
    void storedNames_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList {} << "scan.pdf"
                              << "scan.pdf";
        QTest::newRow("second") << QStringList { "scan.pdf" } << "scan.pdf"
                                << "scan-(1).pdf";
        QTest::newRow("third") << QStringList { "scan.pdf", "scan-(1).pdf" } << "scan.pdf"
                               << "scan-(2).pdf";
        QTest::newRow("case only differs") << QStringList { "scan.pdf" } << "SCAN.PDF"
                                           << "SCAN-(1).PDF";
        QTest::newRow("no extension") << QStringList {} << "README"
                                      << "README.";
        QTest::newRow("last dot splits") << QStringList { "a.b.c" } << "a.b.c"
                                         << "a.b-(1).c";
        QTest::newRow("hidden file") << QStringList {} << ".profile"
                                     << ".profile";
        QTest::newRow("separator from elsewhere") << QStringList {} << "..\\..\\evil.txt"
                                                  << ".._.._evil.txt";
        QTest::newRow("newline") << QStringList {} << "two\nlines.txt"
                                 << "two_lines.txt";
    }
    void storedNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const QString &p : present)
            QFile(folder.filePath(p)).open(QIODevice::WriteOnly);
        // Runs the name through the same steps as an attachment: storableName replaces unsafe
        // characters, then split cuts at the last dot.
        const auto parts = AttachmentNames::split(AttachmentNames::storableName(name));
        QCOMPARE(AttachmentNames::createSaveAsFilename(parts.baseName, parts.extension, folder.path()), expected);
    }

    void longNamesStayWithinTheLimit()
    {
        QTemporaryDir folder;
        const QString base(250, QChar(0x00e9)); // two bytes each in UTF-8
        // 250 two-byte characters make 500 bytes, so the name must be shortened to fit
        // MaxNameBytes while keeping its .pdf.
        const QString first = AttachmentNames::createSaveAsFilename(base, QStringLiteral("pdf"), folder.path());
        QVERIFY(first.toUtf8().size() <= AttachmentNames::MaxNameBytes);
        QVERIFY(first.endsWith(QLatin1String(".pdf")));
        QVERIFY(QFile(folder.filePath(first)).open(QIODevice::WriteOnly));
        // With the first name now on disk, the second gets -(1) and still fits, suffix included.
        const QString second = AttachmentNames::createSaveAsFilename(base, QStringLiteral("pdf"), folder.path());
        QVERIFY(second.endsWith(QLatin1String("-(1).pdf")));
        QVERIFY(second.toUtf8().size() <= AttachmentNames::MaxNameBytes);
    }

    void attachSameFileThreeTimes()
    {
        Record *record = newRecord();
        const QString scan = write(QStringLiteral("scan.pdf"));
        QStringList stored;
        for (int i = 0; i < 3; ++i) {
            // An external source is copied and left in place, so the same file can be attached
            // again, each time under the next free name.
            const auto result = m_files->attachFiles(payload({ scan }, FileController::SourceExternal), { record });
            QVERIFY(result.ok);
            stored += result.storedNames;
        }
        QCOMPARE(stored, (QStringList { "scan.pdf", "scan-(1).pdf", "scan-(2).pdf" }));
        // The list comes back in name order, where '-' sorts before '.', which puts the numbered
        // copies ahead of scan.pdf.
        QCOMPARE(storedNamesOf(record), (QStringList { "scan-(1).pdf", "scan-(2).pdf", "scan.pdf" }));
        for (const QString &name : stored)
            QVERIFY(QFileInfo::exists(QDir(FileController::recordFolder(record)).filePath(name)));
        // Nothing is left unsaved in the context after attaching.
        QVERIFY(!m_lib->context->hasChanges());
    }

    void foldersExpand()
    {
        Record *record = newRecord();
        write(QStringLiteral("box/manual.txt"));
        write(QStringLiteral("box/.DS_Store"));
        write(QStringLiteral("box/deep/er/receipt.txt"));
        write(QStringLiteral("box/deep/.DS_Store"));
        const QString loose = write(QStringLiteral("loose.txt"));
        // A folder in the list is expanded into the files under it at any depth, and .DS_Store
        // files are skipped. The record ends up with three files stored flat, without the
        // subfolders.
        const auto result = m_files->attachFiles(payload({ m_outside.filePath("box"), loose }, "external"), { record });
        QVERIFY(result.ok);
        QCOMPARE(result.storedNames, (QStringList { "receipt.txt", "manual.txt", "loose.txt" }));
        // Counting hidden files as well shows that no .DS_Store was copied.
        QCOMPARE(QDir(FileController::recordFolder(record)).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // Lookups match only all-lowercase or all-uppercase spellings, so Jpg, Png and Pdf fall to
    // other. webarchive is known only in lowercase, and ai is other in either case.
    void typeTable_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        for (const char *ext : { "jpg", "JPG", "jpeg", "png", "TIFF", "icns" })
            QTest::addRow("%s", ext) << ext << "image";
        for (const char *ext : { "Jpg", "Png", "ai", "AI" })
            QTest::addRow("%s", ext) << ext << "other";
        for (const char *ext : { "mov", "MP4", "wma", "WMA", "divx" })
            QTest::addRow("%s", ext) << ext << "video";
        for (const char *ext : { "mp3", "FLAC", "amr", "m4a" })
            QTest::addRow("%s", ext) << ext << "audio";
        QTest::newRow("webarchive") << "webarchive"
                                    << "webarchive";
        QTest::newRow("WEBARCHIVE") << "WEBARCHIVE"
                                    << "other";
        QTest::newRow("pdf") << "pdf"
                             << "PDF";
        QTest::newRow("PDF") << "PDF"
                             << "PDF";
        QTest::newRow("Pdf") << "Pdf"
                             << "other";
        QTest::newRow("none") << ""
                              << "other";
    }
    void typeTable()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        QCOMPARE(TBXFileTypeDeterminator::typeByExtension(extension), type);
    }

    void contentTypeComesFirst()
    {
        // The content decides before the name.
        QCOMPARE(TBXFileTypeDeterminator::determineFileTypeAtPath(writeImage("picture.dat", { 4, 4 }, "PNG")),
                 QStringLiteral("image"));
        // A PDF named .bin is still found to be a PDF by its content.
        QCOMPARE(TBXFileTypeDeterminator::determineFileTypeAtPath(writePdf("scan.bin", 1)), QStringLiteral("PDF"));
        // An image in an "ai" file is not taken as an image.
        QCOMPARE(TBXFileTypeDeterminator::determineFileTypeAtPath(writeImage("logo.ai", { 4, 4 }, "PNG")),
                 QStringLiteral("other"));
        // Content the database knows nothing of goes by the table.
        QCOMPARE(TBXFileTypeDeterminator::determineFileTypeAtPath(write("page.webarchive", "bplist00\xd1\x01\x02")),
                 QStringLiteral("webarchive"));
        // Plain text has no entry in the table, so it is other.
        QCOMPARE(TBXFileTypeDeterminator::determineFileTypeAtPath(write("notes.txt", "hello")),
                 QStringLiteral("other"));
    }

    // The inbox and ffSavePDF sources move the file away from where it was, while external and web
    // copy it and leave the source.
    void sourceDecidesMoveOrCopy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("sourceStays");
        QTest::newRow("inbox") << "inbox" << false;
        QTest::newRow("saved PDF") << "ffSavePDF" << false;
        QTest::newRow("external") << "external" << true;
        QTest::newRow("web") << "web" << true;
    }
    void sourceDecidesMoveOrCopy()
    {
        QFETCH(QString, source);
        QFETCH(bool, sourceStays);
        Record *record = newRecord();
        const QString file = write(QStringLiteral("StashInbox/receipt.pdf"), "%PDF-1.4 receipt");
        QVERIFY(m_files->attachFiles(payload({ file }, source), { record }).ok);
        QCOMPARE(QFileInfo::exists(file), sourceStays);
        QFile stored(QDir(FileController::recordFolder(record)).filePath("receipt.pdf"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Either way the record folder holds the same bytes under the same name.
        QCOMPARE(stored.readAll(), QByteArray("%PDF-1.4 receipt"));
    }

    void droppedFileGoesToEverySelectedRecord()
    {
        Record *first = newRecord();
        Record *second = newRecord();
        Record *other = newRecord();
        // The selection reaches the controller only through this event, so the drop that follows
        // goes to first and second but not to other.
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, SelectedAssets::toVariant({ first, second }) } });
        // From the inbox: the file is taken away only after both have their copy.
        const QString file = write(QStringLiteral("StashInbox/warranty.pdf"));
        EventBus::instance().post(Events::TBXFilesDraggedToRecordTable, nullptr, payload({ file }, "inbox"));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(storedNamesOf(first), QStringList { "warranty.pdf" });
        QCOMPARE(storedNamesOf(second), QStringList { "warranty.pdf" });
        QCOMPARE(storedNamesOf(other), QStringList {});
        // The second record's copy exists on disk, not only as an entry in the list.
        QVERIFY(QFileInfo::exists(QDir(FileController::recordFolder(second)).filePath("warranty.pdf")));
    }

    void viewDropsAttach()
    {
        Record *listed = newRecord();
        Record *icon = newRecord();
        const QString file = write(QStringLiteral("photo.txt"));
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, nullptr,
                                  { { EventKeys::selectedAssets, SelectedAssets::toVariant({ listed }) } });
        // A drop on the record list goes to the selected record.
        EventBus::instance().post(Events::TBXFilesDraggedToRecord, nullptr, payload({ file }, "external"));
        QVariantMap onIcon = payload({ file }, "external");
        // A drop on a browser icon names its record by the URI of its object ID, and the file goes
        // there rather than to the selection.
        onIcon.insert(EventKeys::targetMOID, icon->objectID().uriRepresentation());
        EventBus::instance().post(Events::TBXBrowserAddToRecord, nullptr, onIcon);
        QCOMPARE(storedNamesOf(listed), QStringList { "photo.txt" });
        QCOMPARE(storedNamesOf(icon), QStringList { "photo.txt" });
        // The source is external, so after both attaches it is still in place.
        QVERIFY(QFileInfo::exists(file));
    }

    void badSourcesAreReportedAndSkipped()
    {
        Record *record = newRecord();
        const QString good = write(QStringLiteral("good.txt"));
        // Four sources: a missing path, a device, an empty path and a real file. Only the real
        // file is stored and each of the other three adds one problem. ok is false because of
        // those problems, even though one file was stored.
        const auto result = m_files->attachFiles(
            payload({ m_outside.filePath("missing.txt"), QStringLiteral("/dev/null"), QString(), good }, "external"),
            { record });
        QVERIFY(!result.ok);
        QCOMPARE(result.storedNames, QStringList { "good.txt" });
        QCOMPARE(result.problems.size(), 3);
        // Problems follow the order of the sources, so index 1 belongs to /dev/null.
        QVERIFY2(result.problems.at(1).contains("not a regular file"), qPrintable(result.problems.at(1)));

        // A record whose folder is gone gets nothing, and an inbox file stays.
        Record *homeless = Record::from(m_lib->record({}));
        const QString inbox = write(QStringLiteral("StashInbox/keep.txt"));
        QVERIFY(!m_files->attachFiles(payload({ inbox }, "inbox"), { homeless }).ok);
        QVERIFY(QFileInfo::exists(inbox));

        // A file already inside a record's folder is never taken from there.
        const QString attached = QDir(FileController::recordFolder(record)).filePath("good.txt");
        Record *another = newRecord();
        // The inbox source would normally move the file, yet here another gets a copy and the file
        // stays in record's folder.
        QVERIFY(m_files->attachFiles(payload({ attached }, "inbox"), { another }).ok);
        QVERIFY(QFileInfo::exists(attached));
    }

    void folderLeadingOutIsNotWrittenTo()
    {
        Record *record = newRecord();
        const QString folder = FileController::recordFolder(record);
        const QString elsewhere = QFileInfo(write(QStringLiteral("elsewhere/keep.txt"))).path();
        QVERIFY(QDir(folder).removeRecursively());
        // The record folder is replaced by a symbolic link to a folder outside the library.
        QVERIFY(QFile::link(elsewhere, folder));
        const auto result
            = m_files->attachFiles(payload({ write(QStringLiteral("note.txt")) }, "external"), { record });
        QVERIFY(!result.ok);
        // The link is refused with a problem that says so, and the outside folder still holds only
        // its own file.
        QVERIFY2(result.problems.value(0).contains("leads out of the library"), qPrintable(result.problems.value(0)));
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList { "keep.txt" });
        QVERIFY(storedNamesOf(record).isEmpty());
    }

    // Backslashes and newlines become underscores when stored, and a leading dash is kept as it
    // is.
    void oddNamesAreStoredPlain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("backslash") << "back\\slash.txt"
                                   << "back_slash.txt";
        QTest::newRow("newline") << "two\nlines.txt"
                                 << "two_lines.txt";
        QTest::newRow("leading dash") << "-rf.txt"
                                      << "-rf.txt";
    }
    void oddNamesAreStoredPlain()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        Record *record = newRecord();
        const QString path = write(name, "odd");
        const auto result = m_files->attachFiles(payload({ path }, "external"), { record });
        QVERIFY2(result.ok, qPrintable(result.problems.join('\n')));
        QCOMPARE(result.storedNames, QStringList { stored });
        QFile copy(QDir(FileController::recordFolder(record)).filePath(stored));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("odd"));
    }

    void fileListSelectionAndDetach()
    {
        Record *record = newRecord();
        const QString a = write(QStringLiteral("a.txt"));
        const QString b = write(QStringLiteral("b.txt"));
        m_files->setSelectedRecords({ record });
        // b, a, a gives three attachments, and the second a becomes a-(1).txt.
        QVERIFY(m_files->addFiles(payload({ b, a, a }, "external")));
        QCOMPARE(names(m_files->files()), (QStringList { "a-(1).txt", "a.txt", "b.txt" }));
        EventSpy spy({ Events::TBXFileTableSelectionChanged });
        // Selecting rows 2 and 0 in one call posts a single selection event that carries both
        // files.
        m_files->setSelectedFileRows({ 2, 0 });
        QCOMPARE(spy.events.size(), 1);
        QCOMPARE(spy.events.first().userInfo.value(EventKeys::files).toList().size(), 2);
        const QDir folder(FileController::recordFolder(record));
        // draggedFiles gives full paths in row order (row 0, then row 2), not in the order the
        // rows were passed.
        QCOMPARE(m_files->draggedFiles(), (QStringList { folder.filePath("a-(1).txt"), folder.filePath("b.txt") }));

        // A second attachment naming the same file keeps it on disk.
        ManagedObject *twin = m_lib->insert("FileData", { { "fileName", "b.txt" }, { "fileType", "other" } });
        // The twin names the same file as b.txt without going through attachFiles.
        record->mutableSetValueForKey("fileData").addObject(twin);
        ManagedObject *b1 = m_files->files().at(2);
        // Detaching one of two entries that share a name removes the entry but keeps the file,
        // because the other entry still refers to it.
        QVERIFY(m_files->detachFile(record, b1));
        QVERIFY(QFileInfo::exists(folder.filePath("b.txt")));
        // Detaching the last entry for b.txt deletes the file too.
        QVERIFY(m_files->detachFile(record, twin));
        QVERIFY(!QFileInfo::exists(folder.filePath("b.txt")));
        QCOMPARE(names(m_files->files()), (QStringList { "a-(1).txt", "a.txt" }));
        // Detaching an entry a second time fails.
        QVERIFY(!m_files->detachFile(record, twin));
    }

    void pathOfFileStaysInTheFolder()
    {
        Record *record = newRecord();
        const QDir folder(FileController::recordFolder(record));
        // Writes a file outside the library for the hostile name below to aim at.
        write(QStringLiteral("secret.txt"));
        QFile(folder.filePath("old name.txt")).open(QIODevice::WriteOnly);
        ManagedObject *old
            = m_lib->insert("FileData", { { "fileName", "gone.txt" }, { "displayName", "old name.txt" } });
        // No file exists under fileName, so the path is built from displayName, which names a file
        // present in the folder.
        QCOMPARE(FileController::pathOfFile(record, old), folder.filePath("old name.txt"));
        ManagedObject *hostile
            = m_lib->insert("FileData", { { "fileName", "../../../secret.txt" }, { "displayName", "../secret.txt" } });
        // A name that climbs out of the folder, through fileName or displayName, gives an empty
        // path.
        QCOMPARE(FileController::pathOfFile(record, hostile), QString());
    }

    void appendPages()
    {
        // Skipped without qpdf, since the appended document must pass its check.
        if (QStandardPaths::findExecutable("qpdf").isEmpty())
            QSKIP("the qpdf checker is not installed");
        const QString target = m_outside.filePath("pages.pdf");
        {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The target starts as a single page converted from a JPEG.
            out.write(PdfPageAppender::convertImageToPDF(writeImage("front.jpg", { 300, 200 }, "JPEG")));
        }
        QCOMPARE(PdfPageAppender::pageCount(target), 1);
        const QString back = writeImage("back.png", { 120, 400 }, "PNG");
        const QString manual = writePdf("manual.pdf", 3);
        QString why;
        QVERIFY2(PdfPageAppender::append({ back, manual }, target, &why), qPrintable(why));
        // One existing page, one image page and three PDF pages make 5.
        QCOMPARE(PdfPageAppender::pageCount(target), 5);
        QProcess check;
        check.start("qpdf", { "--check", target });
        QVERIFY(check.waitForFinished());
        QCOMPARE(check.exitCode(), 0);

        // What cannot be appended leaves the document as it was.
        QFile before(target);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        // A PDF with no pages, a PNG with only its signature, and an absent file each make the
        // whole append fail. The readable back image comes first in the list, yet it is not added
        // either, so nothing is written unless every input can be read.
        for (const QString &bad : { write("broken.pdf", "%PDF-1.4\nnothing here"), write("broken.png", "\x89PNG"),
                                    m_outside.filePath("absent.pdf") }) {
            QVERIFY(!PdfPageAppender::append({ back, bad }, target, &why));
            QVERIFY(!why.isEmpty());
            QVERIFY(before.open(QIODevice::ReadOnly));
            QCOMPARE(before.readAll(), bytes);
            before.close();
        }
    }

    void appendPagesRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        // Inputs that are not regular files are refused with the bare file name followed by the
        // reason, so /dev/zero reports as "zero".
        QTest::newRow("named pipe") << "pipe.pdf"
                                    << "pipe.pdf is not a regular file";
        QTest::newRow("device") << "/dev/zero"
                                << "zero is not a regular file";
        QTest::newRow("absent") << "absent.png"
                                << "absent.png does not exist";
    }
    void appendPagesRefusesWhatIsNoFile()
    {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        const QString target = writePdf(QStringLiteral("target.pdf"), 1);
        const QString pipe = m_outside.filePath("pipe.pdf");
        QFile::remove(pipe);
        // Makes a named pipe readable and writable by its owner; it is removed first so each data
        // row can make it again.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Read, a pipe nobody writes to would never end.
        QString why;
        // Absolute paths are used as given, and other names are taken inside m_outside.
        QVERIFY(!PdfPageAppender::append({ page.startsWith('/') ? page : m_outside.filePath(page) }, target, &why));
        QCOMPARE(why, expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After the refusal the target still holds its original bytes.
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
