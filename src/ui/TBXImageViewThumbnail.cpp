/*
 * Implements the picture well as a QLabel that shows m_picture scaled to fit and takes new
 * pictures from drops, the clipboard, a file dialog or a given path. Each of these routes ends in
 * accept, which writes the picture as the library's working picture, shows it and posts
 * TBXImageViewThumbnailUpdated; failures go to refuse, whose warning is shown later on the main
 * queue. With no package path set, accept stores nothing and tells no one.
 */
#include "ui/TBXImageViewThumbnail.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/MainQueue.h"
#include "base/TBXRunAlertPanel.h"
#include "records/CategoryThumbnailController.h"
#include "records/TBXFileExtractor.h"
#include "records/WorkingPicture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {

bool carriesPicture(const QMimeData *data)
{
    // Null data counts as carrying no picture.
    return data && (data->hasUrls() || data->hasImage());
}

} // namespace

TBXImageViewThumbnail::TBXImageViewThumbnail(QWidget *parent)
    : QLabel(parent)
    , m_timeoutMs(TBXFileExtractor::defaultTimeoutMs)
{
    setAcceptDrops(true);
    // ClickFocus lets the well receive the Paste key after a click on it.
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setToolTip(tr("Drop a picture here, paste one, or choose one from the menu"));
    // Shows the "No Picture" text until a picture is set.
    render();
}

void TBXImageViewThumbnail::setPicture(const QImage &picture)
{
    m_picture = picture;
    render();
}

void TBXImageViewThumbnail::render()
{
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        setText(tr("No\nPicture"));
        return;
    }
    // Four pixels are left free inside the contents; expandedTo keeps the target at least 1x1, so
    // a 2x2 contents rect, giving -2x-2, still scales to 1x1.
    const QSize room = contentsRect().size() - QSize(4, 4);
    setPixmap(QPixmap::fromImage(
        m_picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TBXImageViewThumbnail::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Rescales from the full m_picture, not the shown pixmap, so repeated resizes lose no quality.
    render();
}

bool TBXImageViewThumbnail::accept(const QImage &picture, bool pasted)
{
    // No package: refused silently, without an alert.
    if (m_package.isEmpty())
        return false;
    QString why;
    if (!WorkingPicture::store(picture, m_package, &why)) {
        refuse(tr("The picture could not be written to %1: %2").arg(WorkingPicture::path(m_package), why));
        return false;
    }
    setPicture(picture);
    // Only a pasted picture names the well in the payload; dropped or chosen ones post an empty
    // payload.
    QVariantMap payload;
    if (pasted)
        payload.insert(EventKeys::identifier, m_identifier);
    EventBus::instance().post(Events::TBXImageViewThumbnailUpdated, this, payload);
    return true;
}

// why is captured by value, so the message outlives the caller's string until the queued warning
// runs.
void TBXImageViewThumbnail::refuse(const QString &why)
{
    // Told after the drop has finished, not inside it.
    MainQueue::async([why] { TBXRunAlertPanel::runWarning(tr("No Picture"), why, tr("OK")); });
}

bool TBXImageViewThumbnail::takePicture(const QString &nameOrAddress)
{
    const ImageFileLoader::Result read = WorkingPicture::read(nameOrAddress, m_timeoutMs);
    // A failed read shows the reader's own error text.
    if (read.image.isNull()) {
        refuse(read.error);
        return false;
    }
    return accept(read.image, false);
}

bool TBXImageViewThumbnail::performDragOperation(const QMimeData *data)
{
    // Null data or no package returns false without an alert.
    if (!data || m_package.isEmpty())
        return false;
    // The message used when the data holds neither a readable URL nor image data.
    QString why = tr("What was dropped holds no picture.");
    // Only the first URL is tried: a local file by its path, anything else by its address string.
    if (data->hasUrls() && !data->urls().isEmpty()) {
        const QUrl first = data->urls().first();
        const ImageFileLoader::Result read
            = WorkingPicture::read(first.isLocalFile() ? first.toLocalFile() : first.toString(), m_timeoutMs);
        if (!read.image.isNull())
            return accept(read.image, false);
        why = read.error;
    }
    // A web page's picture dragged out may carry the picture itself.
    const QImage picture = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    // When a URL was tried and failed and there is no image data, the URL's read error is shown
    // rather than the default message.
    if (picture.isNull()) {
        refuse(why);
        return false;
    }
    return accept(picture, false);
}

bool TBXImageViewThumbnail::paste()
{
    // A clipboard without an image returns false and shows nothing.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const QImage picture = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (picture.isNull())
        return false;
    return accept(picture, true);
}

QString TBXImageViewThumbnail::askForPictureFile(QWidget *parent)
{
    // Each kind k becomes "*.k", and the patterns are joined with spaces into one filter.
    QStringList patterns;
    for (const QString &kind : CategoryThumbnailController::photoFileKinds())
        patterns.append(QStringLiteral("*.") + kind);
    return QFileDialog::getOpenFileName(parent, CategoryThumbnailController::findPhotoMessage, QString(),
                                        tr("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
}

void TBXImageViewThumbnail::choosePicture()
{
    // The dialog runs its own event loop, during which the well may be deleted; the QPointer shows
    // whether it still exists afterwards.
    QPointer<TBXImageViewThumbnail> self(this);
    const QString path = askForPictureFile(this);
    if (self && !path.isEmpty())
        takePicture(path);
}

void TBXImageViewThumbnail::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the payload's kind is checked while dragging; its contents are read on the drop.
    if (isEnabled() && !m_package.isEmpty() && carriesPicture(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBXImageViewThumbnail::dragMoveEvent(QDragMoveEvent *event)
{
    if (isEnabled() && !m_package.isEmpty() && carriesPicture(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBXImageViewThumbnail::dropEvent(QDropEvent *event)
{
    // A drop that yields no picture is ignored after refuse has queued its alert.
    if (performDragOperation(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBXImageViewThumbnail::keyPressEvent(QKeyEvent *event)
{
    // The Paste shortcut is consumed even when the clipboard holds no image.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TBXImageViewThumbnail::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    QAction *pasteAction = menu.addAction(tr("Paste"), this, &TBXImageViewThumbnail::paste);
    // Paste stays in the menu but is disabled while the clipboard lacks an image.
    pasteAction->setEnabled(clip && clip->hasImage());
    menu.addAction(tr("Choose Picture..."), this, &TBXImageViewThumbnail::choosePicture);
    // Take Photo only emits takePhotoRequested; the camera is handled by whoever listens.
    if (m_offersCamera)
        menu.addAction(tr("Take Photo..."), this, &TBXImageViewThumbnail::takePhotoRequested);
    menu.exec(event->globalPos());
}
