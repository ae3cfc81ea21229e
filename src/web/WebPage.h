#pragma once

#include <QWebEnginePage>

class PolicyDelegate;

// One tab's page: navigations pass the download policy first, so a link to a
// PDF lands in the inbox instead of being shown; addresses of other schemes
// than web ones are refused.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    WebPage(QWebEngineProfile *profile, PolicyDelegate *policy, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    PolicyDelegate *m_policy;
};
