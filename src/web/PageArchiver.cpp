/*
 * Keeps a web page as a WebArchive written into a folder. archive() starts a job that deletes
 * itself: the job asks the page to save itself as a single MHTML file in a temporary directory,
 * catches the profile's save request for that page and points it there, then parses the file with
 * MhtmlReader. If the save fails, times out or gives no main data, the page's HTML alone is
 * archived. The callback runs at most once, with the written path and writeInto's error text.
 */
#include "web/PageArchiver.h"

#include "web/MhtmlReader.h"
#include "web/WebArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// After 30 seconds without a finished save, saved(false) takes the HTML path.
constexpr int kSaveTimeoutMs = 30000;

// One page being kept: the engine saves it with everything it was drawn with
// into a temporary single file, which becomes the archive's resources. When
// the engine cannot, the page's markup alone is kept.
class PageArchiveJob : public QObject
{
public:
    PageArchiveJob(QWebEnginePage *page, const QString &folder,
                   std::function<void(const QString &, const QString &)> done)
        : m_page(page)
        , m_folder(folder)
        , m_title(PageArchiver::titleOf(page))
        , m_url(page->url())
        , m_done(std::move(done))
    {
        // The temporary directory, and the file in it, go away with the job.
        m_saved = m_tmp.filePath(QStringLiteral("page.mhtml"));
        connect(
            page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *request) {
                // Other downloads of the shared profile, and saves of other pages, are left alone.
                if (!request->isSavePageDownload() || request->page() != m_page)
                    return;
                connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this,
                        [this, request] { saved(request->state() == QWebEngineDownloadRequest::DownloadCompleted); });
                // Only a request still waiting is pointed at the temporary file and accepted.
                if (request->state() == QWebEngineDownloadRequest::DownloadRequested) {
                    request->setDownloadDirectory(QFileInfo(m_saved).absolutePath());
                    request->setDownloadFileName(QFileInfo(m_saved).fileName());
                    request->accept();
                }
            });
        QTimer::singleShot(kSaveTimeoutMs, this, [this] { saved(false); });
        page->save(m_saved, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    }

private:
    void saved(bool ok)
    {
        // The first of completion, failure or timeout wins; later calls do nothing.
        if (m_finished)
            return;
        m_finished = true;
        if (ok) {
            QFile file(m_saved);
            if (file.open(QIODevice::ReadOnly)) {
                std::optional<WebArchive> archive = MhtmlReader::read(file.readAll());
                // An archive with no main data falls through to the HTML path.
                if (archive && !archive->mainResource.data.isEmpty()) {
                    if (archive->mainResource.url.isEmpty())
                        archive->mainResource.url = m_url;
                    write(*archive);
                    return;
                }
            }
        }
        if (!m_page) {
            finish({}, QStringLiteral("The page was closed before it could be kept."));
            return;
        }
        // The QPointer guards the job: if it is deleted before the HTML arrives, the result is
        // dropped.
        m_page->toHtml([self = QPointer<PageArchiveJob>(this)](const QString &html) {
            if (!self)
                return;
            WebArchive archive;
            archive.mainResource = { html.toUtf8(), QStringLiteral("text/html"), QStringLiteral("UTF-8"), self->m_url };
            self->write(archive);
        });
    }

    void write(const WebArchive &archive)
    {
        QString error;
        const QString path = archive.writeInto(m_folder, m_title, &error);
        finish(path, error);
    }

    // The callback runs before the job schedules its own deletion.
    void finish(const QString &path, const QString &error)
    {
        m_done(path, error);
        deleteLater();
    }

    QPointer<QWebEnginePage> m_page;
    QString m_folder;
    QString m_title;
    QUrl m_url;
    std::function<void(const QString &, const QString &)> m_done;
    QTemporaryDir m_tmp;
    QString m_saved;
    bool m_finished = false;
};

} // namespace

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
    // A null page reports at once and starts no job.
    if (!page) {
        done({}, QStringLiteral("There is no page to keep."));
        return;
    }
    // The job has no parent; it deletes itself once it finishes.
    new PageArchiveJob(page, folder, std::move(done));
}

} // namespace PageArchiver
