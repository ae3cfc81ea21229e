#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class ManagedObject;
class ManagedObjectContext;
class Record;
class RecordCreator;
class RecordSelection;
struct Event;

// The record controller's editing operations that do more than store one
// value: duplicating records with their files, clearing the purchase date,
// adding and removing custom field values, the pickers that keep the
// location and manufacturer lists up to date, a policy or payment method
// chosen for the selected records, and the custom fields a record gains when
// it moves to another category. Events go out in the name of `sender`.
class RecordEditor
{
public:
    RecordEditor(ManagedObjectContext *context, const QString &package, RecordCreator &creator,
                 RecordSelection &selection, const void *sender);
    ~RecordEditor();

    // Duplicates each record in order: a new record (new recordID, folder and
    // thumbnail) with the source's values, "<item> Copy", copies of its custom
    // field values, attachments and their files, and its thumbnail; saved.
    QList<Record *> duplicateRecords(const QList<ManagedObject *> &sources);
    // The same for the records selected in the record list.
    QList<Record *> duplicateRecord();

    // The selected record loses its purchase date (its warranty is recomputed).
    bool clearPurchaseDate();
    // A custom field value "Custom" ("Text Field") on the selected record; none without one.
    ManagedObject *addCustomField();
    // Removes the value in that row of the selected record's custom fields.
    bool deleteCustomField(int row);
    // Sets (or adds) the custom field value named `name` on `record`.
    static bool setCustomFieldValue(Record *record, const QString &name, const QString &value);

    // A location name typed or chosen: a new name joins the location list (not
    // as default) and, from the record form, goes to the selected records.
    void locationSelected(const QString &text, bool fromRecordForm);
    // The same for manufacturers; always ends with TBXRecordControllerReqUpdate.
    void manufacturerSelected(const QString &text, bool fromRecordForm);
    // A policy chosen for the selected records: their coverage is cleared.
    void insurancePolicySet(const QString &policy);
    // A payment method chosen for the selected records: they take its
    // warranty extension (or lose the one they had when it grants none).
    void paymentMethodSelected(const QString &method);
    // A record moved to another category gains empty values for the new
    // category's templates it lacks.
    void handleRecordReqUpdate(const Event &event);

    // An empty Vendor or Manufacturer, saved (the pop-overs' "+" buttons).
    ManagedObject *addVendor();
    ManagedObject *addMfg();

private:
    Record *duplicate(Record *source);
    void copyFiles(Record *source, Record *copy);
    void copyThumbnail(const Record *source, const Record *copy);
    ManagedObject *pickOrCreate(const QString &entity, const QString &nameKey, const QString &text);
    ManagedObject *insertEmpty(const QString &entity);
    Record *selectedRecord() const;

    ManagedObjectContext *m_context;
    QString m_package;
    RecordCreator &m_creator;
    RecordSelection &m_selection;
    const void *m_sender;
};
