#pragma once

#include <QImage>
#include <QLabel>

class QMimeData;

// The picture well: shows a picture and takes a new one by drop (a picture
// file, a web picture or picture data), by paste, or chosen from a file. The
// picture taken becomes the library's working picture, and the well posts
// TBXImageViewThumbnailUpdated so that its controller stores it. A drop or a
// choice without a readable picture is refused and the user told why.
class TBXImageViewThumbnail : public QLabel
{
    Q_OBJECT

public:
    explicit TBXImageViewThumbnail(QWidget *parent = nullptr);

    // The well's name in the events it posts.
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    const QString &identifier() const { return m_identifier; }
    // The library whose working picture the well writes; without one it takes nothing.
    void setPackagePath(const QString &package) { m_package = package; }
    // How long a web picture may take to arrive.
    void setFetchTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Whether the menu offers Take Photo... (someone listens to takePhotoRequested).
    void setOffersCamera(bool offers) { m_offersCamera = offers; }

    // What the well shows; an empty picture shows "No Picture".
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    // performDragOperation: takes the picture the data carries; false, after
    // telling the user why, when it carries none.
    bool performDragOperation(const QMimeData *data);
    // paste: takes the clipboard's picture; anything else is ignored.
    bool paste();
    // The picture in a file or at an address, as a drop of it.
    bool takePicture(const QString &nameOrAddress);
    // Asks for a picture file and takes it.
    void choosePicture();
    // "Select a Photo": one picture file of the usual kinds; empty when none was chosen.
    static QString askForPictureFile(QWidget *parent);

signals:
    void takePhotoRequested();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool accept(const QImage &picture, bool pasted);
    void refuse(const QString &why);
    void render();

    QString m_identifier;
    QString m_package;
    int m_timeoutMs;
    bool m_offersCamera = false;
    QImage m_picture;
};
