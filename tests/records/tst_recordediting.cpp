/*
 * Qt tests for RecordController and its RecordEditor, run against a real ManagedObjectContext
 * stored in a temporary package directory. init builds the package folders, opens the store, wires
 * an ArrayController in as the record list, adds a "Tools" category and fixes the Clock so that
 * date-derived texts are stable. cleanup tears everything down. Records come from
 * addNewRecordMenuButton, and selection goes through the list controller. Each test then checks
 * record values, custom-field name=value pairs, files and thumbnails on disk, and that the
 * operation left no unsaved changes.
 */
#include "base/Clock.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "records/ContactLinks.h"
#include "records/RecordController.h"
#include "records/RecordEditor.h"
#include "records/RecordPackageFiles.h"
#include "store/ArrayController.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The record controller's editing operations: duplicating with files and
// thumbnail, custom fields, the pickers, the payment method's warranty and
// the category's templates.
class TestRecordEditing : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Package directory inside the temporary dir. The store file, per-record files and thumbnails
    // all live under it.
    QString m_package;
    std::unique_ptr<ManagedObjectContext> m_context;
    std::unique_ptr<RecordController> m_controller;
    std::unique_ptr<ArrayController> m_list;

    // Inserts an object of the entity and sets each key in turn. Nothing is saved here.
    ManagedObject *insert(const QString &entity, const QVariantMap &values)
    {
        ManagedObject *o = m_context->insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            o->setValue(it.key(), it.value());
        return o;
    }

    // Resolves the relationship by name to its index and returns the related objects.
    static QList<ManagedObject *> membersOf(const ManagedObject *o, const QString &key)
    {
        return o->relatedObjects(o->entity().relationshipIndex(key));
    }

    // One "name=text" entry per custom field, in relationship order. Tests compare whole lists, so
    // both order and empty values matter.
    static QStringList fieldNames(const Record *r)
    {
        QStringList names;
        for (const ManagedObject *f : membersOf(r, QStringLiteral("customField")))
            names << f->valueForKey(QStringLiteral("cfName")).toString() + QLatin1Char('=')
                    + f->valueForKey(QStringLiteral("cfTextField")).toString();
        return names;
    }

    // Returns an empty array when the file cannot be opened, so a missing file compares as empty
    // instead of failing here.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A failed QVERIFY returns only from this helper. The failure is still recorded for the test.
    static void write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    void select(const QList<Record *> &records)
    {
        // setSelectedObjects takes ManagedObject pointers, so the records are copied into a list
        // of the base type.
        QList<ManagedObject *> objects(records.cbegin(), records.cend());
        m_list->setSelectedObjects(objects);
    }

    // Creates a record in the selected category. Delayed notification is switched off so that the
    // test's later setters are not held back.
    Record *newRecord()
    {
        Record *r = m_controller->addNewRecordMenuButton();
        r->setDelayNotification(false);
        return r;
    }

