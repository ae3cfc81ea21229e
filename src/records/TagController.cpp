/*
 * Keeps the tag text stored on records and the Tag objects in the context in step, and tells the
 * view what the tag field shows. The event bus drives it: selection events replace m_selected and,
 * for one record, set the field tokens, and a change in this context whose first deleted object is
 * a Tag prunes unknown names from the selected records. Tag names are fetched and sorted
 * case-insensitively each time they are needed, so nothing is cached. setTags validates names,
 * makes missing Tags, writes the joined text and commits; deleteTag processes pending changes
 * before its commit.
 */
#include "records/TagController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "core/Record.h"
#include "core/SaveFailureConvention.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"

#include <QSet>

#include <algorithm>

namespace {

// A selection payload may hold one object or a list; null pointers and entries that are not
// objects are dropped.
QList<ManagedObject *> assetsOf(const QVariant &value)
{
    QList<ManagedObject *> records;
    if (value.metaType() == QMetaType::fromType<ManagedObject *>()) {
        if (auto *r = value.value<ManagedObject *>())
            records.append(r);
        return records;
    }
    for (const QVariant &v : value.toList())
        if (auto *r = v.value<ManagedObject *>())
            records.append(r);
    return records;
}

} // namespace

TagController::TagController(ManagedObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    EventBus &bus = EventBus::instance();
    for (const QString &name : { Events::TBXRecordListSelectionChanged, Events::TBXImageBrowserSelectionChanged })
        bus.observe(this, name, [this](const Event &e) {
            setSelectedRecords(assetsOf(e.userInfo.value(EventKeys::selectedAssets)));
        });
    bus.observe(this, Events::ManagedObjectContextObjectsDidChange, [this](const Event &e) {
        // Change events from other contexts are ignored.
        if (e.object == m_context)
            handleMOCChange(e.userInfo);
    });
}

TagController::~TagController()
{
    EventBus::instance().remove(this);
}

QList<ManagedObject *> TagController::sortedTags() const
{
    QList<ManagedObject *> tags = m_context->executeFetchRequest({ Entity, {}, {}, 0 });
    // stable_sort keeps fetch order among names equal when case is ignored, such as "Red" and
    // "red".
    std::stable_sort(tags.begin(), tags.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return a->valueForKey(NameKey).toString().compare(b->valueForKey(NameKey).toString(), Qt::CaseInsensitive) < 0;
    });
    return tags;
}

ManagedObject *TagController::tagNamed(const QString &name) const
{
    // Matches the stored name exactly and fetches at most one object, so with duplicate names the
    // first found is returned.
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { Entity, Predicate::fromFormat(QStringLiteral("%K == %@"), { NameKey, name }), {}, 1 });
    return found.isEmpty() ? nullptr : found.first();
}

QStringList TagController::getAppTagArray() const
{
    QStringList names;
    for (const ManagedObject *t : sortedTags())
        names.append(t->valueForKey(NameKey).toString());
    return names;
}

QStringList TagController::completions(const QString &substring) const
{
    QStringList names;
    // Filtering keeps list order, so results stay sorted case-insensitively although the match is
    // case-sensitive: "ab" matches "abc" but not "Abc".
    for (const QString &name : getAppTagArray())
        if (name.startsWith(substring, Qt::CaseSensitive))
            names.append(name);
    return names;
}

QString TagController::tokenForText(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char(',')))
        return QString();
    // The new Tag is only inserted here; saving is left to the next commit.
    if (!tagNamed(name))
        m_context->insertNewObject(Entity)->setValue(NameKey, name);
    return name;
}

QString TagController::joinTags(const QStringList &names)
{
    // Joining and splitting again normalises the list: {" a", "", "a", "b "} gives "a,b", and a
    // name holding a comma becomes two names.
    return splitTags(names.join(QLatin1Char(','))).join(QLatin1Char(','));
}

QStringList TagController::splitTags(const QString &text)
{
    QStringList names;
    // Duplicates are compared after trimming and case-sensitively, keeping the first occurrence.
    for (const QString &piece : text.split(QLatin1Char(',')))
        if (const QString name = piece.trimmed(); !name.isEmpty() && !names.contains(name))
            names.append(name);
    return names;
}

