#pragma once

#include <QWidget>

#include <memory>

class QSoundEffect;
class TBXBarcodeScannerController;
namespace Ui {
class BarcodeScannerWindow;
}

// The scanner window: the code list tab, the camera tab with its preview,
// status picture and choices, the status line and the progress of a lookup
// with its Cancel button. It renders the controller and forwards what the
// user does.
class BarcodeScannerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit BarcodeScannerWindow(TBXBarcodeScannerController *controller, QWidget *parent = nullptr);
    ~BarcodeScannerWindow() override;

    // Tools > Scan Barcodes.
    void openScanner();

    // The picture of a status: lines of the code's bars in the state's colour.
    static QPixmap statusPicture(int picture, const QSize &size);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void render();
    void useCameraPreview();

    std::unique_ptr<Ui::BarcodeScannerWindow> m_ui;
    TBXBarcodeScannerController *m_controller;
    QWidget *m_preview = nullptr;
    QSoundEffect *m_sound = nullptr;
    bool m_rendering = false;
};
