#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class ManagedObject;
class ManagedObjectContext;

// Keeps a record's tag text and the library's master list of tag names (the
// Tag objects) in step. It answers the tag fields (the record's and the smart
// folder rule's) with completions and makes a Tag for every new name typed,
// stores the record's field on its selected records, and, when a Tag is
// deleted, takes that name off the records selected at the time.
//
// A record keeps its tags as one text, the names joined by ",": a name can
// hold no ",", and blanks around a name are not part of it.
class TagController : public QObject
{
    Q_OBJECT

public:
    static inline const QString Entity = QStringLiteral("Tag");
    static inline const QString NameKey = QStringLiteral("tagName");

    explicit TagController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~TagController() override;

    // Names that begin with `substring` (case-sensitively), in list order
    // (sorted case-insensitively).
    QStringList completions(const QString &substring) const;
    // The token for a typed text: the text without surrounding blanks, with a
    // Tag made for it when the list has none of that exact name (saved with
    // the next save). Empty, and nothing made, for an empty text or one with ",".
    QString tokenForText(const QString &text);
    // Every tag name, in list order.
    QStringList getAppTagArray() const;

    // The record's tag field finished editing: every selected record gets its
    // text; saved.
    bool handleTagFieldChanged(const QString &text);
    // Gives `records` the tags `names` (made in the master list where new) and
    // saves; false, with nothing changed, when a name is empty or holds ",".
    bool setTags(const QList<ManagedObject *> &records, const QStringList &names, QString *error = nullptr);
    // Removes a name from the master list; the records selected lose it.
    bool deleteTag(const QString &name);

    // The store changed: a deleted Tag first among the deleted objects puts
    // the master list on the selected records.
    void handleMOCChange(const QVariantMap &payload);
    // Keeps only names of existing Tags on each record; with one record, the
    // tag field shows what it kept.
    void handleBrowserSelectionChanged(const QList<ManagedObject *> &records);

    // The records selected in the record list (followed from its events).
    QList<ManagedObject *> selectedRecords() const;
    void setSelectedRecords(const QList<ManagedObject *> &records);
    // What the record's tag field shows.
    QStringList fieldTokens() const { return m_fieldTokens; }

    // "a,b" from names, and back (empty names dropped, blanks trimmed).
    static QString joinTags(const QStringList &names);
    static QStringList splitTags(const QString &text);

signals:
    void fieldTokensChanged(const QStringList &tokens);

private:
    ManagedObject *tagNamed(const QString &name) const;
    QList<ManagedObject *> sortedTags() const;
    void setFieldTokens(const QStringList &tokens);

    ManagedObjectContext *m_context;
    QList<ManagedObject *> m_selected;
    QStringList m_fieldTokens;
};
