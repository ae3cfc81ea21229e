#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class CameraFrameSource;
class MirroredPreview;
namespace Ui {
class CameraPhotoSheet;
}

// The picture-taking sheet: the default camera's picture, mirrored as in a
// mirror, and a button that takes it. The photo is handed over as the preview
// showed it (mirrored); whoever stores it turns it the right way round.
class CameraPhotoSheet : public QDialog
{
    Q_OBJECT

public:
    explicit CameraPhotoSheet(QWidget *parent = nullptr);
    ~CameraPhotoSheet() override;

    // Opens the default video input; false, with the reason, when there is none
    // or it cannot be opened.
    bool startCamera(QString *why);
    // The latest frame as the preview shows it; none before the first frame.
    QImage shownPicture() const;

signals:
    void photoTaken(const QImage &asShown);

private:
    void take();

    std::unique_ptr<Ui::CameraPhotoSheet> m_ui;
    MirroredPreview *m_preview;
    CameraFrameSource *m_camera;
    QImage m_lastFrame;
};
