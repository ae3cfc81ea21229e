/*
 * Drives the scanner window from the main thread. Camera frames pass through the scan pipeline,
 * whose codeFound signal reaches foundBarcode(); typed lists and single codes come from the
 * window's actions. Each lookup calls m_lookup on a pool thread through runOffMainThread, and its
 * result is handled back on the main thread, where found records are posted on the event bus.
 * m_cancel is both the busy flag and the cancel token of the one running job: startJob() creates
 * it and finishJob() drops it. A camera lookup ends by resuming the held pipeline.
 */
#include "barcode/scanner/TBXBarcodeScannerController.h"

#include "barcode/scanner/BarcodeText.h"
#include "barcode/scanner/CameraFrameSource.h"
#include "barcode/scanner/CodeListReport.h"
#include "barcode/scanner/LookupRecord.h"
#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/TBXRunAlertPanel.h"
#include "base/Workspace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThreadPool>

namespace {

QString withNote(const QString &text, const QString &code)
{
    // Any note from the check-digit helper goes on its own line under the status text.
    const QString note = BarcodeText::checkDigitNote(code);
    return note.isEmpty() ? text : text + QLatin1Char('\n') + note;
}

QString systemCatalogueCode()
{
    const QString country = QLocale::territoryToCode(QLocale::system().territory());
    // Qt reports the United Kingdom as GB, while the catalogue list uses UK. Any territory not in
    // the list, including one with no code, falls back to US.
    const QString code = country == QLatin1String("GB") ? QStringLiteral("UK") : country;
    return TBXBarcodeScannerController::catalogueCodes().contains(code) ? code : QStringLiteral("US");
}

// Runs `work` on a pool thread and `done` with its result on the main thread,
// unless the controller is gone by then.
template<typename Work, typename Done> void runOffMainThread(QObject *owner, Work work, Done done)
{
    // done is skipped if the owner was destroyed before the result reached the main thread; work
    // itself runs to the end either way.
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done), guard]() mutable {
        auto result = work();
        MainQueue::async([guard, done = std::move(done), result = std::move(result)]() mutable {
            if (guard)
                done(std::move(result));
        });
    });
}

} // namespace

QStringList TBXBarcodeScannerController::catalogueCodes()
{
    return { QStringLiteral("US"), QStringLiteral("UK"), QStringLiteral("DE"),
             QStringLiteral("JP"), QStringLiteral("CA"), QStringLiteral("FR"),
             QStringLiteral("IT"), QStringLiteral("CN"), QStringLiteral("ES") };
}

TBXBarcodeScannerController::TBXBarcodeScannerController(QObject *parent)
    : QObject(parent)
{
    // Each call builds its own LookupCascade, so concurrent calls from pool threads use separate
    // instances.
    m_lookup = [](const QString &code, const CancelFlag &cancel) { return LookupCascade().lookup(code, cancel); };
    // A stored catalogue locale wins. Otherwise one is derived from the system territory, and that
    // derived value is not saved.
    m_locale = Settings::contains(Settings::catalogueLocale) ? Settings::text(Settings::catalogueLocale)
                                                             : systemCatalogueCode();
    m_pipeline.setSegment(0);
    // codeFound is emitted on the worker thread, so this connection is queued and foundBarcode
    // runs on the main thread.
    connect(&m_pipeline, &ScanPipeline::codeFound, this, &TBXBarcodeScannerController::foundBarcode);
}

TBXBarcodeScannerController::~TBXBarcodeScannerController()
{
    // Setting the flag lets a running lookup stop early; its result is then skipped by the guard
    // in runOffMainThread.
    if (m_cancel)
        m_cancel->store(true);
    if (m_source)
        m_source->stop();
}

void TBXBarcodeScannerController::setFrameSource(FrameSource *source)
{
    // The old source is stopped and deleted before the new one is wired, so its frames and device
    // signals end with it.
    if (m_source) {
        m_source->stop();
        delete m_source;
    }
    m_source = source;
    if (!m_source)
        return;
    m_source->setParent(this);
    // The gate lets the source skip frames that the pipeline would drop anyway.
    m_source->setFrameGate([this] { return m_pipeline.isReady(); });
    connect(m_source, &FrameSource::frameArrived, &m_pipeline, &ScanPipeline::submit);
    // The camera in use is noted before the list is refreshed. If it has disappeared, capture
    // stops; if nothing runs while the camera tab is shown and a camera is present, capture
    // starts.
    connect(m_source, &FrameSource::devicesChanged, this, [this] {
        const QString used = selectedCameraId();
        refreshCameraList();
        const bool stillThere
            = std::any_of(m_cameras.cbegin(), m_cameras.cend(), [&](const auto &d) { return d.id == used; });
        if (isCaptureRunning() && !stillThere)
            closeVideoSession();
        else if (!isCaptureRunning() && m_tab == Tab::Camera && !m_cameras.isEmpty())
            beginCapture();
    });
    refreshCameraList();
}

