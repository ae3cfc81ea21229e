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

// Deletes what the user has selected: records, attachments, a category with
// its records, a smart folder or a web group. A deletion takes the objects out
// of the store at once as one undo step, but leaves their folders, thumbnails
// and files on disk; their item keys ("<recordID>" for a record,
// "<recordID>/<fileName>" for an attachment) wait in the undo list, moving to
// the redo list and back as the step is undone and redone. At quit,
// handleEmptyTrash removes from the package what belongs to an object still
// gone, so an undo brings records and attachments back complete for as long
// as the program runs.
class DestructionController : public QObject
{
    Q_OBJECT

public:
    // Values of selectionType and of a request's "itemType" besides the
    // source-list row types ("Category", "Smart", "WebGroup", "All").
    static inline const QString TypeAsset = QStringLiteral("Asset");
    static inline const QString TypeFiles = QStringLiteral("Files");
    static inline const QString TypeCategory = QStringLiteral("Category");
    static inline const QString TypeSmart = QStringLiteral("Smart");
    static inline const QString TypeWebGroup = QStringLiteral("WebGroup");

    // Who asked for a deletion: the Delete command, or the attachment table's
    // delete button (which deletes the table's selected rows).
    enum class Sender { Menu, FileTable };

    explicit DestructionController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~DestructionController() override;

    const QList<ManagedObject *> &selectedObjects() const { return m_selectedObjects; }
    const QString &selectionType() const { return m_selectionType; }
    const QString &selectedRow() const { return m_selectedRow; }
    const QString &selectedRowType() const { return m_selectedRowType; }
    bool canDelete() const { return m_canDelete; }
    // Each entry: the item keys of one deletion, oldest first.
    QList<QStringList> undoCache() const;
    QList<QStringList> redoCache() const;
    int recordCount() const { return m_recordCount; }
    int filesCount() const { return m_filesCount; }

    // The Delete command. Deletes per selectionType; for the file table the
    // files handed to getSelectedFiles() first.
    void deleteMenuItem(Sender sender = Sender::Menu);
    // The source list's "Delete 'name'": the selected row, whatever was
    // selected in the views since.
    void deleteSelectedSourceRow();
    // Performs one deletion ("itemType" and by type "categoryName",
    // "smartFolderName", "groupName", "assets"); false when nothing was deleted.
    bool processDeleteRequest(const QVariantMap &request);

    // The records selected in the record list become what Delete removes.
    void getSelectedRecords(const QList<ManagedObject *> &records);
    // The attachment table's selected attachments become what Delete removes.
    void getSelectedFiles(const QList<ManagedObject *> &files);

    void handleSelectionChanged(const Event &event);
    // The application is quitting: removes the files of what is still deleted.
    void handleEmptyTrash();
    void handleUndo();
    void handleRedo();

    // Commits, processes pending changes and saves; a failure says so in the
    // "Database Save Error" alert.
    bool commitChanges();

    // The record whose attachment `fileData` is (the first selected record
    // when it holds it); none when no record holds it.
    Record *recordOfFile(ManagedObject *fileData) const;

private:
    struct Entry
    {
        int id;
        QStringList keys;
    };

    void canDeleteForRow(const QVariantMap &payload);
    void addToUndoCache(const QStringList &keys);
    void moveEntry(int id, QList<Entry> &from, QList<Entry> &to, bool undoing);
    void countObjects();
    QList<ManagedObject *> fetch(const QString &entity, const QString &key, const QString &name) const;
    QString packagePath() const;

    ManagedObjectContext *m_context;
    QList<ManagedObject *> m_selectedObjects;
    QString m_selectionType;
    QString m_selectedRow = QStringLiteral("ALL RECORDS");
    QString m_selectedRowType;
    bool m_canDelete = true;
    QList<Entry> m_undoCache;
    QList<Entry> m_redoCache;
    QList<Record *> m_selectedRecords;
    int m_recordCount = 0;
    int m_filesCount = 0;
    int m_openGroups = 0;
    int m_nextEntry = 1;
    // Set by the cache moves an undo or redo runs; the refresh follows once
    // the whole step is back.
    QString m_pendingMethod;
};
