#pragma once

#include "barcode/scanner/LookupCache.h"
#include "barcode/scanner/LookupHttp.h"
#include "barcode/scanner/LookupProvider.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

// The lookup behind the scanner and the command line: asks the services of
// the lookupProviders setting in order until one knows the code. A service is
// skipped when it cannot know such a code, lacks its account, or asked to be
// left alone; a limited or failing answer moves on to the next one. Answers
// come from the cache when it holds them, and go into it. Requests keep to
// each service's published rate (not when its address is overridden: that is
// a local stand-in). Blocking: run it off the interface thread.
class LookupCascade
{
public:
    struct Result
    {
        enum class Status { Found, NotFound, Cancelled };
        Status status = Status::NotFound;
        // The lookup record: "barcode" always; when found, what the service
        // knew and "provider".
        QVariantMap record;
        QString provider; // which service answered; empty when none did
        QStringList skipped; // "name: reason" of services that could not answer
    };

    // Every service name, in the default order.
    static QStringList providerNames();

    // Services and addresses as the settings have them. With `only`, that one
    // service alone (whatever the setting's order says).
    explicit LookupCascade(const QString &only = {}, LookupCache cache = LookupCache());
    ~LookupCascade();

    Result lookup(const QString &code, const CancelFlag &cancel = {});

    // The services that will be asked, in order (for display).
    QStringList order() const;

private:
    bool pace(const LookupProvider &provider, const LookupHttp &http);

    std::vector<std::unique_ptr<LookupProvider>> m_providers;
    LookupCache m_cache;
};