void TBXBarcodeScannerController::openScanner()
{
    m_tab = Tab::List;
    emit stateChanged();
    emit focusListRequested();
}

void TBXBarcodeScannerController::selectTab(Tab tab)
{
    m_tab = tab;
    if (tab == Tab::List) {
        emit stateChanged();
        return;
    }
    // Keeps the current status text and only switches the picture to waiting.
    setStatus(m_status, Picture::Waiting);
    const int answer = TBXRunAlertPanel::runInformational(
        QStringLiteral(
            "Ensure you have good lighting. Hold the barcode close to the iSight or webcam and slowly move it "
            "back. It's okay if it's fuzzy. For faster scanning of many items, a USB barcode scanner can be "
            "purchased on Amazon for less than $20 USD."),
        QString(), QStringLiteral("OK"), QStringLiteral("More about USB barcode scanners"));
    // The alternate return opens the USB scanner page; capture begins whichever button was chosen.
    if (answer == TBXRunAlertPanel::AlternateReturn)
        Workspace::openUrl(QUrl(usbScannersAddress));
    beginCapture();
}

void TBXBarcodeScannerController::beginCapture()
{
    // The camera source is created on first use, and ownership passes through setFrameSource.
    if (!m_source)
        setFrameSource(new CameraFrameSource);
    refreshCameraList();
    QString error;
    // The stored id is passed as it is, not selectedCameraId(); a failed start puts the source's
    // error in the status.
    if (!m_source->start(Settings::text(Settings::defaultCameraUniqueIDForBarcodeScanning), &error))
        setStatus(error, Picture::Failed);
    emit stateChanged();
}

void TBXBarcodeScannerController::closeVideoSession()
{
    Log::entry(QStringLiteral("TBXBarcodeScannerController-closeVideoSession"));
    if (m_source)
        m_source->stop();
    emit stateChanged();
}

void TBXBarcodeScannerController::refreshCameraList()
{
    m_cameras = m_source ? m_source->devices() : QList<FrameSource::Device>();
    emit stateChanged();
}

QString TBXBarcodeScannerController::selectedCameraId() const
{
    const QString stored = Settings::text(Settings::defaultCameraUniqueIDForBarcodeScanning);
    for (const FrameSource::Device &d : m_cameras)
        if (d.id == stored)
            return stored;
    // A stored id that is no longer connected falls back to the first camera, or to an empty id
    // when there is none.
    return m_cameras.isEmpty() ? QString() : m_cameras.first().id;
}

void TBXBarcodeScannerController::cameraSelected(const QString &id)
{
    Settings::setValue(Settings::defaultCameraUniqueIDForBarcodeScanning, id);
    // A running capture is restarted so that the newly chosen camera takes effect.
    if (isCaptureRunning()) {
        closeVideoSession();
        beginCapture();
    }
    emit stateChanged();
}

void TBXBarcodeScannerController::setSegment(int segment)
{
    // Any value but 1 selects segment 0, the three-read rule.
    m_pipeline.setSegment(segment == 1 ? 1 : 0);
    emit stateChanged();
}

void TBXBarcodeScannerController::setLookupLocale(const QString &code)
{
    m_locale = code;
    Settings::setValue(Settings::catalogueLocale, code);
    emit stateChanged();
}

void TBXBarcodeScannerController::setListText(const QString &text)
{
    m_listText = text;
}

void TBXBarcodeScannerController::setStatus(const QString &text, Picture picture)
{
    m_status = text;
    m_picture = picture;
    emit stateChanged();
}

CancelFlag TBXBarcodeScannerController::startJob(int steps)
{
    // Each job gets a new flag, so cancelling an earlier job's flag cannot reach this one;
    // isBusy() is true while it is held.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_progress = 0;
    m_progressMaximum = steps;
    emit stateChanged();
    return m_cancel;
}

