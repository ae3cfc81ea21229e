/*
 * Holds the field values of the quick-add sheet for a record made from a kept page, and turns a
 * confirmation into a request for that record. open must come first: it resets every field, loads
 * category and location names from the store, and keeps the host and the archiver callback.
 * makeNewRecordFromWebArchive then snapshots the fields, closes the sheet and runs the archiver.
 * It posts TBXNewRecordFromWebArchive only once a non-empty path comes back. The Unfiled category
 * is created on demand when no category was picked.
 */
#include "web/QuickAddController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "core/SaveFailureConvention.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QDir>
#include <QHostAddress>
#include <QPointer>

namespace {

const QString kCategory = QStringLiteral("Category");
const QString kCategoryName = QStringLiteral("categoryName");
const QString kUnfiled = QStringLiteral("Unfiled");

} // namespace

QuickAddController::QuickAddController(ManagedObjectContext *context, const QString &packagePath, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_package(packagePath)
{
}

// Example: "shop.example.co.uk." loses its trailing dot and splits into four parts. The
// second-to-last part, "co", is taken, giving "Co".
QString QuickAddController::vendorFromHost(const QString &host)
{
    QString name = host.trimmed();
    if (name.endsWith(u'.'))
        name.chop(1);
    // An address names no shop.
    if (name.isEmpty() || !QHostAddress(name).isNull() || name.startsWith(u'['))
        return {};
    const QStringList parts = name.split(u'.');
    const QString part = parts.size() == 2 ? parts.first()
        : parts.size() > 2                 ? parts.at(parts.size() - 2)
                                           : parts.first();
    // left(1) and mid(1) work on UTF-16 code units, so only the first unit is upper-cased and all
    // the others are lower-cased.
    return part.left(1).toUpper() + part.mid(1).toLower();
}

void QuickAddController::open(const QString &host, Archiver archiver)
{
    // Each open replaces the earlier host and archiver and resets every field, so values typed
    // into a previous sheet never carry over.
    m_host = host;
    m_archiver = std::move(archiver);
    item.clear();
    model.clear();
    mfg.clear();
    // Index -1 means no category was picked, and chosenCategory then falls back to Unfiled.
    categoryIndex = -1;
    condition = 5;
    qty = QStringLiteral("1");
    labelIndex = 0;
    categories.clear();
    locations.clear();
    location.clear();
    // Without a store context both lists stay empty and no location is preselected.
    if (m_context) {
        for (ManagedObject *category :
             m_context->executeFetchRequest({ kCategory, {}, { SortDescriptor(kCategoryName) }, 0 }))
            categories << category->valueForKey(kCategoryName).toString();
        // Locations arrive sorted by name, so among several marked default the alphabetically last
        // one is preselected.
        for (ManagedObject *place : m_context->executeFetchRequest(
                 { QStringLiteral("Location"), {}, { SortDescriptor(QStringLiteral("locationName")) }, 0 })) {
            const QString name = place->valueForKey(QStringLiteral("locationName")).toString();
            locations << name;
            if (place->valueForKey(QStringLiteral("isDefault")).toBool())
                location = name; // the last default one wins
        }
    }
    m_open = true;
    emit sheetChanged();
}

// An in-range index returns the listed name without touching the store. Otherwise Unfiled is
// looked up, fetching at most one object. If it is absent, it is inserted with type Stuff,
// committed, and announced so that category lists refresh. Without a context, Unfiled is returned
// and nothing is created.
QString QuickAddController::chosenCategory()
{
    if (categoryIndex >= 0 && categoryIndex < categories.size())
        return categories.at(categoryIndex);
    if (!m_context)
        return kUnfiled;
    const QList<ManagedObject *> found = m_context->executeFetchRequest(
        { kCategory, Predicate::fromFormat(QStringLiteral("%K == %@"), { kCategoryName, kUnfiled }), {}, 1 });
    if (found.isEmpty()) {
        ManagedObject *unfiled = m_context->insertNewObject(kCategory);
        unfiled->setValue(kCategoryName, kUnfiled);
        unfiled->setValue(QStringLiteral("categoryType"), QStringLiteral("Stuff"));
        SaveFailureConvention::commitChanges(*m_context, unfiled);
        EventBus::instance().post(Events::TBXAddCategoryReqRefresh, this, { { EventKeys::rowName, kUnfiled } });
    }
    return kUnfiled;
}

void QuickAddController::makeNewRecordFromWebArchive()
{
    Log::entry(QStringLiteral("WebGroupViewController-makeNewRecordFromWebArchive"));
    // Does nothing unless open() has run, the sheet has not been confirmed or cancelled since, and
    // an archiver was given.
    if (!m_open || !m_archiver)
        return;
    // The fields are copied before the sheet closes, so later edits to the public fields cannot
    // change this record. The category lookup may create Unfiled at this point.
    const QVariantMap values { { QStringLiteral("item"), item.isEmpty() ? defaultItem : item },
                               { QStringLiteral("model"), model },
                               { QStringLiteral("mfg"), mfg },
                               { QStringLiteral("category"), chosenCategory() },
                               { QStringLiteral("location"), location },
                               { QStringLiteral("condition"), condition },
                               { QStringLiteral("qty"), qty },
                               { QStringLiteral("labelIndex"), labelIndex },
                               { QStringLiteral("vendor"), vendorFromHost(m_host) } };
    m_open = false;
    emit sheetChanged();
    // The archiver may call back after this controller is gone, and the guard drops the result
    // then. An empty path, meaning the archive failed, requests no record.
    QPointer<QuickAddController> self(this);
    m_archiver(QDir(m_package).filePath(QStringLiteral("Temp")), [self, values](const QString &path) {
        if (!self || path.isEmpty())
            return;
        QVariantMap info = values;
        info.insert(EventKeys::filePath, path);
        EventBus::instance().post(Events::TBXNewRecordFromWebArchive, self.data(), info);
        emit self->recordRequested(path);
    });
}

// Only closes the sheet; the fields keep their values until the next open resets them.
void QuickAddController::cancelNewRecordFromWebArchive()
{
    m_open = false;
    emit sheetChanged();
}
