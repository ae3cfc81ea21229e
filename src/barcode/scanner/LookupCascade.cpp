/*
 * Builds the ordered list of lookup services from the settings and asks them one by one about a
 * code. For each service, lookup checks in turn whether it can know the code and is usable,
 * whether the cache holds an unexpired limit, and whether the cache holds a fresh answer; only
 * then does it wait for the service's pace and ask over LookupHttp. The first found answer, cached
 * or new, ends the walk. Not-found answers and limits are written to the cache. Failures and
 * limits are listed in skipped.
 */
#include "barcode/scanner/LookupCascade.h"

#include "barcode/scanner/CatalogueLookup.h"
#include "barcode/scanner/JsonLookups.h"
#include "barcode/scanner/LookupRecord.h"
#include "base/Log.h"
#include "base/Settings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

#include <chrono>

namespace {

// Maps a trimmed, lower-cased name to a new service; the catalogue service gets its account from
// the settings, trimmed, with the locale upper-cased. An unknown name gives nullptr, which the
// constructor logs and skips.
std::unique_ptr<LookupProvider> makeProvider(const QString &name)
{
    if (name == QLatin1String("catalogue")) {
        CatalogueLookup::Account account;
        account.accessKey = Settings::text(Settings::catalogueAccessKey).trimmed();
        account.secretKey = Settings::text(Settings::catalogueSecretKey).trimmed();
        account.associateTag = Settings::text(Settings::catalogueAssociateTag).trimmed();
        account.locale = Settings::text(Settings::catalogueLocale).trimmed().toUpper();
        return std::make_unique<CatalogueLookup>(account);
    }
    if (name == QLatin1String("upcitemdb"))
        return std::make_unique<UpcItemDbLookup>();
    if (name == QLatin1String("openfoodfacts"))
        return std::make_unique<OpenFoodFactsLookup>();
    if (name == QLatin1String("openlibrary"))
        return std::make_unique<OpenLibraryLookup>();
    return nullptr;
}

// When each service may next be asked, across every lookup of the process.
struct PaceBook
{
    // Guards next; pace holds it only while reading and claiming a slot, never while sleeping.
    QMutex mutex;
    // Earliest steady-clock time at which each service name may be asked; a name not present means
    // now.
    QHash<QString, std::chrono::steady_clock::time_point> next;
};

PaceBook &paceBook()
{
    // Shared by every LookupCascade in the process, so two cascades still keep to one service's
    // pace together.
    static PaceBook book;
    return book;
}

} // namespace

QStringList LookupCascade::providerNames()
{
    return { QStringLiteral("catalogue"), QStringLiteral("upcitemdb"), QStringLiteral("openfoodfacts"),
             QStringLiteral("openlibrary") };
}

LookupCascade::LookupCascade(const QString &only, LookupCache cache)
    : m_cache(std::move(cache))
{
    // The setting is a comma-separated list; with only, that single name replaces it.
    QStringList names
        = only.isEmpty() ? Settings::text(Settings::lookupProviders).split(QLatin1Char(',')) : QStringList { only };
    QStringList seen;
    for (QString name : names) {
        name = name.trimmed().toLower();
        // Names are compared after trimming and lower-casing, so "Upcitemdb, upcitemdb" yields one
        // provider, kept at its first position.
        if (seen.contains(name))
            continue;
        seen << name;
        std::unique_ptr<LookupProvider> provider = makeProvider(name);
        if (!provider) {
            // Empty names, from a blank setting or a trailing comma, are skipped without a log
            // entry.
            if (!name.isEmpty())
                Log::entry(QStringLiteral("LookupCascade: no lookup service is called \"%1\"").arg(name));
            continue;
        }
        // Each service has its own base-address setting, the prefix plus its name; a blank value
        // keeps the service's default address.
        const QString key = Settings::lookupBaseURLPrefix + name;
        const QString override = Settings::text(key);
        if (!override.trimmed().isEmpty()) {
            // An address parseBase rejects is logged, and the service stays in the list with its
            // default address.
            const QUrl base = LookupProvider::parseBase(override);
            if (base.isValid())
                provider->setBaseOverride(base);
            else
                Log::always(QStringLiteral("LookupCascade: %1 is not an http(s) address with a host: \"%2\"; the "
                                           "service's own address is used")
                                .arg(key, override));
        }
        m_providers.push_back(std::move(provider));
    }
}

LookupCascade::~LookupCascade() = default;

