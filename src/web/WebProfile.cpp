/*
 * Creates the browser's single web engine profile on first use, with storage and cache folders,
 * persistent cookies, a platform-specific user agent and local-content limits.
 */
#include "web/WebProfile.h"

#include "base/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSysInfo>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

QString platformPart()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Macintosh; Intel Mac OS X");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows NT 10.0; Win64; x64");
#else
    const QString arch = QSysInfo::currentCpuArchitecture();
    return QStringLiteral("X11; Linux %1")
        .arg(arch == QLatin1String("x86_64") || arch.isEmpty() ? QStringLiteral("x86_64") : arch);
#endif
}

// QPointer goes null if the profile is destroyed, so shared() would build a new one.
QPointer<QWebEngineProfile> s_profile;

} // namespace

namespace WebProfile {

QWebEngineProfile *shared()
{
    if (!s_profile) {
        // Parented to the application object, so it lives until the application object is
        // destroyed.
        s_profile = new QWebEngineProfile(QStringLiteral("Stashly"), QCoreApplication::instance());
        s_profile->setPersistentStoragePath(
            QDir(PlatformPaths::applicationSupportDirectory()).filePath(QStringLiteral("WebProfile")));
        s_profile->setCachePath(QDir(PlatformPaths::cachesDirectory()).filePath(QStringLiteral("WebProfile")));
        s_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        s_profile->setHttpUserAgent(userAgent());
        // Pages of shops have no business reading local files.
        s_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }
    return s_profile;
}

QString userAgent()
{
    return QStringLiteral("Mozilla/5.0 (%1) Stashly").arg(platformPart());
}

void clearCookies()
{
    // Calling shared() creates the profile if it does not exist yet.
    shared()->cookieStore()->deleteAllCookies();
}

} // namespace WebProfile
