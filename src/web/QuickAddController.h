#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ManagedObjectContext;

// The quick-add sheet of a kept page: a few facts about what was bought there.
// Confirming archives the page (through the archiver the browser gives) into
// the library's Temp folder and asks for a new record with the archive
// attached (TBXNewRecordFromWebArchive); the vendor is the shop's host name.
class QuickAddController : public QObject
{
    Q_OBJECT

public:
    static inline const QString defaultItem = QStringLiteral("New Online Purchase");

    // Writes the page's archive into the folder; calls back with its path
    // (empty when it could not be written).
    using Archiver = std::function<void(const QString &folder, std::function<void(const QString &path)>)>;

    QuickAddController(ManagedObjectContext *context, const QString &packagePath, QObject *parent = nullptr);

    // "www.shopname.com" -> "Shopname": with two parts the first, otherwise the
    // second-to-last, first letter capital and the rest small. A single label
    // is taken as it is; an IP address or no host gives no vendor.
    static QString vendorFromHost(const QString &host);

    bool isSheetOpen() const { return m_open; }
    void open(const QString &host, Archiver archiver);

    QString item, model, mfg;
    QStringList categories; // "no category chosen" is index -1
    int categoryIndex = -1;
    QStringList locations;
    QString location;
    int condition = 5;
    QString qty = QStringLiteral("1");
    int labelIndex = 0; // no label

    void makeNewRecordFromWebArchive();
    void cancelNewRecordFromWebArchive();

signals:
    void sheetChanged();
    // The archive was written and the record asked for.
    void recordRequested(const QString &archivePath);

private:
    QString chosenCategory();

    ManagedObjectContext *m_context;
    QString m_package;
    bool m_open = false;
    QString m_host;
    Archiver m_archiver;
};
