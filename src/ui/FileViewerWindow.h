#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class FileViewerController;
class QLabel;
class QMediaPlayer;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVideoWidget;
class QWebEngineView;

// The file viewer: shows what FileViewerController holds (a picture, a PDF,
// a player for video and audio, a saved web page without scripts or network,
// or the file's icon) with the buttons that fit it.
class FileViewerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FileViewerWindow(FileViewerController *controller, QWidget *parent = nullptr);
    ~FileViewerWindow() override;

    // Asks for the files whose pages to add; the open panel unless a test
    // puts something else in its place.
    using FileChooser = std::function<QStringList()>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // Stops playing (a new file is about to be shown).
    void stop();
    // The page of the stack in front, for tests: "image", "pdf", "media", "web", "other", "message".
    QString shownPage() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    void addPages();
    void showMessage(const QString &text);
    QWebEngineView *webView();
    QMediaPlayer *player();

    FileViewerController *m_controller;
    FileChooser m_chooser;
    QStackedWidget *m_stack;
    QScrollArea *m_imageArea;
    QLabel *m_image;
    QPdfView *m_pdfView;
    QPdfDocument *m_pdf;
    QWidget *m_mediaPage;
    QVideoWidget *m_video;
    QMediaPlayer *m_player = nullptr;
    QWidget *m_webPage;
    QWebEngineView *m_web = nullptr;
    QLabel *m_icon;
    QLabel *m_message;
    QPushButton *m_addPage;
    QPushButton *m_open;
    QPushButton *m_print;
    QPushButton *m_play;
    QPushButton *m_pause;
    QPushButton *m_rewind;
    // Lives until the page has been printed.
    std::unique_ptr<QPrinter> m_printer;
};