bool TagController::handleTagFieldChanged(const QString &text)
{
    QString error;
    // The error text is filled by setTags but dropped here; only success is returned.
    return setTags(selectedRecords(), splitTags(text), &error);
}

bool TagController::setTags(const QList<ManagedObject *> &records, const QStringList &names, QString *error)
{
    // Every name is checked before anything is touched, so one bad name leaves records and Tags
    // unchanged.
    for (const QString &name : names)
        if (name.trimmed().isEmpty() || name.contains(QLatin1Char(','))) {
            if (error)
                *error = QStringLiteral("A tag name can be neither empty nor hold a comma: \"%1\"").arg(name);
            return false;
        }
    QStringList tokens;
    // tokenForText trims, so " a" and "a" collapse to one token.
    for (const QString &name : names)
        if (const QString token = tokenForText(name); !tokens.contains(token))
            tokens.append(token);
    const QString text = tokens.join(QLatin1Char(','));
    // Null and deleted records are skipped, but the commit still runs.
    for (ManagedObject *r : records)
        if (r && !r->isDeleted())
            r->setValue(QStringLiteral("tags"), text);
    // The first record, or null for an empty list, is handed to the commit helper.
    return SaveFailureConvention::commitChanges(*m_context, records.isEmpty() ? nullptr : records.first());
}

bool TagController::deleteTag(const QString &name)
{
    ManagedObject *tag = tagNamed(name);
    // No Tag of that exact name: nothing is deleted or saved.
    if (!tag)
        return false;
    m_context->deleteObject(tag);
    // The change notification strips the name from the selected records.
    m_context->processPendingChanges();
    return SaveFailureConvention::commitChanges(*m_context);
}

void TagController::handleMOCChange(const QVariantMap &payload)
{
    const QVariantList deleted = payload.value(ManagedObjectContext::DeletedKey).toList();
    if (deleted.isEmpty())
        return;
    // Only the first deleted object is inspected, so a batch whose first deletion is another
    // entity leaves the records untouched.
    const auto *first = deleted.first().value<ManagedObject *>();
    if (first && first->entityName() == Entity)
        handleBrowserSelectionChanged(selectedRecords());
}

void TagController::handleBrowserSelectionChanged(const QList<ManagedObject *> &records)
{
    // An empty list clears the field without touching records.
    if (records.isEmpty()) {
        setFieldTokens({});
        return;
    }
    // Names are looked up in a set built once from the current Tags.
    QSet<QString> known;
    for (const QString &name : getAppTagArray())
        known.insert(name);
    QStringList kept;
    for (ManagedObject *object : records) {
        Record *record = Record::from(object);
        if (!record || record->isDeleted())
            continue;
        // kept is cleared for each record, so after the loop it holds the last one's names, which
        // the field shows when exactly one record was passed; example: "a,b,c" with Tag b deleted
        // becomes "a,c".
        kept.clear();
        for (const QString &name : record->tagArray())
            if (known.contains(name))
                kept.append(name);
        const QString text = kept.join(QLatin1Char(','));
        // Only differing text is written, and no commit is made here.
        if (text != record->tags())
            record->setTags(text);
    }
    if (records.size() == 1)
        setFieldTokens(kept);
}

QList<ManagedObject *> TagController::selectedRecords() const
{
    QList<ManagedObject *> live;
    for (ManagedObject *r : m_selected)
        if (r && !r->isDeleted())
            live.append(r);
    return live;
}

void TagController::setSelectedRecords(const QList<ManagedObject *> &records)
{
    m_selected = records;
    // Only a single selected record shows its tags; zero or several empty the field.
    const Record *one = records.size() == 1 ? Record::from(records.first()) : nullptr;
    setFieldTokens(one ? splitTags(one->tags()) : QStringList());
}

void TagController::setFieldTokens(const QStringList &tokens)
{
    // An equal list emits nothing, so the view is not told of changes that did not happen.
    if (tokens == m_fieldTokens)
        return;
    m_fieldTokens = tokens;
    emit fieldTokensChanged(tokens);
}
