/*
 * Wires categories and insurance into the main window. It makes both controllers and the two
 * category sheets, starts the controllers, hangs the Insurance pane in the preferences, and puts
 * New Category in the File menu. The record form's insurance controls are found in the window by
 * object name, so any of them may be missing. After that the insurance controller drives them:
 * each stateChanged re-renders their enabled state and the red coverage item, and a press on the
 * coverage popup tells the controller first.
 */
#include "ui/OrganisingPanes.h"

#include "records/CategoryController.h"
#include "records/InsuranceController.h"
#include "ui/CategoryDetailSheet.h"
#include "ui/CategorySheet.h"
#include "ui/InsurancePane.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QMenu>

OrganisingPanes::OrganisingPanes(MainWindow *window, ManagedObjectContext *context)
    : QObject(window)
    , m_window(window)
    , m_categories(new CategoryController(context, this))
    , m_insurance(new InsuranceController(context, this))
    , m_sheet(new CategorySheet(m_categories, window))
    , m_detailSheet(new CategoryDetailSheet(m_categories, window))
{
    m_categories->start();
    m_insurance->start();
    connect(m_sheet, &CategorySheet::categoryInsMoreInfo, this, &OrganisingPanes::categoryInsMoreInfo);
    window->preferencesWindow()->setPane(PreferenceController::Pane::Insurance, new InsurancePane(m_insurance));

    m_newCategory = new QAction(tr("New Category..."), this);
    m_newCategory->setObjectName(QStringLiteral("newCategoryAction"));
    m_newCategory->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    connect(m_newCategory, &QAction::triggered, this, [this] {
        m_window->commitEditing();
        m_categories->addCategoryMenuItem();
    });
    // The new action goes after the last action named newRecordAction. With [newRecordAction,
    // Open...], at is 1 and it lands before Open.... With no match, at is 0 and it lands first.
    // When the match is last, or the menu is empty, value() gives null and insertAction appends.
    if (QMenu *file = window->menuNamed(QStringLiteral("fileMenu"))) {
        // After New Record when it is there, else first.
        const QList<QAction *> actions = file->actions();
        int at = 0;
        for (int i = 0; i < actions.size(); ++i)
            if (actions.at(i)->objectName() == QLatin1String("newRecordAction"))
                at = i + 1;
        file->insertAction(actions.value(at), m_newCategory);
    }
    bindRecordForm();
}

OrganisingPanes::~OrganisingPanes() = default;

void OrganisingPanes::categoryInsMoreInfo()
{
    PreferencesWindow *preferences = m_window->preferencesWindow();
    preferences->openWindow();
    preferences->controller().changePreferenceView(PreferenceController::Pane::Insurance);
}

void OrganisingPanes::bindRecordForm()
{
    // Any of the three controls may be absent from the window. The QPointers also go null if a
    // control is destroyed, and every use below checks them.
    m_insured = m_window->findChild<QCheckBox *>(QStringLiteral("insuredField"));
    m_policyMenu = m_window->findChild<QComboBox *>(QStringLiteral("insurancePolicyNamePopup"));
    m_coverageMenu = m_window->findChild<QComboBox *>(QStringLiteral("insuranceCoverageNamePopup"));
    // The form stores the checkbox's state first; unchecking then lets go of the coverage.
    if (m_insured)
        connect(m_insured, &QCheckBox::clicked, m_insurance, &InsuranceController::insuredCheckboxClicked);
    if (m_coverageMenu)
        m_coverageMenu->installEventFilter(this);
    connect(m_insurance, &InsuranceController::stateChanged, this, &OrganisingPanes::renderRecordForm);
    renderRecordForm();
}

bool OrganisingPanes::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse press or key press is what opens a combo box popup, so the controller hears of it
    // first. The event still goes on, since the base filter does not stop it.
    if (watched == m_coverageMenu && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        m_insurance->handleCoveragePopupWillPopUp();
    return QObject::eventFilter(watched, event);
}

void OrganisingPanes::renderRecordForm()
{
    if (m_insured)
        m_insured->setEnabled(m_insurance->insuredCheckboxEnabled());
    if (m_policyMenu)
        m_policyMenu->setEnabled(m_insurance->policyMenuEnabled());
    if (m_coverageMenu) {
        m_coverageMenu->setEnabled(m_insurance->coverageMenuEnabled());
        // An empty name colours no row. Every row is reset, so a row that was red before loses it:
        // with items Basic and Full and Full as the red name, Full turns red and Basic goes back
        // to default.
        const QString red = m_insurance->redCoverageItem();
        for (int i = 0; i < m_coverageMenu->count(); ++i)
            m_coverageMenu->setItemData(
                i, red.isEmpty() || m_coverageMenu->itemText(i) != red ? QVariant() : QColor(Qt::red),
                Qt::ForegroundRole);
    }
}
