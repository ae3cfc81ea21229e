/*
 * Builds first-generation libraries on disk with OldLibraryWriter (a store XML, per-record folders
 * under Repository and a StashInbox) and imports them with ImportStashly1 into a fresh TestLibrary
 * set up with first-run defaults. Each check reads back converted objects through the fetch
 * helpers, the files copied into the package, and the Outcome counters and problem texts. snapshot
 * hashes the old folder before and after, so every import test also proves the source is left
 * unchanged. Other slots cover the store reader alone, archived notes, the background import and
 * how Stashly1DBLocator finds an old library.
 */
#include "OldLibraryWriter.h"
#include "navigation/NavigationTestSupport.h"

#include "base/PropertyList.h"
#include "base/Settings.h"
#include "core/RecordNotes.h"
#include "core/TBXFirstRunSetup.h"
#include "exchange/ImportStashly1.h"
#include "exchange/OldStoreReader.h"
#include "exchange/Stashly1DBLocator.h"
#include "exchange/Stashly1ImportMigration.h"
#include "navigation/TBXFileTypeDeterminator.h"
#include "records/RecordPackageFiles.h"
#include "store/ManagedObjectContext.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QTest>

#include <filesystem>

#include <sys/stat.h>

using NavigationTestSupport::TestLibrary;
using OldLibraryWriter::Object;

namespace {

// These are the folder names of the two sample records. The recordid doubles 300000000.5 and
// 300000100 are expected to come back as these six-decimal texts.
const QString kFirstID = QStringLiteral("300000000.500000");
const QString kSecondID = QStringLiteral("300000100.000000");

// Every entry under `folder` with the hash of its bytes: equal maps mean the
// folder was not touched.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden and system entries are listed so nothing escapes the comparison. Without
    // FollowSymlinks, linked directories are listed but not descended into, which matters when a
    // link points back above the folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // A link is recorded by its target and a directory by a marker, so retargeting a link or
        // swapping a file for a directory shows up as a difference.
        QByteArray hash = info.isSymLink() ? "link to " + QFile::encodeName(info.symLinkTarget())
                                           : QByteArray(info.isDir() ? "dir" : "special");
        // Only regular files are opened, because opening a pipe for reading blocks until a writer
        // appears; pipes keep the "special" marker. The symlink test comes first because
        // is_regular_file follows links.
        if (!info.isSymLink() && std::filesystem::is_regular_file(QFile::encodeName(path).toStdString())) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        // Keys are relative, so two snapshots of the same folder compare equal whatever its
        // absolute path.
        entries.insert(QDir(folder).relativeFilePath(path), hash);
    }
    return entries;
}

QList<ManagedObject *> fetch(ManagedObjectContext &context, const QString &entity, const QString &key = {},
                             const QString &name = {})
{
    // Without a key, every object of the entity is fetched.
    FetchRequest request { entity, {}, {}, 0 };
    if (!key.isEmpty())
        request.predicate = Predicate::fromFormat(QStringLiteral("%K == %@"), { key, name });
    return context.executeFetchRequest(request);
}

Record *recordWithID(ManagedObjectContext &context, const QString &id)
{
    // A linear scan over every record; it returns null when no record has that id text.
    for (ManagedObject *object : fetch(context, Record::Entity))
        if (Record::from(object)->recordIDText() == id)
            return Record::from(object);
    return nullptr;
}

