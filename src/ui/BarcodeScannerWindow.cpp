/*
 * Shows the barcode scanner window, redraws it from TBXBarcodeScannerController and forwards what
 * the user does back to the controller. render() rewrites every widget from the controller on each
 * stateChanged, and m_rendering stops the tab change it makes from being sent back as a user
 * choice. openScanner creates the camera preview once, with a frame source whose frames also feed
 * the preview. statusPicture draws a bar pattern in a colour per scan state. Window activation and
 * closing are passed to the controller.
 */
#include "ui/BarcodeScannerWindow.h"

#include "barcode/scanner/CameraFrameSource.h"
#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "ui/MirroredPreview.h"
#include "ui_BarcodeScannerWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QSoundEffect>

using Picture = TBXBarcodeScannerController::Picture;
using Tab = TBXBarcodeScannerController::Tab;

BarcodeScannerWindow::BarcodeScannerWindow(TBXBarcodeScannerController *controller, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(std::make_unique<Ui::BarcodeScannerWindow>())
    , m_controller(controller)
{
    m_ui->setupUi(this);
    // The catalogue codes are filled once; render only picks the current text.
    m_ui->lookupLocale->addItems(TBXBarcodeScannerController::catalogueCodes());
    m_ui->tabs->tabBar()->setTabData(0, QStringLiteral("1"));
    m_sound = new QSoundEffect(this);
    // A bundled resource sound, played on every confirmationSound from the controller.
    m_sound->setSource(QUrl(QStringLiteral("qrc:/sounds/scanned.wav")));

    connect(m_ui->tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // render() sets the current index, which emits currentChanged; without this guard it would
        // call selectTab back. Index 0 is the list tab and any other index is the camera.
        if (!m_rendering)
            m_controller->selectTab(index == 0 ? Tab::List : Tab::Camera);
    });
    // Each edit of the list is pushed to the controller as the whole text.
    connect(m_ui->upcListTextView, &QPlainTextEdit::textChanged, this,
            [this] { m_controller->setListText(m_ui->upcListTextView->toPlainText()); });
    connect(m_ui->lookUpButton, &QPushButton::clicked, this, [this] {
        // The text is pushed again right before the lookup, so the controller holds exactly what
        // is on screen when the click happens.
        m_controller->setListText(m_ui->upcListTextView->toPlainText());
        m_controller->addNewRecordsFromUPCText();
    });
    connect(m_ui->cancelButton, &QPushButton::clicked, m_controller, &TBXBarcodeScannerController::cancelLookup);
    connect(m_ui->cameraListPopup, &QComboBox::activated, this,
            [this](int index) { m_controller->cameraSelected(m_ui->cameraListPopup->itemData(index).toString()); });
    // The index of the activated item is passed on as the segment.
    connect(m_ui->fastAccurateSwitch, &QComboBox::activated, m_controller, &TBXBarcodeScannerController::setSegment);
    connect(m_ui->lookupLocale, &QComboBox::textActivated, m_controller, &TBXBarcodeScannerController::setLookupLocale);
    connect(m_controller, &TBXBarcodeScannerController::stateChanged, this, &BarcodeScannerWindow::render);
    connect(m_controller, &TBXBarcodeScannerController::focusListRequested, this,
            [this] { m_ui->upcListTextView->setFocus(); });
    connect(m_controller, &TBXBarcodeScannerController::confirmationSound, m_sound, &QSoundEffect::play);
    render();
}

BarcodeScannerWindow::~BarcodeScannerWindow() = default;

void BarcodeScannerWindow::useCameraPreview()
{
    // The camera shows its frames in the preview; the scanner reads the same ones.
    if (m_controller->frameSource() || m_preview)
        return;
    auto *preview = new MirroredPreview;
    preview->setObjectName(QStringLiteral("cameraPreview"));
    m_preview = preview;
    m_ui->cameraView->layout()->addWidget(preview);
    auto *camera = new CameraFrameSource;
    // The camera's frames go to the preview's video sink, and the controller reads the same
    // source.
    camera->setVideoSink(preview->videoSink());
    m_controller->setFrameSource(camera);
}

void BarcodeScannerWindow::openScanner()
{
    // The preview and frame source are set before openScanner, so the controller has a source when
    // it opens.
    useCameraPreview();
    m_controller->openScanner();
    show();
    raise();
    activateWindow();
}

