#pragma once

#include "barcode/scanner/FrameSource.h"
#include "barcode/scanner/LookupCascade.h"
#include "barcode/scanner/ScanPipeline.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// The scanner window's controller: codes from the camera (through the scan
// pipeline and its repeat rule), from a typed or pasted list, and from the
// record editor's barcode field are looked up and handed to record creation
// on the event bus, on the main thread. Lookups run on a worker, so the
// window never waits for the network; one lookup runs at a time and can be
// cancelled. The window renders this state.
class TBXBarcodeScannerController : public QObject
{
    Q_OBJECT

public:
    enum class Tab { List, Camera }; // the list's tab identifier is "1"
    enum class Picture { None, Waiting, Querying, Found, Failed };
    using Lookup = std::function<LookupCascade::Result(const QString &code, const CancelFlag &cancel)>;

    static constexpr int listWidth = 275;
    static constexpr int cameraWidth = 715;
    static QStringList catalogueCodes();
    static inline const QString usbScannersAddress = QStringLiteral("https://en.wikipedia.org/wiki/Barcode_reader");

    explicit TBXBarcodeScannerController(QObject *parent = nullptr);
    ~TBXBarcodeScannerController() override;

    // The frames' source (the camera by default). The controller owns it.
    void setFrameSource(FrameSource *source);
    FrameSource *frameSource() const { return m_source; }
    // Another lookup than the services of the settings (tests, benchmarks).
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    ScanPipeline &pipeline() { return m_pipeline; }

    // Actions.
    void openScanner();
    void selectTab(Tab tab);
    void beginCapture();
    void closeVideoSession();
    void refreshCameraList();
    void cameraSelected(const QString &id);
    void setSegment(int segment);
    void setLookupLocale(const QString &code);
    void setListText(const QString &text);
    void addNewRecordsFromUPCText();
    void userLookupManuallyEnteredBarcode(const QString &text);
    void cancelLookup();
    void foundBarcode(const QString &code);

    // Window events.
    void handleScannerWindowBecameMain();
    void handleScannerWindowWillClose();

    // State.
    Tab selectedTab() const { return m_tab; }
    int windowWidth() const { return m_tab == Tab::List ? listWidth : cameraWidth; }
    QString statusText() const { return m_status; }
    Picture picture() const { return m_picture; }
    QList<FrameSource::Device> cameras() const { return m_cameras; }
    QString selectedCameraId() const;
    int segment() const { return m_pipeline.segment(); }
    QString lookupLocale() const { return m_locale; }
    QString listText() const { return m_listText; }
    bool isCaptureRunning() const { return m_source && m_source->isRunning(); }
    bool isBusy() const { return bool(m_cancel); }
    int progressValue() const { return m_progress; }
    int progressMaximum() const { return m_progressMaximum; }

signals:
    void stateChanged();
    // The list should take the keyboard focus.
    void focusListRequested();
    // A lookup found its code: play the confirmation sound.
    void confirmationSound();

private:
    CancelFlag startJob(int steps);
    void finishJob();
    void setStatus(const QString &text, Picture picture);
    void reportFound(const QVariantMap &record);

    FrameSource *m_source = nullptr;
    ScanPipeline m_pipeline;
    Lookup m_lookup;
    Tab m_tab = Tab::List;
    QString m_status;
    Picture m_picture = Picture::None;
    QList<FrameSource::Device> m_cameras;
    QString m_locale;
    QString m_listText;
    CancelFlag m_cancel;
    int m_progress = 0;
    int m_progressMaximum = 0;
};