// An old library with two records, payment methods (one without a name),
// categories and locations of which one each exists in every new library, an
// attached file, a photo and an inbox file.
QList<Object> sampleStore()
{
    QList<Object> objects;
    // The order of objects matters: damagedStores_data edits index 8 (the drill record) and index
    // 9 (the lamp record) directly.
    objects << Object { QStringLiteral("CATEGORY"), QStringLiteral("z102") }.attr(
        QStringLiteral("categoryname"), QStringLiteral("string"), QStringLiteral("Household"));
    objects << Object { QStringLiteral("CATEGORY"), QStringLiteral("z103") }.attr(
        QStringLiteral("categoryname"), QStringLiteral("string"), QStringLiteral("Garage"));
    objects << Object { QStringLiteral("LOCATION"), QStringLiteral("z104") }
                   .attr(QStringLiteral("locationname"), QStringLiteral("string"), QStringLiteral("Home"))
                   .attr(QStringLiteral("isdefault"), QStringLiteral("bool"), QStringLiteral("1"));
    objects << Object { QStringLiteral("LOCATION"), QStringLiteral("z105") }
                   .attr(QStringLiteral("locationname"), QStringLiteral("string"), QStringLiteral("Attic"))
                   .attr(QStringLiteral("isdefault"), QStringLiteral("bool"), QStringLiteral("1"));
    // This method has an empty name and claims to be the default; the import is expected to name
    // it and clear the flag.
    objects << Object { QStringLiteral("PAYMENTMETHOD"), QStringLiteral("z106") }
                   .attr(QStringLiteral("methodname"), QStringLiteral("string"), QString())
                   .attr(QStringLiteral("isdefaultpayment"), QStringLiteral("bool"), QStringLiteral("1"))
                   .attr(QStringLiteral("bank"), QStringLiteral("string"), QStringLiteral("First Bank"));
    objects << Object { QStringLiteral("PAYMENTMETHOD"), QStringLiteral("z107") }.attr(
        QStringLiteral("methodname"), QStringLiteral("string"), QStringLiteral("Cash"));
    objects << Object { QStringLiteral("PAYMENTMETHOD"), QStringLiteral("z108") }
                   .attr(QStringLiteral("methodname"), QStringLiteral("string"), QStringLiteral("Store Card"))
                   .attr(QStringLiteral("automaticwarrantynumber"), QStringLiteral("int16"), QStringLiteral("1"))
                   .attr(QStringLiteral("automaticwarrantyincrement"), QStringLiteral("string"),
                         QStringLiteral("Years"));
    objects << Object { QStringLiteral("FILEDATA"), QStringLiteral("z109") }.attr(
        QStringLiteral("filename"), QStringLiteral("string"),
        QStringLiteral("/Users/old/Library/Application Support/Stashly/Repository/") + kFirstID
            + QStringLiteral("/manual.pdf"));
    objects << Object { QStringLiteral("RECORD"), QStringLiteral("z110") }
                   .attr(QStringLiteral("recordid"), QStringLiteral("double"), QStringLiteral("300000000.5"))
                   .attr(QStringLiteral("item"), QStringLiteral("string"), QStringLiteral("Cordless Drill"))
                   .attr(QStringLiteral("manufacturer"), QStringLiteral("string"), QStringLiteral("Acme Tools"))
                   .attr(QStringLiteral("model"), QStringLiteral("string"), QStringLiteral("CD-18 <Pro> & more"))
                   .attr(QStringLiteral("purchaselocation"), QStringLiteral("string"), QStringLiteral("Hardware Barn"))
                   .attr(QStringLiteral("notes"), QStringLiteral("string"),
                         QStringLiteral("Keep the receipt\nin the box"))
                   .attr(QStringLiteral("category"), QStringLiteral("string"), QStringLiteral("Garage"))
                   .attr(QStringLiteral("paymentmethod"), QStringLiteral("string"), QStringLiteral("Store Card"))
                   .attr(QStringLiteral("purchasedate"), QStringLiteral("date"),
                         QStringLiteral("273512152.85076302289962768555"))
                   .attr(QStringLiteral("purchaseprice"), QStringLiteral("decimal"), QStringLiteral("129.99"))
                   .attr(QStringLiteral("warrantylengthnumber"), QStringLiteral("int16"), QStringLiteral("2"))
                   .attr(QStringLiteral("warrantylengthincrement"), QStringLiteral("string"), QStringLiteral("Years"))
                   .attr(QStringLiteral("photo"), QStringLiteral("string"), QStringLiteral("photo.png"))
                   .rel(QStringLiteral("filedata"), QStringLiteral("FILEDATA"), QStringLiteral("z109"));
    // The lamp has no notes, and the conversion test checks that its notes stay null.
    objects << Object { QStringLiteral("RECORD"), QStringLiteral("z111") }
                   .attr(QStringLiteral("recordid"), QStringLiteral("double"), QStringLiteral("300000100"))
                   .attr(QStringLiteral("item"), QStringLiteral("string"), QStringLiteral("Lamp"))
                   .attr(QStringLiteral("category"), QStringLiteral("string"), QStringLiteral("Household"));
    return objects;
}