QPixmap BarcodeScannerWindow::statusPicture(int picture, const QSize &size)
{
    QColor colour;
    switch (Picture(picture)) {
    case Picture::None:
        // None gives a null pixmap, which clears the label.
        return {};
    case Picture::Waiting:
        colour = QColor(150, 20, 20);
        break;
    case Picture::Querying:
        colour = QColor(255, 40, 40);
        break;
    case Picture::Found:
        colour = QColor(30, 190, 60);
        break;
    case Picture::Failed:
        colour = QColor(255, 90, 0);
        break;
    }
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Bars of a code, thin and thick, across the middle.
    static const int widths[] = { 1, 1, 2, 1, 3, 1, 1, 2, 2, 1, 3, 1, 1, 1, 2, 1, 1, 3, 2, 1, 1 };
    // Even entries are bars, drawn widths[i]*2 px wide; odd entries are gaps. Each entry advances
    // by widths[i]*3, so a bar is followed by widths[i] px of space. The widths sum to 32, so x
    // moves 96 px. At 200 px wide, drawing starts at 40 and ends at 136, and 11 bars are drawn
    // from y 2 to height-2.
    int x = size.width() / 2 - 60;
    for (int i = 0; i < int(std::size(widths)); ++i) {
        if (i % 2 == 0)
            painter.fillRect(QRect(x, 2, widths[i] * 2, size.height() - 4), colour);
        x += widths[i] * 3;
    }
    // For Failed, a cross is drawn right after the last bar; at 200 by 24 it spans x 142 to 152
    // and y 4 to 20.
    if (Picture(picture) == Picture::Failed) {
        painter.setPen(QPen(colour, 2));
        painter.drawLine(x + 6, 4, x + 16, size.height() - 4);
        painter.drawLine(x + 16, 4, x + 6, size.height() - 4);
    }
    return pixmap;
}

void BarcodeScannerWindow::render()
{
    // Set for the whole redraw, so widget signals fired by the setters below are not taken as user
    // actions.
    m_rendering = true;
    const bool camera = m_controller->selectedTab() == Tab::Camera;
    m_ui->tabs->setCurrentIndex(camera ? 1 : 0);
    // The hidden tab must not widen the window: the list tab is narrow.
    for (int i = 0; i < m_ui->tabs->count(); ++i)
        m_ui->tabs->widget(i)->setSizePolicy(
            i == m_ui->tabs->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Recomputes the tab widget's size now that the hidden tab's size is ignored.
    m_ui->tabs->adjustSize();
    // Keep the origin and height; the width follows the tab.
    if (width() != m_controller->windowWidth())
        resize(m_controller->windowWidth(), height());
    m_ui->detailLabel->setText(m_controller->statusText());
    m_ui->barcodeLines->setPixmap(statusPicture(int(m_controller->picture()), QSize(200, 24)));

    // The pop-up is rebuilt on every render. findData gives -1 when the selected id is not listed,
    // which leaves no item chosen.
    m_ui->cameraListPopup->clear();
    for (const auto &device : m_controller->cameras())
        m_ui->cameraListPopup->addItem(device.name, device.id);
    m_ui->cameraListPopup->setCurrentIndex(m_ui->cameraListPopup->findData(m_controller->selectedCameraId()));
    m_ui->fastAccurateSwitch->setCurrentIndex(m_controller->segment());
    m_ui->lookupLocale->setCurrentText(m_controller->lookupLocale());

    const bool busy = m_controller->isBusy();
    m_ui->progress->setVisible(busy);
    m_ui->cancelButton->setVisible(busy);
    // The maximum is clamped to at least 1; for example, 5 codes give the range 0 to 5.
    m_ui->progress->setRange(0, std::max(1, m_controller->progressMaximum()));
    if (m_controller->progressMaximum() <= 1)
        m_ui->progress->setRange(0, 0); // one code: no steps to show, only that it runs
    m_ui->progress->setValue(m_controller->progressValue());
    m_ui->lookUpButton->setEnabled(!busy);
    // The editor is left alone when the text already matches, so typing keeps its cursor. During a
    // lookup it is never overwritten.
    if (m_ui->upcListTextView->toPlainText() != m_controller->listText() && !busy)
        m_ui->upcListTextView->setPlainText(m_controller->listText());
    m_rendering = false;
}

void BarcodeScannerWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the change that makes this window active is reported, not the loss of focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_controller->handleScannerWindowBecameMain();
}

void BarcodeScannerWindow::closeEvent(QCloseEvent *event)
{
    // The controller is told before the base class handles the close.
    m_controller->handleScannerWindowWillClose();
    QWidget::closeEvent(event);
}
