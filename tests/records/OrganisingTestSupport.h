/*
 * Sets up one throwaway library store per fixture inside a temporary folder, with helpers that
 * insert categories, insurance policies with coverages, and records by entity name and key–value
 * maps. The constructor registers Record, opens the store, pins the clock to a fixed time and
 * installs a scripted alert presenter whose collected alerts tests can read and clear. The
 * destructor removes the presenter and resets the clock, so nothing global leaks into the next
 * test. Members are declared so the store closes before its temporary folder is removed.
 */
#pragma once

#include "base/Clock.h"
#include "base/EventBus.h"
#include "base/ScriptedAlertPresenter.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "store/ManagedObjectContext.h"
#include "store/ToManySet.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A library store in a temporary folder with helpers to make categories,
// insurance policies and records, a fixed clock and a scripted alert presenter.
class OrganisingFixture
{
public:
    OrganisingFixture()
    {
        Record::registerClass();
        QString error;
        context = ManagedObjectContext::open(QDir(dir.path()).filePath(QStringLiteral("sqldata")),
                                             ManagedObjectContext::OpenMode::CreateIfMissing, &error);
        // A fixed "now" keeps any value that depends on the current time the same from run to run.
        Clock::setNow(QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC));
        TBXRunAlertPanel::setPresenter(&alerts);
    }
    ~OrganisingFixture()
    {
        // The presenter is unset here, before the alerts member it points at is destroyed.
        TBXRunAlertPanel::setPresenter(nullptr);
        Clock::reset();
    }

    ManagedObject *insert(const QString &entity, const QVariantMap &values)
    {
        ManagedObject *o = context->insertNewObject(entity);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            o->setValue(it.key(), it.value());
        return o;
    }

    ManagedObject *category(const QString &name, const QVariantMap &values = {})
    {
        // The given name always wins over any categoryName in values, and categoryType falls back
        // to "Stuff" only when it is not supplied.
        QVariantMap all = values;
        all.insert(QStringLiteral("categoryName"), name);
        if (!all.contains(QStringLiteral("categoryType")))
            all.insert(QStringLiteral("categoryType"), QStringLiteral("Stuff"));
        return insert(QStringLiteral("Category"), all);
    }

    // A policy with coverages {name: limit}; a null limit makes a coverage without one.
    ManagedObject *policy(const QString &name, const QVariantMap &coverages)
    {
        ManagedObject *p = insert(QStringLiteral("InsurancePolicy"), { { QStringLiteral("policyName"), name } });
        for (auto it = coverages.cbegin(); it != coverages.cend(); ++it) {
            // Every coverage is of type "Limit" with the map value as its amount, and is linked to
            // the policy through the to-many "coverage" relation.
            ManagedObject *c = insert(QStringLiteral("InsuranceCoverage"),
                                      { { QStringLiteral("coverageName"), it.key() },
                                        { QStringLiteral("coverageType"), QStringLiteral("Limit") },
                                        { QStringLiteral("coverageAmount"), it.value() } });
            p->mutableSetValueForKey(QStringLiteral("coverage")).addObject(c);
        }
        return p;
    }

    // Scans every coverage with the given name, then every policy with the given name whose
    // coverage list holds it, and returns the first such pair's coverage; it returns nullptr when
    // there is none.
    ManagedObject *coverage(const QString &policyName, const QString &coverageName)
    {
        for (ManagedObject *c : all(QStringLiteral("InsuranceCoverage")))
            if (c->valueForKey(QStringLiteral("coverageName")).toString() == coverageName)
                for (ManagedObject *p : all(QStringLiteral("InsurancePolicy")))
                    if (p->valueForKey(QStringLiteral("policyName")).toString() == policyName
                        && p->valueForKey(QStringLiteral("coverage")).toList().contains(QVariant::fromValue(c)))
                        return c;
        return nullptr;
    }

    // A record whose events are not held back.
    Record *record(const QVariantMap &values)
    {
        Record *r = Record::from(context->insertNewObject(Record::Entity));
        // Turned off before any value is set, so every setValue below posts its event at once.
        r->setDelayNotification(false);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r->setValue(it.key(), it.value());
        return r;
    }

    QList<ManagedObject *> all(const QString &entity) const
    {
        // Fetches every object of the entity, with an empty predicate and no sort.
        return context->executeFetchRequest({ entity, Predicate(), {}, 0 });
    }

    // Works for both owners: a category's templates (entity CustomField) are named by
    // customFieldName, and a record's values by cfName. Duplicates are kept, so two "Custom"
    // fields give two entries.
    static QStringList customFieldNames(const ManagedObject *owner)
    {
        QStringList names;
        for (const QVariant &v : owner->valueForKey(QStringLiteral("customField")).toList()) {
            const ManagedObject *f = v.value<ManagedObject *>();
            const bool isTemplate = f->entityName() == QLatin1String("CustomField");
            names << f->valueForKey(QString::fromLatin1(isTemplate ? "customFieldName" : "cfName")).toString();
        }
        names.sort();
        return names;
    }

    // Declared before context so the store is destroyed before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<ManagedObjectContext> context;
    ScriptedAlertPresenter alerts;
};
