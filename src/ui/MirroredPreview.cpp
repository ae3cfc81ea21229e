/*
 * Shows a video item in a graphics scene on black, mirrored left to right; each resize makes the
 * item fill the viewport and sets up the mirror again for the new width.
 */
#include "ui/MirroredPreview.h"

#include <QGraphicsScene>

MirroredPreview::MirroredPreview(QWidget *parent)
    : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    scene()->addItem(&m_video);
    setBackgroundBrush(Qt::black);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MirroredPreview::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    const QSizeF size = viewport()->size();
    m_video.setSize(size);
    // The item is shifted left by the width and then flipped, so x becomes width - x; with a width
    // of 640, x = 0 is drawn at 640 and x = 640 at 0.
    m_video.setTransform(QTransform::fromScale(-1, 1).translate(-size.width(), 0));
    // The scene is exactly the viewport's size, so there is nothing to scroll and no centring
    // offset.
    scene()->setSceneRect(QRectF(QPointF(0, 0), size));
}
