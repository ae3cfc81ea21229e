#pragma once

#include "records/CategoryDetails.h"
#include "records/InsuranceTotals.h"
#include "store/ObjectID.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ArrayController;
class ManagedObject;
class ManagedObjectContext;
class Record;

// Adds and edits categories through their sheets: the plain category sheet
// (name, type, insure-all with policy and coverage, custom field templates)
// and, for vehicles and buildings, their detail sheets with the live warranty
// and payment texts. A rename is carried to the category's records, templates
// reach every record of the category, and insure-all puts the records under
// the chosen coverage. The sheet widgets render this state and call the
// actions; the command line drives the same actions.
//
// Observes TBXSelectedSourceNameChanged and TBXSourceDoubleClicked (a
// category row's double click or "Edit...").
class CategoryController : public QObject
{
    Q_OBJECT

public:
    enum class Sheet { None, Category, Vehicle, Building };

    static inline const QString typeStuff = QStringLiteral("Stuff");
    static inline const QString typeVehicle = QStringLiteral("Vehicle");
    static inline const QString typeBuilding = QStringLiteral("Building");
    static inline const QString typeCollection = QStringLiteral("Collection");
    static inline const QString newCategoryName = QStringLiteral("New Category");
    static inline const QString newTemplateName = QStringLiteral("Custom");
    static inline const QString textFieldType = QStringLiteral("Text Field");
    static inline const QString addTitle = QStringLiteral("Add Category");
    static inline const QString editTitle = QStringLiteral("Edit Category");
    static inline const QString addButtonTitle = QStringLiteral("Add");
    static inline const QString saveButtonTitle = QStringLiteral("Save");
    static inline const QString rowTypeCategory = QStringLiteral("Category");

    // The type menu, in its order; the loan menu of the detail sheets.
    static const QStringList &typeMenu();
    static const QStringList &leaseLoanMenu();
    // The attributes each detail sheet shows and watches.
    static const QStringList &vehicleKeys();
    static const QStringList &buildingKeys();

    explicit CategoryController(ManagedObjectContext *context, QObject *parent = nullptr);
    ~CategoryController() override;

    void start();

    // The category row selected in the source list.
    void handleSelectedSourceNameChanged(const QVariantMap &payload);
    const QString &selectedRowName() const { return m_selectedRowName; }
    ManagedObject *selectedCategory() const;
    // Selects the category of that exact name as a row selection would; false when there is none.
    bool selectCategoryNamed(const QString &name);
    ManagedObject *categoryNamed(const QString &name) const;

    // The plain sheet.
    void addCategoryMenuItem();
    void handleEditCategoryFolder();
    // Opens the plain sheet for editing the selected category, whatever its type.
    void editCategory();
    void handleCategoryDetailSheetIsOpening();
    void insureAll(bool on);
    // The confirm button: adds or saves by its title. False when refused (the
    // sheet stays open and problem() says why) or when there is no sheet.
    bool addEditCategory();
    void cancelAddEditCategory();

    // Templates of the sheet shown (a category being added keeps them until Add).
    QStringList templateNames() const;
    void addCustomField();
    void deleteCustomField(const QList<int> &rows);
    bool setTemplateName(int row, const QString &name);

    // The detail sheets.
    void handleVehicleCategoryDetailSheetIsOpening();
    void handleBuildingCategoryDetailSheetIsOpening();
    // A field of a detail sheet: stores the value on the category and
    // recomputes. False, with problem() set, for a value out of range.
    bool setCategoryValue(const QString &key, const QVariant &value);
    QVariant categoryValue(const QString &key) const;
    void observeValueForKeyPath(const QString &key);
    void calculateAutoWarranty();
    void calculateBuildingWarranty();
    void calculatePayments();
    bool vehicleInfoDone();
    bool buildingInfoDone();

