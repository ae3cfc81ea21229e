/*
 * Builds web search addresses from a record's manufacturer, model and item fields, and downloads a
 * shown PDF into the record. findManual() and findPhoto() set which kind of search the window
 * holds. setOption() repeats that kind with a new option, and saveButtonVisible() depends on it.
 * saveFromWeb() runs asynchronously: when the reply finishes, the data goes through a QSaveFile
 * into the package's Temp folder and is handed on by an event, and saveFinished() reports the
 * outcome.
 */
#include "navigation/WebSearchController.h"

#include "base/EventBus.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/MainQueue.h"
#include "base/TBXRunAlertPanel.h"
#include "core/Record.h"
#include "navigation/AttachmentNames.h"
#include "navigation/FileController.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

namespace {

// Downloads larger than this are no manual.
constexpr qint64 kMaxDownloadBytes = 1024LL * 1024 * 1024;

void alertSaveFailure(const QString &description)
{
    // The alert is queued to the main queue instead of shown inside the reply handler.
    MainQueue::async([description] {
        TBXRunAlertPanel::runWarning(WebSearchController::saveFailureTitle, description, QStringLiteral("OK"));
    });
}

} // namespace

WebSearchController::WebSearchController(QObject *parent)
    : QObject(parent)
{
}

QStringList WebSearchController::optionTitles()
{
    return { tr("Manufacturer"),
             tr("Model"),
             tr("Item"),
             tr("Manufacturer, Model"),
             tr("Manufacturer, Item"),
             tr("Model, Item"),
             tr("Manufacturer, Model, Item") };
}

QUrl WebSearchController::searchAddress(const Record *record, int option, Kind kind, const QString &engine)
{
    QStringList keys;
    switch (option) {
    case Manufacturer:
        keys = { QStringLiteral("manufacturer") };
        break;
    case Model:
        keys = { QStringLiteral("model") };
        break;
    case Item:
        keys = { QStringLiteral("item") };
        break;
    case ManufacturerItem:
        keys = { QStringLiteral("manufacturer"), QStringLiteral("item") };
        break;
    case ModelItem:
        keys = { QStringLiteral("model"), QStringLiteral("item") };
        break;
    case ManufacturerModelItem:
        keys = { QStringLiteral("manufacturer"), QStringLiteral("model"), QStringLiteral("item") };
        break;
    // ManufacturerModel and any number outside the enum both search by manufacturer and model.
    default:
        keys = { QStringLiteral("manufacturer"), QStringLiteral("model") };
    }
    QByteArrayList terms;
    // Values that are empty are skipped, and so is every value when there is no record. Example:
    // manufacturer "Acme Co" with no model gives the query "Acme%20Co"; adding model "X1" gives
    // "Acme%20Co%20X1".
    for (const QString &key : keys)
        if (const QString value = record ? record->valueForKey(key).toString() : QString(); !value.isEmpty())
            terms.append(QUrl::toPercentEncoding(value));
    QByteArray address = engine.toUtf8() + "/m/search?q=" + terms.join("%20");
    // A manual search appends "+manual+filetype:pdf" to the query; a photo search adds the
    // parameter "tbm=isch" instead.
    address += kind == Kind::Manual ? QByteArray("+manual+filetype:pdf") : QByteArray("&tbm=isch");
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QUrl WebSearchController::findManual(const Record *record)
{
    if (!record)
        return {};
    // Remembered so that setOption() repeats a manual search and the Save button can show.
    m_manual = true;
    return searchAddress(record, m_option, Kind::Manual, m_engine);
}

QUrl WebSearchController::findPhoto(const Record *record)
{
    if (!record)
        return {};
    m_manual = false;
    return searchAddress(record, m_option, Kind::Photo, m_engine);
}

QUrl WebSearchController::setOption(int option, const Record *record)
{
    // The option is kept even without a record, so the next search uses it.
    m_option = option;
    if (!record)
        return {};
    return searchAddress(record, m_option, m_manual ? Kind::Manual : Kind::Photo, m_engine);
}

bool WebSearchController::saveButtonVisible(const QUrl &shown) const
{
    const QString path = shown.path();
    // Only the path is checked, and only for the lowercase or uppercase ending; "Pdf" does not
    // match, and neither does a query string.
    return m_manual && (path.endsWith(QLatin1String("pdf")) || path.endsWith(QLatin1String("PDF")));
}

QNetworkAccessManager *WebSearchController::network()
{
    // Created on first use, with this controller as its parent, so it is deleted along with the
    // controller.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void WebSearchController::saveFromWeb(const QUrl &address, const QString &packagePath)
{
    QNetworkRequest request(address);
    // 60 seconds: the transfer is aborted when no data arrives for that long.
    request.setTransferTimeout(60000);
    QNetworkReply *reply = network()->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting ends the reply with an error, so the finished handler takes its failure path.
        if (received > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address, packagePath] {
        // Deferred, so the reply can still be read below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            Log::always(QStringLiteral("WebSearchController-saveFromWeb: %1").arg(reply->errorString()));
            alertSaveFailure(reply->errorString());
            emit saveFinished(false);
            return;
        }
        // The name comes from the address: only its last part, and only a plain name.
        QString name = AttachmentNames::storableName(address.fileName());
        // A name that AttachmentNames refuses, such as one from an address with no file part, is
        // replaced by "manual.pdf".
        if (!AttachmentNames::problemWithName(name).isEmpty())
            name = QStringLiteral("manual.pdf");
        const QString temp = QDir(packagePath).filePath(QStringLiteral("Temp"));
        QDir().mkpath(temp);
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // failed write leaves no partial file. A file of the same name already in Temp is
        // replaced.
        QSaveFile file(QDir(temp).filePath(name));
        const QByteArray data = reply->readAll();
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            alertSaveFailure(file.errorString());
            emit saveFinished(false);
            return;
        }
        // Attaching is left to whoever observes this event; saveFinished(true) means only that the
        // file was handed over.
        EventBus::instance().post(Events::TBXAddFileToRecordFromTempFolder, this,
                                  { { EventKeys::filePathArray, QStringList { file.fileName() } },
                                    { EventKeys::source, FileController::SourceSavePDF } });
        emit saveFinished(true);
    });
}