QByteArray pngOfSize(int width, int height)
{
    // A solid fill is enough, since only the size is checked, through the thumbnail.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The import of a first-generation library: the conversion, the tidying, the
// files, and what damaged or hostile old stores do.
class TestImportOld : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A library with the defaults of a new one.
    std::unique_ptr<TestLibrary> newLibrary()
    {
        auto library = std::make_unique<TestLibrary>();
        TBXFirstRunSetup setup(library->context.get());
        // qFatal ends the whole run, because no slot can work without the defaults.
        if (!setup.setUpDefaults())
            qFatal("no defaults");
        return library;
    }

    QString writeSampleLibrary(const QString &name)
    {
        // The library holds the store XML, one Repository/<record id> folder per record and a
        // StashInbox: two record folders and one inbox file in all.
        const QString folder = m_dir.filePath(name);
        OldLibraryWriter::writeLibrary(folder, OldLibraryWriter::storeXml(sampleStore()));
        const QString first = folder + QStringLiteral("/Repository/") + kFirstID;
        OldLibraryWriter::writeFile(first + QStringLiteral("/manual.pdf"), "%PDF-1.4\n%%EOF\n");
        // The photo is 1600 by 800 pixels, a 2:1 shape.
        OldLibraryWriter::writeFile(first + QStringLiteral("/photo.png"), pngOfSize(1600, 800));
        OldLibraryWriter::writeFile(folder + QStringLiteral("/Repository/") + kSecondID + QStringLiteral("/a.txt"),
                                    "hello");
        OldLibraryWriter::writeFile(folder + QStringLiteral("/StashInbox/scan.txt"), "inbox");
        return folder;
    }

private slots:
    // Every library in this class is written under this one temporary folder, which lives as long
    // as the test object.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readerReadsAStoreTheOldPlatformWrote()
    {
        const OldStoreReader::Result result = OldStoreReader::readFile(
            QStringLiteral(STASHLY_SHARED_DIR "/testdata/formats/coredata_xml_store_example.xml"));
        QVERIFY(result.readable);
        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join(u'\n')));
        // The example store holds 12 objects, and the ids looked up below are among them.
        QCOMPARE(result.objects.size(), 12);
        const auto byID = [&result](const QString &id) {
            return *std::find_if(result.objects.cbegin(), result.objects.cend(),
                                 [&id](const OldStoreObject &o) { return o.id == id; });
        };
        const OldStoreObject mapping = byID(QStringLiteral("z112"));
        QCOMPARE(mapping.entity, QStringLiteral("XDDEVENTITYMAPPING"));
        QCOMPARE(mapping.attribute(QStringLiteral("destinationName"))->text, QStringLiteral("Author"));
        QCOMPARE(mapping.attribute(QStringLiteral("mappingnumber"))->type, QStringLiteral("int16"));
        // The relationship's target ids are sorted so the check does not depend on their order.
        QStringList ids = byID(QStringLiteral("z105")).relationship(QStringLiteral("entityMappings"));
        ids.sort();
        QCOMPARE(ids, QStringList({ "z109", "z112", "z113" }));
        // Binary values wrap across lines; they decode whole once the whitespace is gone.
        const QVariant data = Stashly1ImportMigration::convertValue(
            *byID(QStringLiteral("z109")).attribute(QStringLiteral("userinfodata")), AttributeDescription::Type::Bytes);
        // The decoded bytes must begin with the binary property-list header.
        QVERIFY(data.toByteArray().startsWith("bplist00"));
    }

    void convertsAnOldLibrary()
    {
        auto library = newLibrary();
        ManagedObjectContext &context = *library->context;
        const QString folder = writeSampleLibrary(QStringLiteral("Convert"));
        // Taken before importing, so the last comparison proves the import only read the old
        // folder.
        const QMap<QString, QByteArray> untouched = snapshot(folder);

        ImportStashly1 importer(&context, library->package);
        const ImportStashly1::Outcome outcome = importer.importFolder(folder);
        QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(u'\n')));
        // converted counts objects per entity, and both sample records must be among them.
        QCOMPARE(outcome.converted.value(Record::Entity), 2);
        QCOMPARE(outcome.foldersCopied, 2);
        QCOMPARE(outcome.inboxFilesCopied, 1);
        // No pending changes means the import saved its own work.
        QVERIFY(!context.hasChanges()); // saved

        Record *drill = recordWithID(context, kFirstID);
        QVERIFY(drill);
        QCOMPARE(drill->item(), QStringLiteral("Cordless Drill"));
        QCOMPARE(drill->model(), QStringLiteral("CD-18 <Pro> & more"));
        QCOMPARE(drill->vendorName(), QStringLiteral("Hardware Barn"));
        // The old record has no quantity, so the conversion is expected to set 1.
        QCOMPARE(drill->recordQty(), qlonglong(1));
        QCOMPARE(drill->purchasePrice(), 129.99);
        // The stored seconds 273512152.85076 plus 978307200 give 1251819352.85076 seconds. Rounded
        // to the millisecond, that is 1251819352851 ms since 1970.
        QCOMPARE(drill->purchaseDate(), QDateTime::fromMSecsSinceEpoch(qint64(1251819352851), Qt::UTC));
        // Old records carry no currency, so both currency fields are expected to take the default
        // symbol from Settings. That symbol must be set for the check to mean anything.
        const QString currency = Settings::value(Settings::defaultCurrencySymbol).toString();
        QVERIFY(!currency.isEmpty());
        QCOMPARE(drill->currency(), currency);
        QCOMPARE(drill->replacementCurrency(), currency);
        QCOMPARE(drill->notesPlainText(), QStringLiteral("Keep the receipt\nin the box"));
        QVERIFY(recordWithID(context, kSecondID)->notes().isNull());

        // Payment methods: the nameless one is named, and none of them is the default.
        const QList<ManagedObject *> unnamed
            = fetch(context, QStringLiteral("PaymentMethod"), QStringLiteral("methodName"), "Unnamed Payment");
        QCOMPARE(unnamed.size(), 1);
        // The source had this flag on; after import it must be off, and the bank must carry over.
        QCOMPARE(unnamed.first()->valueForKey(QStringLiteral("isDefaultPayment")), QVariant(false));
        QCOMPARE(unnamed.first()->valueForKey(QStringLiteral("bank")), QVariant("First Bank"));
        int defaultCount = 0;
        for (ManagedObject *method : fetch(context, QStringLiteral("PaymentMethod")))
            defaultCount += method->valueForKey(QStringLiteral("isDefaultPayment")).toBool();
        QCOMPARE(defaultCount, 1); // the library's own "Cash"

        // Reference objects present in both libraries end up once; new ones arrive.
        QCOMPARE(fetch(context, "Category", "categoryName", "Household").size(), 1);
        QCOMPARE(fetch(context, "Category", "categoryName", "Garage").size(), 1);
        // Garage comes only from the old library and is expected to get the category type "Stuff".
        QCOMPARE(fetch(context, "Category", "categoryName", "Garage").first()->valueForKey("categoryType"),
                 QVariant("Stuff"));
        QCOMPARE(fetch(context, "PaymentMethod", "methodName", "Cash").size(), 1);
        QCOMPARE(fetch(context, "Location", "locationName", "Home").size(), 1);
        // Attic was marked default in the old store but must not become a second default location.
        QCOMPARE(fetch(context, "Location", "locationName", "Attic").first()->valueForKey("isDefault"),
                 QVariant(false));
        // Household, Cash and Home match objects the new library already has, which gives the 3
        // counted here.
        QCOMPARE(outcome.duplicatesRemoved, 3);

        // The lists of names follow the records.
        QCOMPARE(fetch(context, "Vendor", "vendorName", "Hardware Barn").size(), 1);
        QCOMPARE(fetch(context, "Item", "itemName", "Cordless Drill").size(), 1);
        QCOMPARE(fetch(context, "Item", "itemName", "Lamp").size(), 1);
        QCOMPARE(fetch(context, "Manufacturer", "manufacturerName", "Acme Tools").size(), 1);

        // Files, thumbnail and the attachment entry.
        const QString files = RecordPackageFiles::filesFolder(library->package, kFirstID);
        // Record files land in the package folder for the record id, and inbox files in the
        // package's own StashInbox.
        QVERIFY(QFileInfo::exists(files + QStringLiteral("/manual.pdf")));
        QVERIFY(QFileInfo::exists(library->package + QStringLiteral("/StashInbox/scan.txt")));
        const QImage thumbnail(RecordPackageFiles::thumbnailPath(library->package, kFirstID), "JPEG");
        // The longer side is scaled to 512 and the 2:1 shape kept, so the 1600 by 800 photo gives
        // a 512 by 256 JPEG thumbnail.
        QCOMPARE(thumbnail.size(), QSize(512, 256));
        // The photo field now holds the record id rather than the old file name.
        QCOMPARE(drill->photo(), kFirstID);
        const QList<ManagedObject *> attached = drill->relatedObjects(drill->entity().relationshipIndex(u"fileData"));
        QCOMPARE(attached.size(), 1);
        // The old absolute path is cut to the bare file name, and the type is found from the file.
        QCOMPARE(attached.first()->valueForKey("fileName"), QVariant("manual.pdf"));
        QCOMPARE(attached.first()->valueForKey("fileType"), QVariant(TBXFileTypeDeterminator::TypePDF));

        // A second import brings nothing twice: no records, no files.
        const ImportStashly1::Outcome again = importer.importFolder(folder);
        QVERIFY(again.succeeded);
        QCOMPARE(again.converted.value(Record::Entity), 0);
        QCOMPARE(again.foldersCopied, 0);
        QCOMPARE(again.foldersPresent, 2);
        QCOMPARE(fetch(context, Record::Entity).size(), 2);

        QCOMPARE(snapshot(folder), untouched);
    }

    void runsTheFileWorkOnAWorkerThread()
    {
        auto library = newLibrary();
        const QString folder = writeSampleLibrary(QStringLiteral("Async"));
        ImportStashly1 importer(library->context.get(), library->package);
        // Set by the finished signal and empty until the background work is done.
        std::optional<ImportStashly1::Outcome> outcome;
        connect(&importer, &ImportStashly1::finished, this,
                [&outcome](const ImportStashly1::Outcome &o) { outcome = o; });
        QList<std::pair<qint64, qint64>> copying;
        connect(&importer, &ImportStashly1::progressChanged, this,
                [&copying](qint64 value, qint64 maximum, const QString &label) {
                    // Only progress of the copying phase is recorded, and other labels are
                    // ignored.
                    if (label == QLatin1String("Copying..."))
                        copying.append({ value, maximum });
                });

        // The start call returns at once with the work running, so isRunning is already true on
        // the next line.
        QVERIFY(importer.startImportOfStashlyDBFile(folder));
        QVERIFY(importer.isRunning());
        QVERIFY(!importer.startImportOfStashlyDBFile(folder)); // one import at a time
        // The macro keeps the event loop running while it waits, up to 30 s, which lets the
        // finished signal reach the lambda.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
        QVERIFY(!importer.isRunning());
        QVERIFY2(outcome->succeeded, qPrintable(outcome->failure));
        QCOMPARE(fetch(*library->context, Record::Entity).size(), 2);
        // One step per inbox file and record folder, up to the end.
        QVERIFY(!copying.isEmpty());
        // One inbox file and two record folders make 3 steps, so the last report must be 3 of 3.
        QCOMPARE(copying.last(), std::make_pair(qint64(3), qint64(3)));
    }

    void keyedArchiveNotes()
    {
        // An attributed string archived the way the first generation's store keeps transformable values.
        const QVariantMap archive {
            { "$archiver", "NSKeyedArchiver" },
            { "$top", QVariantMap { { "root", QVariant::fromValue(qint64(1)) } } },
            { "$objects",
              QVariantList { "$null", QVariantMap { { "NSString", QVariant::fromValue(qint64(2)) } },
                             QVariantMap { { "NS.string", "Bought on sale" } } } },
        };
        const QByteArray binary = PropertyList::toBinary(archive);
        QVERIFY(!binary.isEmpty());
        bool readable = false;
        // The value is passed as a type and base64 text, the form in which an old store keeps
        // binary attributes.
        const QString text = Stashly1ImportRecordMigrationClass::notesText(
            { QStringLiteral("binary"), QString::fromLatin1(binary.toBase64()) }, &readable);
        QVERIFY(readable);
        // UIDs written by our writer come back as integers; the text is reached through them.
        QCOMPARE(text, QStringLiteral("Bought on sale"));
        // A base64 value that is not a usable archive must leave readable false.
        Stashly1ImportRecordMigrationClass::notesText({ QStringLiteral("binary"), QStringLiteral("bm90IGEgcGxpc3Q=") },
                                                      &readable);
        QVERIFY(!readable);
    }

    void damagedStores_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<bool>("imports"); // false: stops before anything is copied
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("problem");

        const QByteArray sample = OldLibraryWriter::storeXml(sampleStore());
        // Cutting 40 bytes past the start of the lamp record ends the XML inside it. The drill
        // record before it stays whole and is still imported.
        const qsizetype cut = sample.indexOf("id=\"z111\"") + 40;
        QTest::newRow("truncated") << sample.left(cut) << true << 1 << "damaged at line";

        // Entity a is 10 characters, and each of b through j is ten references to the one before,
        // so &j; would expand to 10 to the tenth characters. The import must stop at the
        // declarations instead of expanding them.
        QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE database [\n<!ENTITY a \"aaaaaaaaaa\">\n";
        for (int i = 1; i < 10; ++i)
            bomb += QStringLiteral("<!ENTITY %1 \"%2\">\n")
                        .arg(QChar('a' + i))
                        .arg(QString(QStringLiteral("&%1;").arg(QChar('a' + i - 1))).repeated(10))
                        .toLatin1();
        bomb += "]>\n<database><object type=\"RECORD\" id=\"z102\"><attribute name=\"item\" "
                "type=\"string\">&j;</attribute></object></database>\n";
        QTest::newRow("entity expansion") << bomb << false << 0 << "declares entities";

        QList<Object> dangling = sampleStore();
        // Index 8 is the drill record, whose filedata relationship now names z109 and the missing
        // z999. The import still keeps both records and reports the missing id.
        std::get<2>(dangling[8].relationships[0]) = QStringLiteral("z109 z999");
        QTest::newRow("dangling reference")
            << OldLibraryWriter::storeXml(dangling) << true << 2 << "names z999, which is not in the store";

        QList<Object> unknown = sampleStore();
        // This row adds an entity kind the reader does not know, an attribute with an unknown
        // type, and warrantylengthnumber again with type int64. Both records must still arrive.
        unknown << Object { QStringLiteral("GADGET"), QStringLiteral("z130") }.attr("name", "string", "x");
        unknown[9].attr(QStringLiteral("condition"), QStringLiteral("quaternion"), QStringLiteral("1+2i"));
        unknown[9].attr(QStringLiteral("warrantylengthnumber"), QStringLiteral("int64"), QStringLiteral("3"));
        QTest::newRow("unknown types") << OldLibraryWriter::storeXml(unknown) << true << 2 << "unknown kind \"GADGET\"";

        // Bytes that are not XML at all must stop the import before any record.
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n garbage") << false << 0 << "not readable XML";
        // An entity the document never declares must be an error, not be resolved from elsewhere.
        QTest::newRow("undeclared entity")
            << QByteArray("<database><object type=\"RECORD\" id=\"z102\"><attribute name=\"recordid\" "
                          "type=\"double\">1</attribute><attribute name=\"item\" "
                          "type=\"string\">&secret;</attribute></object></database>")
            << false << 0 << "Entity 'secret' not declared";
    }
    void damagedStores()
    {
        QFETCH(QByteArray, store);
        QFETCH(bool, imports);
        QFETCH(int, records);
        QFETCH(QString, problem);

        auto library = newLibrary();
        ManagedObjectContext &context = *library->context;
        const QString folder = writeSampleLibrary(QStringLiteral("Damaged-") + QTest::currentDataTag());
        // The sample library is written whole and then its store file is replaced, so the record
        // folders and inbox exist while only the store is damaged.
        OldLibraryWriter::writeFile(folder + QStringLiteral("/Stashly.xml"), store);
        const QMap<QString, QByteArray> untouched = snapshot(folder);
        // When the import stops, this list is compared afterwards to prove no file was copied.
        const QStringList filesBefore = QDir(library->package + QStringLiteral("/Files")).entryList();

        ImportStashly1 importer(&context, library->package);
        const ImportStashly1::Outcome outcome = importer.importFolder(folder);
        // The expected text may be in any problem or in the failure message, so they are searched
        // together.
        const QString report = (outcome.problems + QStringList(outcome.failure)).join(u'\n');
        QCOMPARE(outcome.succeeded, imports);
        QCOMPARE(fetch(context, Record::Entity).size(), records);
        QVERIFY2(report.contains(problem), qPrintable(report));
        if (!imports)
            QCOMPARE(QDir(library->package + QStringLiteral("/Files")).entryList(), filesBefore);
        // Stopped and partial imports alike must leave no unsaved changes.
        QVERIFY(!context.hasChanges());
        QCOMPARE(snapshot(folder), untouched);
    }

    void linksAndPipesInTheOldFolderAreNotFollowed()
    {
        auto library = newLibrary();
        const QString folder = writeSampleLibrary(QStringLiteral("Hostile"));
        const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
        OldLibraryWriter::writeFile(secret, "not for the library");
        const QString record = folder + QStringLiteral("/Repository/") + kSecondID;
        // This is a link inside a record folder that points to a file outside the library.
        QVERIFY(QFile::link(secret, record + QStringLiteral("/link.txt")));
        // This link is named like a record folder but points at the temporary folder that holds
        // the library itself.
        QVERIFY(QFile::link(m_dir.path(), folder + QStringLiteral("/Repository/310000000.000000")));
        // A pipe would block any reader until a writer opened it.
        QCOMPARE(mkfifo(QFile::encodeName(record + QStringLiteral("/pipe")).constData(), 0600), 0);
        const QMap<QString, QByteArray> untouched = snapshot(folder);

        ImportStashly1 importer(library->context.get(), library->package);
        const ImportStashly1::Outcome outcome = importer.importFolder(folder);
        QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
        const QString copied = RecordPackageFiles::filesFolder(library->package, kSecondID);
        // The regular file beside them is still copied, so one bad entry does not stop the rest of
        // the folder.
        QVERIFY(QFileInfo::exists(copied + QStringLiteral("/a.txt")));
        QVERIFY(!QFileInfo::exists(copied + QStringLiteral("/link.txt")));
        QVERIFY(!QFileInfo::exists(copied + QStringLiteral("/pipe")));
        QVERIFY(!QFileInfo::exists(library->package + QStringLiteral("/Files/310000000.000000")));
        const QString report = outcome.problems.join(u'\n');
        QVERIFY2(report.contains(QStringLiteral("link.txt is a link")) && report.contains("pipe is not a file"),
                 qPrintable(report));
        QCOMPARE(snapshot(folder), untouched);
    }

    void locatorFindsTheOldLibrary()
    {
        const QString home = QDir::homePath();
        const QString library = Stashly1DBLocator::userLibraryDirectory();
        // The locator looks under the home folder's Library. Clearing it first means leftovers
        // from earlier runs cannot decide the result.
        QCOMPARE(library, home + QStringLiteral("/Library"));
        QDir(library).removeRecursively();
        QCOMPARE(Stashly1DBLocator::checkForPreviousStashly1Data(), QString());

        // The application-support folder counts only with both the store and the record folder.
        const QString support = library + QStringLiteral("/Application Support/Stashly");
        OldLibraryWriter::writeFile(support + QStringLiteral("/Stashly.xml"), "<database/>");
        // A store without the Repository folder does not count.
        QCOMPARE(Stashly1DBLocator::checkForPreviousStashly1Data(), QString());
        QDir().mkpath(support + QStringLiteral("/Repository"));
        QCOMPARE(Stashly1DBLocator::checkForPreviousStashly1Data(), support);

        // The folder the preferences name comes first.
        const QString elsewhere = writeSampleLibrary(QStringLiteral("Elsewhere"));
        OldLibraryWriter::writeFile(
            library + QStringLiteral("/Preferences/") + Stashly1DBLocator::preferencesFileName,
            PropertyList::toBinary(QVariantMap { { Stashly1DBLocator::libraryRootPathKey, elsewhere } }));
        // The folder named in the preferences wins over the application-support folder.
        QCOMPARE(Stashly1DBLocator::checkForPreviousStashly1Data(), elsewhere);

        // A pipe in place of the preferences is passed over, not waited on.
        const QString prefs = library + QStringLiteral("/Preferences/") + Stashly1DBLocator::preferencesFileName;
        QVERIFY(QFile::remove(prefs));
        QCOMPARE(::mkfifo(QFile::encodeName(prefs).constData(), 0600), 0);
        // With a pipe in place of the preferences, the locator returns without blocking and falls
        // back to the application-support folder.
        QCOMPARE(Stashly1DBLocator::checkForPreviousStashly1Data(), support);
        QVERIFY(QFile::remove(prefs));
        // The preferences are written again so the welcome sheet below finds the same library.
        OldLibraryWriter::writeFile(
            prefs, PropertyList::toBinary(QVariantMap { { Stashly1DBLocator::libraryRootPathKey, elsewhere } }));

        // The welcome sheet offers it.
        TBXFirstRunSetup::setOldLibraryLocator(&Stashly1DBLocator::checkForPreviousStashly1Data);
        TestLibrary fresh;
        TBXFirstRunSetup setup(fresh.context.get());
        setup.sheetDidLoad();
        TBXFirstRunSetup::setOldLibraryLocator({});
        QCOMPARE(setup.mainButtonTitle(), QStringLiteral("Next"));
        // The welcome sheet must show the path the preferences named.
        QVERIFY(setup.importPathTextString().contains(elsewhere));
    }
};

// Runs the tests with a non-GUI application object, and the moc include supplies the meta-object
// code for the class defined in this file.
QTEST_GUILESS_MAIN(TestImportOld)
#include "tst_importold.moc"
