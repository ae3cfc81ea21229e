/*
 * A window that shows whatever FileViewerController currently holds, choosing one page of a
 * stacked widget per kind of file and showing only the buttons that kind needs. Each controller
 * change signal reruns render, which stops playback first. The media player and the web view are
 * built on first need, the web view on its own profile whose interceptor and settings keep saved
 * pages from running scripts or loading anything beyond data and about addresses. PDF load errors
 * and oversized web pages are handed back to the controller through showDamaged.
 */
#include "ui/FileViewerWindow.h"

#include "base/TBXRunAlertPanel.h"
#include "base/Workspace.h"
#include "navigation/FileViewerController.h"

#include <QAudioOutput>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// A saved page is shown as it was saved: nothing is fetched from anywhere.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // Only data: and about: requests pass; every other scheme, file and http included, is
        // blocked, so resources a page does not carry inline stay empty.
        const QString scheme = info.requestUrl().scheme();
        info.block(scheme != QLatin1String("data") && scheme != QLatin1String("about"));
    }
};

// QWebEnginePage::setContent takes at most this much.
constexpr qsizetype kMaxPageBytes = 2 * 1024 * 1024 - 1024;

} // namespace

// Pages are created without parents and the stacked widget reparents them; m_pdf is not a widget,
// so it is parented to the window directly.
FileViewerWindow::FileViewerWindow(FileViewerController *controller, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
    , m_stack(new QStackedWidget(this))
    , m_imageArea(new QScrollArea)
    , m_image(new QLabel)
    , m_pdfView(new QPdfView)
    , m_pdf(new QPdfDocument(this))
    , m_mediaPage(new QWidget)
    , m_video(new QVideoWidget)
    , m_webPage(new QWidget)
    , m_icon(new QLabel)
    , m_message(new QLabel)
    , m_addPage(new QPushButton(tr("Add Page...")))
    , m_open(new QPushButton(tr("Open With Default Application")))
    , m_print(new QPushButton(tr("Print...")))
    , m_play(new QPushButton(tr("Play")))
    , m_pause(new QPushButton(tr("Pause")))
    , m_rewind(new QPushButton(tr("Rewind")))
{
    setObjectName(QStringLiteral("fileViewer"));
    setWindowTitle(tr("File Viewer"));
    resize(720, 640);
    m_image->setAlignment(Qt::AlignCenter);
    m_imageArea->setWidget(m_image);
    m_imageArea->setWidgetResizable(true);
    m_imageArea->setObjectName(QStringLiteral("image"));
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_pdfView->setObjectName(QStringLiteral("pdf"));
    auto *media = new QVBoxLayout(m_mediaPage);
    media->addWidget(m_video, 1);
    m_mediaPage->setObjectName(QStringLiteral("media"));
    new QVBoxLayout(m_webPage);
    m_webPage->setObjectName(QStringLiteral("web"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setObjectName(QStringLiteral("other"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("message"));
    // Pages are switched by pointer with setCurrentWidget, never by index, so this order only
    // decides which page is first in the stack.
    for (QWidget *page : { static_cast<QWidget *>(m_imageArea), static_cast<QWidget *>(m_pdfView), m_mediaPage,
                           m_webPage, static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_message) })
        m_stack->addWidget(page);
    m_addPage->setObjectName(QStringLiteral("addPageButton"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : { m_play, m_pause, m_rewind, m_print, m_addPage })
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(m_open);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    // Every controller change redraws; the render call at the end shows the controller's state at
    // construction.
    connect(m_controller, &FileViewerController::changed, this, &FileViewerWindow::render);
    connect(m_addPage, &QPushButton::clicked, this, &FileViewerWindow::addPages);
    connect(m_open, &QPushButton::clicked, this, [this] { Workspace::openFile(m_controller->path()); });
    connect(m_play, &QPushButton::clicked, this, [this] { player()->play(); });
    connect(m_pause, &QPushButton::clicked, this, [this] { player()->pause(); });
    connect(m_rewind, &QPushButton::clicked, this, [this] { player()->setPosition(0); });
    // Printing applies only to web pages; a new printer replaces any earlier one in m_printer,
    // because QWebEngineView::print finishes asynchronously and needs the printer to outlive this
    // lambda.
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (!m_web)
            return;
        m_printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(m_printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_web->print(m_printer.get());
    });
    // A load error is reported only while the controller still holds a PDF, so an error arriving
    // after another kind of file is shown does not mark that file damaged.
    connect(m_pdf, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Error && m_controller->kind() == FileViewerController::Kind::PDF)
            m_controller->showDamaged(tr("The PDF document '%1' is damaged and cannot be shown.")
                                          .arg(QFileInfo(m_controller->path()).fileName()));
    });
    render();
}

FileViewerWindow::~FileViewerWindow() = default;

// Made on first use, so a window that never plays media has no player or audio output; both are
// QObject children and go with the window.
QMediaPlayer *FileViewerWindow::player()
{
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setAudioOutput(new QAudioOutput(m_player));
        m_player->setVideoOutput(m_video);
        // A playback error replaces the media page render chose with the file's icon, the error
        // text as its tooltip.
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            // What cannot be played is shown as its icon instead.
            m_icon->setPixmap(QFileIconProvider().icon(QFileInfo(m_controller->path())).pixmap(256, 256));
            m_icon->setToolTip(text);
            m_stack->setCurrentWidget(m_icon);
        });
    }
    return m_player;
}

