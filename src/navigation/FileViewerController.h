#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

struct Event;
class ManagedObject;
class ManagedObjectContext;
class Record;

// What the file viewer shows: one attachment (or any file) by its type, with
// the state the viewer widget renders, and the adding of pages that turns an
// image or a PDF attachment into a longer PDF document.
//
// It follows the record selection and the file list's selection through their
// events; openFile() shows the first selected attachment.
class FileViewerController : public QObject
{
    Q_OBJECT

public:
    enum class Kind { None, Image, PDF, Video, Audio, WebArchive, Other, Damaged };

    // A saved web page's main resource, ready for a web view.
    struct WebPage
    {
        QByteArray data;
        QString mimeType;
        QString encoding;
        QUrl url;
    };

    struct AddPagesResult
    {
        bool ok = false;
        // The PDF attachment that holds the pages now.
        QString storedName;
        QString why;
    };

    static inline const QString openErrorTitle = QStringLiteral("File Open Error");
    // Web archives larger than this are not read into memory.
    static constexpr qint64 MaxWebArchiveBytes = 256 * 1024 * 1024;

    explicit FileViewerController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~FileViewerController() override;

    // openFile: shows the first selected attachment of the first selected
    // record. A vanished file shows the "File Open Error" alert; false then.
    bool openFile();
    // openFileAtPath: shows the file at `path` by its type.
    bool openFileAtPath(const QString &path);
    // pathToRecordFolder: the folder of the first selected record.
    QString pathToRecordFolder() const;

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString fileType() const { return m_fileType; }
    // Why a damaged file cannot be shown (Kind::Damaged).
    QString message() const { return m_message; }
    const WebPage &webPage() const { return m_webPage; }
    // Adding pages works for a shown image or PDF attachment that is not in
    // the StashInbox folder.
    bool canAddPages() const;
    // The viewer reports a file it could not show after all (a PDF the PDF
    // view cannot read, a picture it cannot decode).
    void showDamaged(const QString &why);

    // imageAddPageButton / pdfAddPageButton, with the chosen files: appends
    // them after the shown attachment's pages.
    AddPagesResult addPages(const QStringList &files);
    // The same for a given attachment of a given record (the command line).
    AddPagesResult addPages(Record *record, ManagedObject *fileData, const QStringList &files);

    // The kinds of files pages are taken from, for the open panel.
    static QStringList pageFileFilters();
    // The main resource of a web archive's bytes; none with the reason.
    static bool readWebArchive(const QByteArray &bytes, WebPage *page, QString *why);

signals:
    // What is shown changed.
    void changed();

private:
    void handleFileSelection(const Event &event);
    void handleRecordSelection(const Event &event);
    AddPagesResult addPagesToImage(Record *record, ManagedObject *fileData, const QString &path,
                                   const QStringList &files);

    ManagedObjectContext *m_context;
    Record *m_record = nullptr;
    QList<ManagedObject *> m_selectedFiles;
    ManagedObject *m_shownFile = nullptr;
    Kind m_kind = Kind::None;
    QString m_path;
    QString m_fileType;
    QString m_message;
    WebPage m_webPage;
};
