/*
 * Shows a window-modal dialog with a live preview from the camera and lets the user take a photo.
 * Take stays disabled until the first frame arrives and then uses the latest frame, flipped left
 * to right. The dialog is accepted before photoTaken is emitted. The camera is stopped whenever
 * the dialog finishes, whether by Take or Cancel.
 */
#include "ui/CameraPhotoSheet.h"

#include "barcode/scanner/CameraFrameSource.h"
#include "ui/MirroredPreview.h"
#include "ui_CameraPhotoSheet.h"

CameraPhotoSheet::CameraPhotoSheet(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CameraPhotoSheet>())
    , m_preview(new MirroredPreview)
    , m_camera(new CameraFrameSource(this))
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    m_preview->setObjectName(QStringLiteral("cameraPreview"));
    m_ui->previewArea->layout()->addWidget(m_preview);
    m_camera->setVideoSink(m_preview->videoSink());
    m_ui->takeButton->setEnabled(false);
    // Only the newest frame is kept; each arrival replaces the previous one.
    connect(m_camera, &FrameSource::frameArrived, this, [this](const QImage &frame) {
        m_lastFrame = frame;
        m_ui->takeButton->setEnabled(true);
    });
    connect(m_ui->takeButton, &QPushButton::clicked, this, &CameraPhotoSheet::take);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // finished fires on both accept and reject, so the camera never keeps running after the sheet
    // closes.
    connect(this, &QDialog::finished, m_camera, &FrameSource::stop);
}

CameraPhotoSheet::~CameraPhotoSheet() = default;

bool CameraPhotoSheet::startCamera(QString *why)
{
    // Returns the camera's start result; on failure why receives the reason from the frame source.
    return m_camera->start(QString(), why);
}

QImage CameraPhotoSheet::shownPicture() const
{
    // The frame is flipped horizontally. With no frame yet, a null image is returned.
    return m_lastFrame.isNull() ? QImage() : m_lastFrame.mirrored(true, false);
}

void CameraPhotoSheet::take()
{
    const QImage picture = shownPicture();
    if (picture.isNull())
        return;
    // The sheet is accepted first, so receivers of photoTaken run after it has closed.
    accept();
    emit photoTaken(picture);
}