QWebEngineView *FileViewerWindow::webView()
{
    // The view and its profile are made once, for the first web archive; the profile is a child of
    // the window and the view sits in the web page's layout.
    if (!m_web) {
        auto *profile = new QWebEngineProfile(this); // off the record: nothing kept on disk
        profile->setUrlRequestInterceptor(new OfflineInterceptor(profile));
        QWebEngineSettings *settings = profile->settings();
        // Scripts, plugins and access from local content to remote or file addresses are switched
        // off on top of the interceptor's blocking.
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        m_web = new QWebEngineView(profile, m_webPage);
        m_webPage->layout()->addWidget(m_web);
    }
    return m_web;
}

void FileViewerWindow::stop()
{
    if (m_player)
        m_player->stop();
}

// Hiding the window stops any playback, so sound does not continue from a closed viewer.
void FileViewerWindow::hideEvent(QHideEvent *event)
{
    stop();
    QWidget::hideEvent(event);
}

void FileViewerWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

QString FileViewerWindow::shownPage() const
{
    return m_stack->currentWidget() ? m_stack->currentWidget()->objectName() : QString();
}

void FileViewerWindow::render()
{
    using Kind = FileViewerController::Kind;
    const Kind kind = m_controller->kind();
    const QString path = m_controller->path();
    // Stops the previous file's playback before anything else, including when the new kind has no
    // player.
    stop();
    setWindowTitle(path.isEmpty() ? tr("File Viewer") : QFileInfo(path).fileName());
    for (QPushButton *button : { m_play, m_pause, m_rewind })
        button->setVisible(kind == Kind::Video || kind == Kind::Audio);
    m_print->setVisible(kind == Kind::WebArchive);
    m_addPage->setVisible(kind == Kind::Image || kind == Kind::PDF);
    // Shown for pictures and PDFs, but clickable only when the controller allows adding pages.
    m_addPage->setEnabled(m_controller->canAddPages());
    // Needs a path and a kind other than None, so a damaged file with a path can still be opened
    // elsewhere.
    m_open->setEnabled(!path.isEmpty() && kind != Kind::None);
    switch (kind) {
    case Kind::None:
        showMessage(tr("No file is shown."));
        break;
    case Kind::Damaged:
        showMessage(m_controller->message());
        break;
    case Kind::Image: {
        const QImage &image = m_controller->image();
        m_image->setPixmap(QPixmap::fromImage(image));
        m_stack->setCurrentWidget(m_imageArea);
        break;
    }
    case Kind::PDF:
        // Closing first drops the previous document before the new path is loaded.
        m_pdf->close();
        m_stack->setCurrentWidget(m_pdfView);
        m_pdf->load(path);
        break;
    case Kind::Video:
    case Kind::Audio:
        // Audio uses the video page with the video surface hidden, keeping the player buttons.
        m_video->setVisible(kind == Kind::Video);
        m_stack->setCurrentWidget(m_mediaPage);
        player()->setSource(QUrl::fromLocalFile(path));
        break;
    case Kind::WebArchive: {
        const FileViewerController::WebPage &page = m_controller->webPage();
        // The limit is 2 * 1024 * 1024 - 1024 = 2,096,128 bytes, so a page of exactly 2,097,152
        // bytes is reported as too large and no page is switched here.
        if (page.data.size() > kMaxPageBytes) {
            m_controller->showDamaged(
                tr("The web archive '%1' is too large to show here.").arg(QFileInfo(path).fileName()));
            return;
        }
        // The charset is appended only when the archive names an encoding, so text/html with UTF-8
        // becomes text/html;charset=UTF-8; page.url is the base for relative addresses.
        QString mime = page.mimeType;
        if (!page.encoding.isEmpty())
            mime += QStringLiteral(";charset=") + page.encoding;
        m_stack->setCurrentWidget(m_webPage);
        webView()->setContent(page.data, mime, page.url);
        break;
    }
    case Kind::Other: {
        // QImage loads the file when it is a readable picture, shown scaled to fit 1024 by 1024
        // with proportions kept; otherwise the file type's 256-pixel icon is shown.
        const QImage preview(path);
        m_icon->setPixmap(preview.isNull() ? QFileIconProvider().icon(QFileInfo(path)).pixmap(256, 256)
                                           : QPixmap::fromImage(preview.scaled(1024, 1024, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation)));
        m_stack->setCurrentWidget(m_icon);
        break;
    }
    }
}

void FileViewerWindow::addPages()
{
    QStringList files;
    // A chooser set through setFileChooser replaces the dialog; an empty list from either, such as
    // a cancelled dialog, adds nothing.
    if (m_chooser) {
        files = m_chooser();
    } else {
        QFileDialog dialog(this, tr("Select File or Files"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(
            tr("Pictures and PDF documents (%1)").arg(FileViewerController::pageFileFilters().join(QLatin1Char(' '))));
        if (dialog.exec() == QDialog::Accepted)
            files = dialog.selectedFiles();
    }
    if (files.isEmpty())
        return;
    const FileViewerController::AddPagesResult result = m_controller->addPages(files);
    // Only failure is reported, with result.why completing the sentence after "No pages were
    // added:".
    if (!result.ok)
        TBXRunAlertPanel::runWarning(tr("Pages Not Added"), tr("No pages were added: %1.").arg(result.why), tr("OK"));
}
