/*
 * Tests that TagController keeps one master list of tag names, held as tag objects in the context,
 * in step with each record's comma-joined tag text. Each test opens a fresh store file and builds
 * a controller over it. A selection-changed event on the shared bus names the records, and field
 * edits, deletions and setTags then act on those records. Results are read back from the records'
 * tag text, the master list, the field tokens and whether the context still has unsaved changes.
 */
#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "records/TagController.h"
#include "store/ManagedObjectContext.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The master list of tags and the records' tag texts kept in step.
class TestTags : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts opened stores, so init() gives each test its own file name in the temporary folder.
    int m_n = 0;
    std::unique_ptr<ManagedObjectContext> m_context;
    std::unique_ptr<TagController> m_tags;

    // Inserts a record with the given tag text but does not save it; tests that need a clean
    // context save afterwards.
    Record *record(const QString &tags)
    {
        Record *r = Record::from(m_context->insertNewObject(Record::Entity));
        r->setTags(tags);
        return r;
    }

    // Posts the selection the way the record list does; the controller's field and deleteTag then
    // work on the records named in this event.
    void select(const QList<ManagedObject *> &records)
    {
        QVariantList assets;
        for (ManagedObject *r : records)
            assets << QVariant::fromValue(r);
        EventBus::instance().post(Events::TBXRecordListSelectionChanged, this,
                                  { { EventKeys::selectedAssets, assets } });
    }

    // Adds master-list entries directly as tag objects and saves them, without going through the
    // controller.
    void addTags(const QStringList &names)
    {
        for (const QString &name : names)
            m_context->insertNewObject(TagController::Entity)->setValue(TagController::NameKey, name);
        QVERIFY(m_context->save());
    }

private slots:
    void initTestCase() { Record::registerClass(); }

    void init()
    {
        QString error;
        m_context = ManagedObjectContext::open(m_dir.filePath(QString::number(++m_n)),
                                               ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        QVERIFY2(m_context, qPrintable(error));
        m_tags = std::make_unique<TagController>(m_context.get());
    }

    void cleanup()
    {
        // The controller was built over a raw pointer to the context, so it is released first.
        m_tags.reset();
        m_context.reset();
    }

    void typingMakesEachNameOnce()
    {
        // Surrounding spaces are trimmed; typing the same name again returns it without a second
        // entry, while a different case makes a separate tag.
        QCOMPARE(m_tags->tokenForText(QStringLiteral(" garage ")), QStringLiteral("garage"));
        QCOMPARE(m_tags->tokenForText(QStringLiteral("garage")), QStringLiteral("garage"));
        QCOMPARE(m_tags->tokenForText(QStringLiteral("Garage")), QStringLiteral("Garage"));
        // No token, and no tag, for what cannot be a name.
        QCOMPARE(m_tags->tokenForText(QStringLiteral("a,b")), QString());
        QCOMPARE(m_tags->tokenForText(QStringLiteral("   ")), QString());
        QCOMPARE(m_tags->getAppTagArray(), (QStringList { "garage", "Garage" }));
    }

    void completions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("prefix") << "ga" << QStringList { "garage", "garden" };
        QTest::newRow("other case does not match") << "Ga" << QStringList {};
        QTest::newRow("whole name") << "tools" << QStringList { "tools" };
        // An empty prefix offers every tag, ordered as if all were lower case: Attic, garage,
        // garden, tools.
        QTest::newRow("sorted without regard to case") << "" << QStringList { "Attic", "garage", "garden", "tools" };
    }

    void completions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        addTags({ "tools", "garden", "Attic", "garage" });
        QCOMPARE(m_tags->completions(typed), offered);
    }

    void fieldStoresOnEverySelectedRecord()
    {
        Record *a = record(QStringLiteral("old"));
        Record *b = record(QString());
        QVERIFY(m_context->save());
        select({ a, b });
        // The field text is split at commas and trimmed, then stored without spaces on both
        // records and saved, as the hasChanges check below shows.
        QVERIFY(m_tags->handleTagFieldChanged(QStringLiteral("garage, tools")));
        QCOMPARE(a->tags(), QStringLiteral("garage,tools"));
        QCOMPARE(b->tags(), QStringLiteral("garage,tools"));
        QCOMPARE(m_tags->getAppTagArray(), (QStringList { "garage", "tools" }));
        QVERIFY(!m_context->hasChanges());
        // Clearing the field stores an empty text.
        QVERIFY(m_tags->handleTagFieldChanged(QString()));
        QCOMPARE(a->valueForKey(QStringLiteral("tags")), QVariant(QString()));
    }

    void deletingATagTakesItOffTheSelectedRecords()
    {
        addTags({ "garage", "tools" });
        Record *selected = record(QStringLiteral("garage,tools"));
        Record *other = record(QStringLiteral("tools,garage"));
        QVERIFY(m_context->save());
        select({ selected });
        // The spy is made after select, so the one signal counted comes from the deletion.
        QSignalSpy field(m_tags.get(), &TagController::fieldTokensChanged);
        QCOMPARE(m_tags->fieldTokens(), (QStringList { "garage", "tools" }));
        QVERIFY(m_tags->deleteTag(QStringLiteral("tools")));
        QCOMPARE(selected->tags(), QStringLiteral("garage"));
        QCOMPARE(m_tags->fieldTokens(), QStringList { "garage" });
        QCOMPARE(field.count(), 1);
        // Others keep the name until they are selected when a tag goes.
        QCOMPARE(other->tags(), QStringLiteral("tools,garage"));
        QCOMPARE(m_tags->getAppTagArray(), QStringList { "garage" });
        QVERIFY(!m_context->hasChanges());
        // The name is no longer in the master list, so a second delete reports failure.
        QVERIFY(!m_tags->deleteTag(QStringLiteral("tools")));
    }

    void setTagsKeepsTheMasterList()
    {
        Record *r = record(QString());
        QString error;
        // One empty name fails the whole call with a message and leaves both the record and the
        // master list untouched.
        QVERIFY(!m_tags->setTags({ r }, { "fine", "" }, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(r->tags().isEmpty());
        QVERIFY(m_tags->getAppTagArray().isEmpty());
        // Duplicates are dropped, keeping first order on the record (b,a), while the master list
        // comes back as a, b.
        QVERIFY(m_tags->setTags({ r }, { "b", "a", "b" }, &error));
        QCOMPARE(r->tags(), QStringLiteral("b,a"));
        QCOMPARE(m_tags->getAppTagArray(), (QStringList { "a", "b" }));
    }
};

QTEST_GUILESS_MAIN(TestTags)
#include "tst_tags.moc"
