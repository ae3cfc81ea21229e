#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct Event;
class ManagedObject;
class ManagedObjectContext;
class Record;

// The attachments of records: copies files into a record's folder under
// Files, lists them as the record's FileData, and keeps the file list's state
// (the attachments of the first selected record and which of them are
// selected) for the file table to render.
//
// The selected records follow the record views' selection events; callers
// that know their records (the command line, the inbox) pass them to
// attachFiles() directly.
class FileController : public QObject
{
    Q_OBJECT

public:
    // The `source` values of a files payload that take the file away from where
    // it came from once it is attached.
    static inline const QString SourceInbox = QStringLiteral("inbox");
    static inline const QString SourceSavePDF = QStringLiteral("ffSavePDF");
    static inline const QString SourceExternal = QStringLiteral("external");

    // What one attach did.
    struct AttachResult
    {
        // Every file was copied and every save worked.
        bool ok = true;
        // The FileData made, in the order of the files, record after record.
        QList<ManagedObject *> fileData;
        // Their stored names, in the same order.
        QStringList storedNames;
        // One line per file that could not be attached, saying why.
        QStringList problems;
    };

    explicit FileController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~FileController() override;

    // addFiles: attaches the payload (filePathArray, source) to every selected
    // record; true when every file was copied and saved.
    bool addFiles(const QVariantMap &payload);
    // The same for the given records. Folders in filePathArray are replaced by
    // the files inside them at any depth; ".DS_Store" files are skipped. Each
    // record gets its own copy of every file. With the source "inbox" or
    // "ffSavePDF" each source file is removed once every record has its copy.
    AttachResult attachFiles(const QVariantMap &payload, const QList<Record *> &records);

    // Removes an attachment: its FileData goes and, once saved, its file too
    // unless another attachment of the record keeps a file of that name.
    bool detachFile(Record *record, ManagedObject *fileData, QString *why = nullptr);
    // The same without a file list to reload.
    static bool removeAttachment(Record *record, ManagedObject *fileData, QString *why = nullptr);

    // The records the next addFiles() works on, as the views last selected them.
    QList<Record *> selectedRecords() const;
    void setSelectedRecords(const QList<Record *> &records);

    // The file list: the attachments of the first selected record, by name.
    QList<ManagedObject *> files() const { return m_files; }
    QList<int> selectedFileRows() const { return m_selectedRows; }
    QList<ManagedObject *> selectedFiles() const;
    // Selects rows of the file list and posts TBXFileTableSelectionChanged.
    void setSelectedFileRows(const QList<int> &rows);
    // draggedFiles: the paths of the selected attachments of the first selected record.
    QStringList draggedFiles() const;
    // Re-reads the file list (after attaching, and on the events that change it).
    void reload();

    // Package/Files/<recordID text>: where a record's attachments live.
    static QString recordFolder(const Record *record);
    // The path of an attachment: its record's folder plus fileName, or plus
    // displayName when only a file of that name exists. Empty when the names
    // could lead outside the folder.
    static QString pathOfFile(const Record *record, const ManagedObject *fileData);

    // The files of `paths` with every folder expanded, in order.
    static QStringList expandFilePaths(const QStringList &paths);

    // commitChanges: true when the store saved.
    bool commitChanges();

signals:
    // The file list or its selection changed.
    void filesChanged();

private:
    void handleSelectionEvent(const Event &event);
    void handleFilesPayload(const Event &event);

    ManagedObjectContext *m_context;
    QList<Record *> m_selected;
    QList<ManagedObject *> m_files;
    QList<int> m_selectedRows;
};
