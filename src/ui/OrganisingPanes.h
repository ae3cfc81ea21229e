#pragma once

#include <QObject>
#include <QPointer>

class CategoryController;
class CategoryDetailSheet;
class CategorySheet;
class InsuranceController;
class ManagedObjectContext;
class MainWindow;
class QAction;
class QCheckBox;
class QComboBox;

// Puts categories and insurance into the main window: the category controller
// with its sheets (File > New Category, and a category row's double click or
// "Edit..."), the insurance controller with the Insurance pane of the
// preferences, and the insurance controls of the record form.
class OrganisingPanes : public QObject
{
    Q_OBJECT

public:
    OrganisingPanes(MainWindow *window, ManagedObjectContext *context);
    ~OrganisingPanes() override;

    CategoryController &categories() const { return *m_categories; }
    InsuranceController &insurance() const { return *m_insurance; }
    CategorySheet *categorySheet() const { return m_sheet; }
    CategoryDetailSheet *detailSheet() const { return m_detailSheet; }
    QAction *newCategoryAction() const { return m_newCategory; }

    // Brings the preferences to the front on their Insurance pane.
    void categoryInsMoreInfo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindRecordForm();
    void renderRecordForm();

    MainWindow *m_window;
    CategoryController *m_categories;
    InsuranceController *m_insurance;
    CategorySheet *m_sheet;
    CategoryDetailSheet *m_detailSheet;
    QAction *m_newCategory = nullptr;
    QPointer<QCheckBox> m_insured;
    QPointer<QComboBox> m_policyMenu;
    QPointer<QComboBox> m_coverageMenu;
};
