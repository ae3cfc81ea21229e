#include "web/PageArchiver.h"

#include "web/WebArchive.h"

#include <QPointer>
#include <QWebEnginePage>

namespace PageArchiver {

QString titleOf(const QWebEnginePage *page)
{
    if (!page)
        return {};
    const QString title = page->title();
    const QUrl url = page->url();
    if (title.isEmpty() || title == url.toString() || title == url.toString(QUrl::RemoveScheme).mid(2)
        || title == url.toDisplayString() || title == url.toDisplayString(QUrl::RemoveScheme).mid(2))
        return {};
    return title;
}

void archive(QWebEnginePage *page, const QString &folder,
             std::function<void(const QString &path, const QString &error)> done)
{
    if (!page) {
        done({}, QStringLiteral("There is no page to keep."));
        return;
    }
    QPointer<QWebEnginePage> guard(page);
    const QString title = titleOf(page);
    const QUrl url = page->url();
    page->toHtml([guard, title, url, folder, done](const QString &html) {
        WebArchive archive;
        archive.mainResource = { html.toUtf8(), QStringLiteral("text/html"), QStringLiteral("UTF-8"), url };
        QString error;
        const QString path = archive.writeInto(folder, title, &error);
        done(path, error);
    });
}

} // namespace PageArchiver