    // Sheet state.
    Sheet sheet() const { return m_sheet; }
    const QString &sheetTitle() const { return m_title; }
    const QString &confirmButtonTitle() const { return m_confirmTitle; }
    const QString &nameField() const { return m_name; }
    void setNameField(const QString &name) { m_name = name; }
    const QString &typeTitle() const { return m_type; }
    void setTypeTitle(const QString &type);
    bool insureAllChecked() const { return m_insureAll; }
    const QString &policyTitle() const { return m_policy; }
    void setPolicyTitle(const QString &policy);
    const QString &coverageTitle() const { return m_coverage; }
    void setCoverageTitle(const QString &coverage);
    bool insureAllEnabled() const { return m_insuranceEnabled; }
    bool policyMenuEnabled() const { return m_insuranceEnabled && m_insureAll; }
    bool coverageMenuEnabled() const;
    QStringList policyMenuItems() const;
    QStringList coverageMenuItems() const;
    // Why the last confirm was refused; empty otherwise.
    const QString &problem() const { return m_problem; }
    const std::optional<CategoryDetails::Warranty> &warranty() const { return m_warranty; }
    const std::optional<CategoryDetails::Payments> &payments() const { return m_payments; }
    // The payments indicator's scale as it stands (kept over "Paid off").
    std::optional<int> paymentsMaximum() const { return m_paymentsMaximum; }
    std::optional<int> paymentsWarning() const { return m_paymentsWarning; }
    std::optional<int> paymentsCritical() const { return m_paymentsCritical; }
    // The coverage the last save put over its limit (the panel was shown).
    const std::optional<CoverageTotal> &lastExceeded() const { return m_lastExceeded; }

    // "Ends editing in the sheet": the sheet's fields hand over their text.
    void setEndEditingHandler(std::function<void()> handler) { m_endEditing = std::move(handler); }

signals:
    void sheetChanged();
    // A template was added: open its name for editing.
    void editTemplateName(int row);

private:
    void save(const ManagedObject *changed = nullptr);
    void openCategorySheet(bool adding);
    void openDetailSheet(Sheet sheet);
    void closeSheet();
    bool addCategory();
    bool saveCategory();
    bool detailInfoDone();
    // Refuses a rename onto the name of another category; false with problem() set.
    bool checkRename(const ManagedObject *category, const QString &oldName);
    // The new name of the edited category (set on it), or the old one.
    QString renameCategory(ManagedObject *category, const QString &oldName);
    QList<Record *> moveRecords(const QString &oldName, const QString &newName);
    void applyInsurance(const QList<Record *> &records);
    void warnIfCoverageExceeded(const ManagedObject *category);
    void addMissingCustomFields(const ManagedObject *category, const QList<Record *> &records);
    QList<ManagedObject *> categoryTemplates() const;
    void setPayments(const std::optional<CategoryDetails::Payments> &payments);
    void postRowEvent(const QString &event, const QString &name);

    ManagedObjectContext *m_context;
    std::unique_ptr<ArrayController> m_categories;
    QString m_selectedRowName;
    ObjectID m_selectedMOID;

    Sheet m_sheet = Sheet::None;
    QString m_title;
    QString m_confirmTitle;
    QString m_name;
    QString m_type;
    bool m_insureAll = false;
    QString m_policy;
    QString m_coverage;
    bool m_insuranceEnabled = false;
    QString m_problem;
    QStringList m_pendingTemplates;
    int m_insuredCheckboxLastState = 0;
    QString m_insurancePolicyLastState;
    QString m_insuranceCoverageLastState;
    bool m_watching = false;
    std::optional<CategoryDetails::Warranty> m_warranty;
    std::optional<CategoryDetails::Payments> m_payments;
    std::optional<int> m_paymentsMaximum;
    std::optional<int> m_paymentsWarning;
    std::optional<int> m_paymentsCritical;
    std::optional<CoverageTotal> m_lastExceeded;
    std::function<void()> m_endEditing;
};