void TBXBarcodeScannerController::finishJob()
{
    m_cancel.reset();
    // Progress is filled to the maximum even when the job was cancelled part way.
    m_progress = m_progressMaximum;
    emit stateChanged();
}

void TBXBarcodeScannerController::cancelLookup()
{
    // Only sets the flag; the running lookup and the list loop notice it and end the job
    // themselves.
    if (m_cancel)
        m_cancel->store(true);
}

void TBXBarcodeScannerController::reportFound(const QVariantMap &record)
{
    Log::always(
        QStringLiteral("TBXBarcodeScannerController-foundBarcode: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact))));
    m_picture = Picture::Found;
    emit confirmationSound();
}

void TBXBarcodeScannerController::foundBarcode(const QString &code)
{
    // The pipeline has been holding since it found this code, so it must be resumed here too, or
    // no further frames would be taken.
    if (isBusy()) {
        // Another lookup (the list's) has the worker: this read is let go.
        m_pipeline.resume();
        return;
    }
    setStatus(QStringLiteral("Querying Amazon: %1").arg(code), Picture::Querying);
    const CancelFlag cancel = startJob(1);
    Lookup lookup = m_lookup;
    runOffMainThread(
        this, [lookup, code, cancel] { return lookup(code, cancel); },
        [this, code](LookupCascade::Result result) {
            // finishJob comes first, so isBusy() is already false when the status is set and the
            // record is posted.
            finishJob();
            if (result.status == LookupCascade::Result::Status::Cancelled) {
                // A cancelled lookup clears the status and goes back to waiting, with no sound.
                setStatus(QString(), Picture::Waiting);
            } else if (LookupRecord::isFound(result.record)) {
                QVariantMap record = result.record;
                record.insert(LookupRecord::barcode, code);
                reportFound(record);
                setStatus(record.value(LookupRecord::title).toString(), Picture::Found);
                EventBus::instance().post(Events::TBXNewRecordFromBarcode, this, record);
                setStatus(withNote(QStringLiteral("Record created for: %1").arg(code), code), Picture::Found);
                QPointer<TBXBarcodeScannerController> self(this);
                // Half a second later the picture moves from found to querying and the text is
                // kept; if the picture changed meanwhile or the controller is gone, nothing
                // happens.
                MainQueue::after(500, [self] {
                    if (self && self->m_picture == Picture::Found)
                        self->setStatus(self->m_status, Picture::Querying);
                });
            } else {
                setStatus(withNote(QStringLiteral("Amazon failed to locate: %1").arg(code), code), Picture::Failed);
                Log::entry(QStringLiteral("TBXBarcodeScannerController-barcode lookup fail: %1").arg(code));
            }
            // Resumed after every outcome, cancelled or not; the repeat rule's pause already
            // counts from the lookup's start.
            m_pipeline.resume();
        });
}

void TBXBarcodeScannerController::addNewRecordsFromUPCText()
{
    if (isBusy())
        return;
    const CodeListReport::Split split = CodeListReport::split(m_listText);
    // When the split is not valid, its first invalid piece is shown in an alert and nothing is
    // looked up.
    if (!split.isValid()) {
        const QString piece = split.invalidFirstPiece;
        // The alert is queued rather than run here, so this call returns before the panel opens.
        MainQueue::async([piece] {
            TBXRunAlertPanel::runInformational(QStringLiteral("Barcode is invalid"),
                                               QStringLiteral("'%1' is not a barcode.").arg(piece),
                                               QStringLiteral("OK"));
        });
        return;
    }
    struct Tally
    {
        int created = 0;
        int invalid = 0;
        QStringList failed;
        QStringList notes;
    };
    // The tally is shared by every step and callback, and these may outlive this call.
    auto tally = std::make_shared<Tally>();
    const QStringList pieces = split.pieces;
    const CancelFlag cancel = startJob(int(pieces.size()));
    Lookup lookup = m_lookup;
    QPointer<TBXBarcodeScannerController> self(this);
    // One piece after the other, each result handled on the main thread
    // before the next piece is asked, so records arrive in list order.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [self, tally, pieces, cancel, lookup, step](int index) {
        if (!self)
            return;
        // For example, with pieces a, b, c where b failed and the cancel is seen at index 2, the
        // list becomes "b, c", provided c passes validation.
        if (index >= pieces.size() || cancel->load()) {
            // What was not asked stays in the list to be tried again.
            QStringList left = tally->failed;
            for (int i = index; i < pieces.size(); ++i)
                if (BarcodeText::validateUPC(pieces.at(i)))
                    left << pieces.at(i);
            self->m_listText = left.join(QStringLiteral(", "));
            self->finishJob();
            const QString text
                = CodeListReport::reportText(tally->created, tally->invalid, tally->failed, tally->notes);
            MainQueue::async([text] {
                TBXRunAlertPanel::runInformational(QStringLiteral("New record report"), text, QStringLiteral("OK"));
            });
            *step = nullptr; // breaks the cycle of the closure holding itself
            return;
        }
        const QString piece = pieces.at(index);
        // Progress counts the pieces already handled, so piece 0 shows 0 of the total.
        self->m_progress = index;
        emit self->stateChanged();
        // An invalid piece moves on to the next one at once, through a direct recursive call.
        // Empty pieces are not counted as invalid.
        if (!BarcodeText::validateUPC(piece)) {
            if (!piece.isEmpty())
                ++tally->invalid;
            (*step)(index + 1);
            return;
        }
        const QString note = BarcodeText::checkDigitNote(piece);
        if (!note.isEmpty())
            tally->notes << note;
        runOffMainThread(
            self.data(), [lookup, piece, cancel] { return lookup(piece, cancel); },
            [self, tally, piece, step, index](LookupCascade::Result result) {
                // A cancelled result calls the same index again, where the cancel check ends the
                // job and keeps this piece in the list if it validates.
                if (result.status == LookupCascade::Result::Status::Cancelled) {
                    (*step)(index);
                    return;
                }
                Log::always(
                    QStringLiteral("lookup: %1")
                        .arg(QString::fromUtf8(
                            QJsonDocument(QJsonObject::fromVariantMap(result.record)).toJson(QJsonDocument::Compact))));
                if (LookupRecord::isFound(result.record)) {
                    self->reportFound(result.record);
                    ++tally->created;
                    EventBus::instance().post(Events::TBXNewRecordFromBarcode, self.data(), result.record);
                } else {
                    // Failed pieces are both named in the report and left in the list afterwards.
                    tally->failed << piece;
                    Log::entry(QStringLiteral("TBXBarcodeScannerController-barcode lookup fail: %1").arg(piece));
                }
                (*step)(index + 1);
            });
    };
    (*step)(0);
}

void TBXBarcodeScannerController::userLookupManuallyEnteredBarcode(const QString &text)
{
    // Validation comes before the busy check, so an invalid code gets the alert even while another
    // job runs.
    if (!BarcodeText::validateUPC(text)) {
        MainQueue::async([] {
            TBXRunAlertPanel::runInformational(QStringLiteral("Barcode Lookup Failed"),
                                               QStringLiteral("The barcode you entered was not valid. Lookup Failed"),
                                               QStringLiteral("OK"));
        });
        return;
    }
    if (isBusy())
        return;
    const CancelFlag cancel = startJob(1);
    setStatus(withNote(QStringLiteral("Querying Amazon: %1").arg(text), text), Picture::Querying);
    Lookup lookup = m_lookup;
    runOffMainThread(
        this, [lookup, text, cancel] { return lookup(text, cancel); },
        [this](LookupCascade::Result result) {
            finishJob();
            if (result.status == LookupCascade::Result::Status::Cancelled) {
                setStatus(QString(), Picture::None);
                return;
            }
            // The status text stays as it was and only the picture shows the outcome; the record
            // is posted even when it has no title.
            setStatus(m_status, LookupRecord::isFound(result.record) ? Picture::Found : Picture::Failed);
            EventBus::instance().post(Events::TBXPopulateRecordWithBarcodeLookupData, this, result.record);
        });
}

void TBXBarcodeScannerController::handleScannerWindowBecameMain()
{
    // The camera runs while its tab is shown, not while the list is typed.
    if (m_tab == Tab::Camera && !isCaptureRunning())
        beginCapture();
}

void TBXBarcodeScannerController::handleScannerWindowWillClose()
{
    if (isCaptureRunning()) {
        Log::entry(QStringLiteral("TBXBarcodeScannerController-handleScannerWindowWillClose"));
        closeVideoSession();
    }
}
