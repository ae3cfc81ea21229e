#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

class WebPage;

// What one browser tab shows.
struct TBXWebTabViewItemModel
{
    QString title = QStringLiteral("Untitled"); // the page's title, once loaded
    QString url = QStringLiteral("http://"); // address of the page last loaded
    bool isProcessing = false; // a load is running: the tab shows a spinner
    bool hasCloseButton = true;
    int tabIndex = 0;
    QPointer<WebPage> wv; // made when the tab is first shown
    // The tab's label (the website's name until a page has loaded), and the
    // address it opens when it is first shown.
    QString label;
    QUrl pendingURL;
};
