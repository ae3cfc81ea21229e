/*
 * Decides, for the main frame only, which navigations a tab's page may follow.
 */
#include "web/WebPage.h"

#include "web/PolicyDelegate.h"

WebPage::WebPage(QWebEngineProfile *profile, PolicyDelegate *policy, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_policy(policy)
{
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Subframes are always allowed, so the policy decides only for the page itself.
    if (!isMainFrame)
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return false;
    // Web addresses go to the policy delegate, and any decision other than Use refuses them.
    if (m_policy && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return m_policy->decidePolicyForNavigation(url) == PolicyDelegate::Decision::Use;
    // Other schemes, and web addresses when there is no delegate, get the base class's default.
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
