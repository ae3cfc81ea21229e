#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class Record;

// The web search for a record's manual or photo: the address for the chosen
// search option, whether the Save button shows, and saving the shown PDF
// into the record.
class WebSearchController : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Manual, Photo };
    // The search options, in the order of the menu.
    enum Option { Manufacturer, Model, Item, ManufacturerModel, ManufacturerItem, ModelItem, ManufacturerModelItem };

    static inline const QString saveFailureTitle = QStringLiteral("PDF Save Failure");
    // Any engine that takes the query in q and answers on /m/search.
    static inline const QString defaultEngine = QStringLiteral("https://www.google.com");

    explicit WebSearchController(QObject *parent = nullptr);

    // The search address for `record` (terms percent-escaped, joined by %20).
    static QUrl searchAddress(const Record *record, int option, Kind kind, const QString &engine = defaultEngine);
    static QStringList optionTitles();

    void setEngine(const QString &engine) { m_engine = engine; }
    int option() const { return m_option; }
    bool manualSearchOwnsWindow() const { return m_manual; }

    // findManualButton / findPhoto: the address to load; empty without a record.
    QUrl findManual(const Record *record);
    QUrl findPhoto(const Record *record);
    // searchOptionPopupChanged: repeats the last kind of search.
    QUrl setOption(int option, const Record *record);
    // The Save button shows while the manual search shows a page ending in pdf.
    bool saveButtonVisible(const QUrl &shown) const;
    // The window closed: the Save button and the options hide.
    void windowClosed() { m_manual = false; }

    // saveFromWebButtonClicked: reads `address` in full, writes it into the
    // package's Temp folder under its last name, and attaches it to the
    // selected records (source "ffSavePDF"). A failure shows "PDF Save Failure".
    void saveFromWeb(const QUrl &address, const QString &packagePath);

signals:
    // The save finished; true when the file was handed over to be attached.
    void saveFinished(bool ok);

private:
    QNetworkAccessManager *network();

    QString m_engine = defaultEngine;
    int m_option = ManufacturerModel;
    bool m_manual = false;
    QNetworkAccessManager *m_network = nullptr;
};