QStringList LookupCascade::order() const
{
    QStringList names;
    for (const auto &p : m_providers)
        names << p->name();
    return names;
}

bool LookupCascade::pace(const LookupProvider &provider, const LookupHttp &http)
{
    // A service at an overridden address is never paced and takes no slot in the pace book.
    if (provider.isOverridden())
        return true;
    using namespace std::chrono;
    PaceBook &book = paceBook();
    qint64 wait = 0;
    {
        QMutexLocker lock(&book.mutex);
        const steady_clock::time_point now = steady_clock::now();
        // If the booked time has passed, the request may go now; otherwise it waits until then.
        // Example: minimumIntervalMs 4000 and two lookups at the same instant: the first waits 0
        // and books now+4000; the second waits 4000 and books now+8000.
        const steady_clock::time_point next = std::max(now, book.next.value(provider.name(), now));
        wait = duration_cast<milliseconds>(next - now).count();
        // Claimed now, so that a lookup on another thread waits behind this one.
        book.next.insert(provider.name(), next + milliseconds(provider.minimumIntervalMs()));
    }
    // The slot stays booked even when the pause is cancelled.
    return wait <= 0 || http.pause(int(wait));
}

LookupCascade::Result LookupCascade::lookup(const QString &code, const CancelFlag &cancel)
{
    Result result;
    // barcode is inserted first, so every result carries it, found or not.
    result.record.insert(LookupRecord::barcode, code);
    const LookupHttp http(cancel);
    for (const auto &provider : m_providers) {
        const QString name = provider->name();
        if (!provider->knows(code) || !provider->isUsable())
            continue;
        const QString origin = provider->cacheOrigin();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A limit stored by an earlier lookup skips the service without any network request.
        if (const QDateTime until = m_cache.limitedUntil(name, origin); until.isValid() && until > now) {
            result.skipped << QStringLiteral("%1: limited until %2").arg(name, until.toString(Qt::ISODate));
            continue;
        }
        // A fresh not-found answer moves on without asking the service again; a found one ends the
        // lookup with no pacing or network request.
        if (const auto cached = m_cache.answer(name, origin, code, now)) {
            if (!cached->found)
                continue;
            result.status = Result::Status::Found;
            result.provider = name;
            // The service's record is merged over the barcode entry; then provider overwrites any
            // provider key the record held.
            result.record.insert(cached->record);
            result.record.insert(LookupRecord::provider, name);
            return result;
        }
        // Pacing comes after both cache checks, so answers from the cache never take a slot or
        // wait.
        if (!pace(*provider, http)) {
            result.status = Result::Status::Cancelled;
            return result;
        }
        const LookupOutcome outcome = provider->lookup(code, http);
        switch (outcome.kind) {
        case LookupOutcome::Kind::Found:
            m_cache.storeAnswer(name, origin, code, { true, outcome.record, QDateTime::currentDateTimeUtc() });
            result.status = Result::Status::Found;
            result.provider = name;
            result.record.insert(outcome.record);
            result.record.insert(LookupRecord::provider, name);
            return result;
        case LookupOutcome::Kind::NotFound:
            // A not-found answer is cached with an empty record; answer honours it for
            // notFoundLifetimeSecs.
            m_cache.storeAnswer(name, origin, code, { false, {}, QDateTime::currentDateTimeUtc() });
            break;
        case LookupOutcome::Kind::Limited:
            // The service's own deadline is stored, so later lookups skip the service until then.
            m_cache.storeLimit(name, origin, outcome.limitedUntil);
            result.skipped
                << QStringLiteral("%1: limited until %2").arg(name, outcome.limitedUntil.toString(Qt::ISODate));
            Log::entry(QStringLiteral("LookupCascade: %1 asks to wait until %2")
                           .arg(name, outcome.limitedUntil.toString(Qt::ISODate)));
            break;
        case LookupOutcome::Kind::Failed:
            result.skipped << QStringLiteral("%1: %2").arg(name, outcome.error);
            Log::entry(QStringLiteral("LookupCascade: %1 failed for '%2': %3").arg(name, code, outcome.error));
            break;
        case LookupOutcome::Kind::Cancelled:
            result.status = Result::Status::Cancelled;
            return result;
        }
        // Checked after each service, so a cancel during a failed or not-found request stops the
        // lookup before the next service is paced.
        if (http.isCancelled()) {
            result.status = Result::Status::Cancelled;
            return result;
        }
    }
    // Every service was skipped or answered not found, so status stays NotFound.
    return result;
}