private slots:
    // Registers Record once for the whole run, before init opens any context.
    void initTestCase() { Record::registerClass(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_package = m_dir->filePath(QStringLiteral("Library.stashlyd"));
        // The four folders a package needs. Duplication is later checked to leave Temp empty.
        for (const char *folder : { "Files", "Thumbnails", "StashInbox", "Temp" })
            QDir(m_package).mkpath(QLatin1String(folder));
        QString error;
        // CreateIfMissing makes a new store file inside the fresh package. On failure, error
        // explains why, and QVERIFY2 prints it.
        m_context = ManagedObjectContext::open(QDir(m_package).filePath(QStringLiteral("sqldata")),
                                               ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        QVERIFY2(m_context, qPrintable(error));
        m_controller = std::make_unique<RecordController>(m_context.get(), m_package);
        m_list = std::make_unique<ArrayController>(m_context.get(), Record::Entity);
        // Lets the list fetch the records itself, so new records can be selected in it.
        m_list->setAutomaticallyPreparesContent(true);
        m_controller->setRecordArrayControllers(m_list.get(), nullptr);
        insert(QStringLiteral("Category"), { { "categoryName", "Tools" }, { "categoryType", "Stuff" } });
        // New records from addNewRecordMenuButton take this category.
        m_controller->setSelectedCategoryName(QStringLiteral("Tools"));
        // Expiration texts count days from now. Freezing the clock lets the tests compare exact
        // texts such as "730 Days".
        Clock::setNow(QDateTime(QDate(2024, 5, 10), QTime(9, 30), Qt::UTC));
    }

    // The controller and the list are reset before the context they point into.
    void cleanup()
    {
        m_controller.reset();
        m_list.reset();
        m_context.reset();
        Clock::reset();
    }

    void duplicateCopiesValuesFilesAndThumbnail()
    {
        Record *drill = newRecord();
        drill->setItem(QStringLiteral("Drill"));
        drill->setPurchasePrice(129.5);
        drill->setPurchaseDate(QDateTime(QDate(2023, 5, 10), QTime(12, 0), Qt::UTC));
        drill->setWarrantyLengthNumber(2);
        drill->setWarrantyLengthIncrement(QStringLiteral("Years"));
        drill->setTags(QStringLiteral("garage,tools"));
        RecordEditor::setCustomFieldValue(drill, QStringLiteral("Voltage"), QStringLiteral("18 V"));
        const QString folder = RecordPackageFiles::filesFolder(m_package, drill->recordIDText());
        ToManySet files = drill->mutableSetValueForKey(QStringLiteral("fileData"));
        // Three file entries: one that gets a file on disk, one with no file, and one whose name
        // contains parent-directory parts.
        for (const char *name : { "receipt.pdf", "missing.pdf", "../../escape.txt" }) {
            files.addObject(
                insert(QStringLiteral("FileData"),
                       { { "fileName", QString::fromLatin1(name) }, { "displayName", QString::fromLatin1(name) } }));
        }
        write(QDir(folder).filePath(QStringLiteral("receipt.pdf")), "%PDF receipt");
        // Where the crafted name points: the package itself.
        write(QDir(m_package).filePath(QStringLiteral("escape.txt")), "outside");
        // Gives the source a thumbnail so the copy's thumbnail can be compared byte for byte.
        write(RecordPackageFiles::thumbnailPath(m_package, drill->recordIDText()), "drill picture");
        QVERIFY(m_context->save());

        // Moving to another category afterwards: the duplicate keeps the source's.
        m_controller->setSelectedCategoryName(QStringLiteral("Unfiled"));
        select({ drill });
        // duplicateRecord works on the list's selection and returns the new records.
        const QList<Record *> copies = m_controller->duplicateRecord();
        QCOMPARE(copies.size(), 1);
        Record *copy = copies.first();
        QVERIFY(copy->recordID() != drill->recordID());
        // The copy gets a new ID, the item name with " Copy" appended, the same values and custom
        // fields, and a photo field that names its own ID.
        QCOMPARE(copy->item(), QStringLiteral("Drill Copy"));
        QCOMPARE(copy->category(), QStringLiteral("Tools"));
        QCOMPARE(copy->purchasePrice(), 129.5);
        QCOMPARE(copy->purchaseDate(), drill->purchaseDate());
        QCOMPARE(copy->expirationDate(), drill->expirationDate());
        QCOMPARE(copy->tags(), QStringLiteral("garage,tools"));
        QCOMPARE(copy->photo(), copy->recordIDText());
        QCOMPARE(fieldNames(copy), QStringList { "Voltage=18 V" });
        // Only the file that could be copied stays listed; nothing left the package.
        const QList<ManagedObject *> copiedFiles = membersOf(copy, QStringLiteral("fileData"));
        QCOMPARE(copiedFiles.size(), 1);
        QCOMPARE(copiedFiles.first()->valueForKey(QStringLiteral("fileName")).toString(),
                 QStringLiteral("receipt.pdf"));
        const QString copyFolder = RecordPackageFiles::filesFolder(m_package, copy->recordIDText());
        QCOMPARE(contents(QDir(copyFolder).filePath(QStringLiteral("receipt.pdf"))), QByteArray("%PDF receipt"));
        // The copy's folder holds just the one file, so neither the missing name nor the
        // parent-directory name produced anything.
        QCOMPARE(QDir(copyFolder).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList { "receipt.pdf" });
        QCOMPARE(contents(RecordPackageFiles::thumbnailPath(m_package, copy->recordIDText())),
                 QByteArray("drill picture"));
        // No temporary files are left behind.
        QVERIFY(QDir(QDir(m_package).filePath(QStringLiteral("Temp"))).entryList(QDir::Files).isEmpty());
        QCOMPARE(contents(QDir(m_package).filePath(QStringLiteral("escape.txt"))), QByteArray("outside"));
        // The source keeps all three of its entries.
        QCOMPARE(membersOf(drill, QStringLiteral("fileData")).size(), 3);
        QVERIFY(!m_context->hasChanges());
    }

    void duplicateWithoutSourcePictureKeepsThePlaceholder()
    {
        Record *r = newRecord();
        // The remove succeeds, so a new record starts with a thumbnail file.
        QVERIFY(QFile::remove(RecordPackageFiles::thumbnailPath(m_package, r->recordIDText())));
        // duplicateRecords takes the records directly, with no selection needed.
        const QList<Record *> copies = m_controller->editing().duplicateRecords({ r });
        QCOMPARE(copies.size(), 1);
        QCOMPARE(contents(RecordPackageFiles::thumbnailPath(m_package, copies.first()->recordIDText())),
                 RecordPackageFiles::placeholderImageData());
    }

    // Clothes has a Colour template field, so each new record in it starts with an empty Colour.
    void duplicateSeveralAndFillTemplates()
    {
        ManagedObject *clothes
            = insert(QStringLiteral("Category"), { { "categoryName", "Clothes" }, { "categoryType", "Stuff" } });
        clothes->mutableSetValueForKey(QStringLiteral("customField"))
            .addObject(insert(QStringLiteral("CustomField"),
                              { { "customFieldName", "Colour" }, { "customFieldType", "Text Field" } }));
        m_controller->setSelectedCategoryName(QStringLiteral("Clothes"));
        Record *a = newRecord();
        a->setItem(QStringLiteral("Coat"));
        RecordEditor::setCustomFieldValue(a, QStringLiteral("Colour"), QStringLiteral("red"));
        Record *b = newRecord();
        b->setItem(QStringLiteral("Hat"));
        // Selected with Hat first, but the copies follow the list.
        select({ b, a });
        // In the order of the record list.
        const QList<Record *> copies = m_controller->duplicateRecord();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0)->item(), QStringLiteral("Coat Copy"));
        QCOMPARE(copies.at(1)->item(), QStringLiteral("Hat Copy"));
        // The template value the new record starts with takes the source's value.
        QCOMPARE(fieldNames(copies.at(0)), QStringList { "Colour=red" });
        // Hat had no Colour value, so its copy keeps the template's empty text.
        QCOMPARE(fieldNames(copies.at(1)), QStringList { "Colour=" });
    }

    void customFieldsAndPurchaseDate()
    {
        RecordEditor &editing = m_controller->editing();
        // With no selected record, no field is added.
        QVERIFY(!editing.addCustomField()); // nothing selected
        Record *r = newRecord();
        select({ r });
        // A new record starts with a purchase date.
        QVERIFY(r->purchaseDate().isValid());
        QVERIFY(editing.clearPurchaseDate());
        QVERIFY(!r->purchaseDate().isValid());
        // With no purchase date, the expiration text falls back to "0 Days".
        QCOMPARE(r->expirationDate(), QStringLiteral("0 Days"));
        QVERIFY(editing.addCustomField());
        QVERIFY(editing.addCustomField());
        // Each added field is named "Custom" with empty text.
        QCOMPARE(fieldNames(r), (QStringList { "Custom=", "Custom=" }));
        // An index past the end is rejected, while index 0 removes one of the two fields.
        QVERIFY(!editing.deleteCustomField(5));
        QVERIFY(editing.deleteCustomField(0));
        QCOMPARE(fieldNames(r).size(), 1);
        QVERIFY(!m_context->hasChanges());
    }

    void pickers()
    {
        // The default location already exists, so creating Shed should bring the count to two.
        insert(QStringLiteral("Location"), { { "locationName", "Home" }, { "isDefault", true } });
        Record *a = newRecord();
        Record *b = newRecord();
        select({ a, b });
        RecordEditor &editing = m_controller->editing();
        // Choosing Shed twice creates a single Location, and an empty name changes nothing. So
        // there are two locations in all, and both selected records show Shed.
        editing.locationSelected(QStringLiteral("Shed"), true);
        editing.locationSelected(QStringLiteral("Shed"), true);
        editing.locationSelected(QString(), true);
        QCOMPARE(m_context->executeFetchRequest({ QStringLiteral("Location"), {}, {}, 0 }).size(), 2);
        QCOMPARE(a->location(), QStringLiteral("Shed"));
        QCOMPARE(b->location(), QStringLiteral("Shed"));

        int updates = 0;
        // Counts update requests while the manufacturer picker is used, and the observer is
        // removed right after.
        EventBus::instance().observe(this, Events::TBXRecordControllerReqUpdate, [&](const Event &) { ++updates; });
        editing.manufacturerSelected(QString(), true);
        editing.manufacturerSelected(QStringLiteral("Acme"), false);
        EventBus::instance().remove(this);
        // One request per call, whatever the name or flag. A single Manufacturer exists
        // afterwards, and a's manufacturer stays empty.
        QCOMPARE(updates, 2);
        QCOMPARE(m_context->executeFetchRequest({ QStringLiteral("Manufacturer"), {}, {}, 0 }).size(), 1);
        QCOMPARE(a->manufacturer(), QString());

        a->setInsurancePolicyName(QStringLiteral("Home"));
        a->setInsuranceCoverageName(QStringLiteral("Jewellery"));
        b->setInsuranceCoverageName(QStringLiteral("Tools"));
        // Setting a policy clears the coverage name on every selected record, whichever policy
        // they named before.
        editing.insurancePolicySet(QStringLiteral("Home"));
        QCOMPARE(a->insuranceCoverageName(), QString());
        QCOMPARE(b->insuranceCoverageName(), QString());
        QVERIFY(!m_context->hasChanges());
    }

    void paymentMethodWarranty()
    {
        // Gold Card adds one year of warranty, while Cash adds none.
        insert(QStringLiteral("PaymentMethod"),
               { { "methodName", "Gold Card" },
                 { "warrantyAddon", true },
                 { "automaticWarrantyNumber", 1 },
                 { "automaticWarrantyIncrement", "Years" } });
        insert(QStringLiteral("PaymentMethod"), { { "methodName", "Cash" } });
        Record *r = newRecord();
        // The purchase is one year before the frozen clock, with a two-year warranty.
        r->setPurchaseDate(QDateTime(QDate(2023, 5, 10), QTime(9, 30), Qt::UTC));
        r->setWarrantyLengthNumber(2);
        r->setWarrantyLengthIncrement(QStringLiteral("Years"));
        select({ r });
        const QString twoYears = r->expirationDate();
        // Choosing a method with an add-on turns the record's add-on on and copies the method's
        // length into the extra warranty fields.
        m_controller->editing().paymentMethodSelected(QStringLiteral("Gold Card"));
        QVERIFY(r->addon());
        QCOMPARE(r->xWarrantyLengthNumber(), 1);
        QCOMPARE(r->xWarrantyLengthIncrement(), QStringLiteral("Years"));
        // Three years from purchase, one of them gone.
        QCOMPARE(r->expirationDate(), QStringLiteral("730 Days"));
        // A method without an add-on turns it off, and the expiration returns to the two-year
        // value.
        m_controller->editing().paymentMethodSelected(QStringLiteral("Cash"));
        QVERIFY(!r->addon());
        QCOMPARE(r->expirationDate(), twoYears);
        // An unknown method name leaves the add-on off.
        m_controller->editing().paymentMethodSelected(QStringLiteral("Nobody's"));
        QVERIFY(!r->addon());
    }

    void movingToACategoryAddsItsTemplates()
    {
        ManagedObject *clothes
            = insert(QStringLiteral("Category"), { { "categoryName", "Clothes" }, { "categoryType", "Stuff" } });
        for (const char *name : { "Colour", "Size" })
            clothes->mutableSetValueForKey(QStringLiteral("customField"))
                .addObject(
                    insert(QStringLiteral("CustomField"),
                           { { "customFieldName", QString::fromLatin1(name) }, { "customFieldType", "Text Field" } }));
        // The record starts in Tools, which has no templates, and gets a Size value of its own.
        Record *r = newRecord();
        RecordEditor::setCustomFieldValue(r, QStringLiteral("Size"), QStringLiteral("L"));
        r->setCategory(QStringLiteral("Clothes"));
        // Only the missing Colour template is added, after the existing field. Size keeps its
        // value L.
        QCOMPARE(fieldNames(r), (QStringList { "Size=L", "Colour=" }));
        // Leaving the category removes no fields, and an unknown category adds none.
        r->setCategory(QStringLiteral("Tools"));
        QCOMPARE(fieldNames(r), (QStringList { "Size=L", "Colour=" }));
        r->setCategory(QStringLiteral("No Such"));
        QCOMPARE(fieldNames(r).size(), 2);
    }

    void vendorContact()
    {
        ContactLinks vendors(m_context.get(), ContactLinks::Kind::Vendor);
        // Without the create flag, an unknown name returns null. A blank name returns null even
        // with the flag.
        QVERIFY(!vendors.entryNamed(QStringLiteral("Acme")));
        QVERIFY(!vendors.entryNamed(QStringLiteral(" "), true));
        ManagedObject *acme = vendors.entryNamed(QStringLiteral("Acme"), true);
        QVERIFY(acme);
        // A second create call for the same name returns the same object.
        QCOMPARE(vendors.entryNamed(QStringLiteral("Acme"), true), acme);
        QVERIFY(vendors.mailtoURL(acme).isEmpty());
        QVERIFY(vendors.websiteURL(acme).isEmpty());
        // Spaces around the address are trimmed before the mailto URL is built.
        QVERIFY(vendors.setEmail(acme, QStringLiteral(" sales@acme.example ")));
        // The website text is stored as a full http URL, as the expected value below shows.
        QVERIFY(vendors.setWebsite(acme, QStringLiteral("acme//store")));
        QCOMPARE(vendors.mailtoURL(acme), QUrl(QStringLiteral("mailto:sales@acme.example")));
        QCOMPARE(acme->valueForKey(QStringLiteral("vendorWebsite")).toString(),
                 QStringLiteral("http://acme.com/store"));
        // The vendor edits are expected to leave the context saved.
        QVERIFY(!m_context->hasChanges());
        // The empty entry of the pop-over's "+" button.
        ManagedObject *blank = m_controller->editing().addMfg();
        QCOMPARE(blank->entityName(), QStringLiteral("Manufacturer"));
        QVERIFY(!blank->valueForKey(QStringLiteral("manufacturerName")).isValid());
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordEditing)
#include "tst_recordediting.moc"
