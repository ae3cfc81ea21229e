/*
 * Adds Duplicate to the Edit menu and the window. When a record form is given, it also routes the
 * form's signals to the record controller and its editor: a chosen name by its field key, custom
 * field add and delete, and a contact popover for vendor or manufacturer.
 */
#include "ui/RecordEditCommands.h"

#include "records/RecordController.h"
#include "records/RecordEditor.h"
#include "ui/ContactPopover.h"
#include "ui/MainWindow.h"
#include "ui/RecordForm.h"

#include <QAction>
#include <QMenu>

RecordEditCommands::RecordEditCommands(MainWindow *window, RecordController *controller, RecordForm *form)
    : QObject(window)
    , m_controller(controller)
{
    m_duplicate = new QAction(tr("&Duplicate"), this);
    m_duplicate->setObjectName(QStringLiteral("duplicateAction"));
    m_duplicate->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(m_duplicate, &QAction::triggered, this, [this, window] {
        // The edit in progress lands on the source before it is copied.
        window->commitEditing();
        m_controller->duplicateRecord();
    });
    if (QMenu *edit = window->menuNamed(QStringLiteral("editMenu"))) {
        edit->addSeparator();
        edit->addAction(m_duplicate);
    }
    // The action is added to the window too, so Ctrl+D works even when no Edit menu is found.
    window->addAction(m_duplicate);
    // Without a form, only Duplicate is set up.
    if (!form)
        return;
    connect(form, &RecordForm::nameChosen, this, &RecordEditCommands::nameChosen);
    connect(form, &RecordForm::addCustomFieldRequested, this, [this] { m_controller->editing().addCustomField(); });
    connect(form, &RecordForm::deleteCustomFieldRequested, this,
            [this](int row) { m_controller->editing().deleteCustomField(row); });
    connect(form, &RecordForm::contactRequested, this,
            [this](const QString &key, const QString &name, QWidget *anchor) {
                // Any key but vendorName opens the manufacturer kind.
                const auto kind = key == QLatin1String("vendorName") ? ContactLinks::Kind::Vendor
                                                                     : ContactLinks::Kind::Manufacturer;
                auto *popover = new ContactPopover(m_controller->managedObjectContext(), kind, name, anchor);
                // The popover is placed under the anchor's bottom-left corner, in screen
                // coordinates.
                popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
                popover->show();
            });
}

RecordEditCommands::~RecordEditCommands() = default;

void RecordEditCommands::nameChosen(const QString &key, const QString &name)
{
    RecordEditor &editing = m_controller->editing();
    // Location and manufacturer pass true as their second argument. A vendor goes to the
    // controller, not the editor, and an unknown key does nothing.
    if (key == QLatin1String("location"))
        editing.locationSelected(name, true);
    else if (key == QLatin1String("manufacturer"))
        editing.manufacturerSelected(name, true);
    else if (key == QLatin1String("vendorName"))
        m_controller->vendorSourceSelected(name);
    else if (key == QLatin1String("paymentMethod"))
        editing.paymentMethodSelected(name);
    else if (key == QLatin1String("insurancePolicyName"))
        editing.insurancePolicySet(name);
}
