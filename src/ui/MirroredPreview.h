#pragma once

#include <QGraphicsVideoItem>
#include <QGraphicsView>

class QVideoSink;

// A camera's picture mirrored left to right, as the user sees themselves or
// a code in a mirror while moving it, on black, filling the view.
class MirroredPreview : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MirroredPreview(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return m_video.videoSink(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QGraphicsVideoItem m_video;
};
