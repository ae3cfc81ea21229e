#pragma once

#include <QString>

class QWebEngineProfile;

// The browser's own profile: cookies, cache and site data under the user's
// data folder (not shared with any other browser), kept between runs.
namespace WebProfile {

// Made on first use, owned by the application object.
QWebEngineProfile *shared();

// "Mozilla/5.0 (<platform>) Stashly": the platform part names the system we
// run on ("X11; Linux x86_64" here), so that shops offer downloads for it.
QString userAgent();

// Forgets every cookie of the profile (Preferences).
void clearCookies();

} // namespace WebProfile
