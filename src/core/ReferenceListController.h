#pragma once

#include "core/ReferenceList.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>

class ArrayController;
class ManagedObject;
class ManagedObjectContext;
struct Event;

// One reference list of the settings (locations, payment methods, currencies,
// websites): its entries in list order, and every change the settings window
// and the command line make to it, with the list's rules kept: exactly one
// default, names unique within the list, never empty, records moved to a
// replacement when their entry is removed. Plain state; the panes render it.
class ReferenceListController : public QObject
{
    Q_OBJECT

public:
    ReferenceListController(ManagedObjectContext *context, ReferenceList::Kind kind, QObject *parent = nullptr);
    ~ReferenceListController() override;

    const ReferenceList &list() const { return ReferenceList::of(m_kind); }
    ReferenceList::Kind kind() const { return m_kind; }
    ManagedObjectContext *context() const { return m_context; }

    QList<ManagedObject *> entries() const;
    int count() const { return int(entries().size()); }
    ManagedObject *entry(int row) const;
    QStringList names() const;
    int indexOfName(const QString &name) const;
    // -1 when no entry is the default (or the list has none).
    int defaultIndex() const;
    // An attribute of an entry; "inUse" for currencies.
    QVariant value(int row, const QString &key) const;

    // Adds an entry, not default, and saves; its row, or -1. The name is made
    // unique in the list; without one it is the list's "New ..." name.
    int add(const QString &name = {});
    // Changes an attribute through the list's rules (names, the default mark,
    // the account number, the currency code); false when nothing was stored,
    // with the reason in `error`.
    bool setValue(int row, const QString &key, const QVariant &value, QString *error = nullptr);
    // The entry becomes the one default, whatever mark it had.
    bool setDefault(int row);

    // What removing an entry takes.
    struct Removal
    {
        enum class Step { Refused, NeedsReplacement, Removed };
        Step step = Step::Refused;
        QString title; // "Cannot Delete" or the replacement sheet's title
        QString text; // the refusal or the sheet's text
        QStringList otherNames; // the sheet's menu
    };
    // removeAndReplace...: refuses the last entry, asks for a replacement
    // when records may use the entry, or removes it at once.
    Removal requestRemoval(int row);
    // The sheet's confirm: records of the entry take `replacement` (one of
    // the other names), the default passes on, the entry goes. Records of a
    // currency take the replacement's long form in whichever of their two
    // currencies had the removed code.
    bool deleteAndReplace(int row, const QString &replacement, QString *error = nullptr);
    // Removes without touching records (the last entry is still refused).
    bool removeWithoutReplacement(int row, QString *error = nullptr);
    // Removes several entries of a list without a default (websites).
    bool removeRows(QList<int> rows);
    // Records whose attribute names the entry (for currencies: whose
    // currency or replacement currency has its code).
    int recordsUsing(int row) const { return int(recordsOf(row).size()); }

    // Currencies: whether a record's currency or replacement currency is this
    // code, as far as this run has seen (every record at start, then each change).
    bool inUse(int row) const;

    // Reads the list again from the store.
    void reload();

    static QString accountNumberTooLongTitle();
    static QString accountNumberTooLongMessage();

signals:
    // Entries were added, removed or reordered.
    void entriesChanged();
    // Values of entries changed.
    void valuesChanged();
    // A new entry: select it and open its name for editing.
    void entryAdded(int row);
    // The account number was cut to its last four characters (the window beeps).
    void accountNumberShortened();

private:
    QList<ManagedObject *> recordsOf(int row) const;
    bool setName(ManagedObject *entry, const QString &name, QString *error);
    bool setAccountNumber(ManagedObject *entry, const QString &number);
    void passDefaultOn(int removedRow);
    void removeEntry(int row);
    void writeDefaultCurrencySetting();
    bool commit();
    void handleContextChange(const Event &event);
    void handleUpdateCurrencyInUse(const Event &event);
    void scanCurrenciesInUse();

    ManagedObjectContext *m_context;
    ReferenceList::Kind m_kind;
    std::unique_ptr<ArrayController> m_array;
    QSet<QString> m_codesInUse;
};
