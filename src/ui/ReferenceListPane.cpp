/*
 * A preferences pane for one kind of reference list: a ReferenceListController and its
 * ReferenceListModel shown in a table, with add and remove buttons below. Cells are edited through
 * ChoiceDelegate, which gives some columns a combo box. Adding goes to the controller, and its
 * entryAdded signal makes the pane select the new row and open its name for editing. Website rows
 * are removed directly. For other kinds, removing asks the controller first, which may refuse with
 * an alert or require a replacement name chosen in a ReplacementSheet. installPanes builds the
 * four panes into the preferences window.
 */
#include "ui/ReferenceListPane.h"

#include "base/TBXRunAlertPanel.h"
#include "core/CurrencyCodes.h"
#include "core/ReferenceListController.h"
#include "core/ReferenceListModel.h"
#include "core/WarrantyCalendar.h"
#include "ui/PreferencesWindow.h"
#include "ui/ReplacementSheet.h"
#include "ui/WebPanes.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cells whose values come from a fixed set get a menu: currency codes (any
// code may still be typed) and warranty increments.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    ChoiceDelegate(ReferenceListModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The column's key is read from the controller's list, so the choice follows the column
        // the cell is in, not its title.
        const QString key = m_model->controller()->list().columns.at(index.column()).key;
        if (key == QLatin1String("currencyName")) {
            auto *box = new QComboBox(parent);
            // The currency box is editable, so codes missing from the list can still be typed.
            box->setEditable(true);
            box->addItems(CurrencyCodes::isoCurrencyNames());
            return box;
        }
        if (key == QLatin1String("automaticWarrantyIncrement")) {
            auto *box = new QComboBox(parent);
            // An empty first entry lets the increment be set to nothing.
            box->addItem(QString());
            box->addItems(WarrantyCalendar::increments());
            return box;
        }
        // Every other column keeps the default editor.
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // For the editable currency box, any text is shown as is. A box that is not editable
            // only moves to a matching entry; otherwise it stays on its first, empty entry.
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Both combo kinds write their shown text, and the model decides whether to keep it.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    ReferenceListModel *m_model;
};

QToolButton *smallButton(const QString &text, const QString &objectName, const QString &tip)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    // A fixed width of 28 pixels keeps the one-character buttons the same size. The button has no
    // parent until the layout puts it into the pane.
    button->setFixedWidth(28);
    return button;
}

} // namespace

ReferenceListPane::ReferenceListPane(ManagedObjectContext *context, ReferenceList::Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_controller(new ReferenceListController(context, kind, this))
    , m_model(new ReferenceListModel(m_controller, this))
    , m_table(new QTableView)
{
    // Each kind gets its own object name, built from its command name.
    setObjectName(ReferenceList::commandName(kind) + QStringLiteral("Pane"));
    m_table->setObjectName(QStringLiteral("referenceTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ChoiceDelegate(m_model, m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the website list allows several selected rows, because removeSelected removes every
    // selected website row but just one row of the other kinds.
    m_table->setSelectionMode(kind == ReferenceList::Kind::Website ? QAbstractItemView::ExtendedSelection
                                                                   : QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::SelectedClicked);

    QToolButton *add = smallButton(QStringLiteral("+"), QStringLiteral("addButton"), tr("Add"));
    // The label is the minus sign character, not a hyphen.
    QToolButton *remove = smallButton(QStringLiteral("\u2212"), QStringLiteral("removeButton"), tr("Remove"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    // Only the website pane gets the cookie button.
    if (kind == ReferenceList::Kind::Website) {
        auto *cookies = new QPushButton(tr("Clear Browser Cookies..."));
        cookies->setObjectName(QStringLiteral("clearCookiesButton"));
        buttons->addWidget(cookies);
        connect(cookies, &QPushButton::clicked, this, [this] { WebPanes::askToClearCookies(this); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setMinimumHeight(260);

    connect(add, &QToolButton::clicked, this, &ReferenceListPane::addEntry);
    connect(remove, &QToolButton::clicked, this, &ReferenceListPane::removeSelected);
    connect(m_controller, &ReferenceListController::entryAdded, this, [this](int row) {
        // Column 0 of the new row is selected, scrolled to and opened for editing. A row the model
        // does not have is ignored.
        const QModelIndex name = m_model->index(row, 0);
        if (!name.isValid())
            return;
        m_table->setCurrentIndex(name);
        m_table->scrollTo(name);
        m_table->edit(name);
    });
    // The controller shortening an account number only beeps.
    connect(m_controller, &ReferenceListController::accountNumberShortened, this, [] { QApplication::beep(); });
    connect(m_model, &ReferenceListModel::valueRefused, this, [](const QString &reason) {
        // A value the model refuses is reported in an alert with the model's reason.
        TBXRunAlertPanel::runInformational(QStringLiteral("Not Changed"), reason, QStringLiteral("OK"));
    });
}

ReferenceListPane::~ReferenceListPane() = default;

void ReferenceListPane::addEntry()
{
    m_controller->add();
}

void ReferenceListPane::removeSelected()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // Nothing selected means nothing to remove.
    if (rows.isEmpty())
        return;
    if (m_controller->kind() == ReferenceList::Kind::Website) {
        // Website rows go without any check, all at once.
        m_controller->removeRows(rows);
        return;
    }
    // Other kinds allow single selection only, so the first row is the row.
    const int row = rows.first();
    const ReferenceListController::Removal removal = m_controller->requestRemoval(row);
    using Step = ReferenceListController::Removal::Step;
    // A refusal with no text is silent. Steps other than Refused and NeedsReplacement do nothing
    // here.
    if (removal.step == Step::Refused && !removal.text.isEmpty()) {
        TBXRunAlertPanel::runInformational(removal.title, removal.text, QStringLiteral("OK"));
    } else if (removal.step == Step::NeedsReplacement) {
        // open() shows the window-modal sheet and returns at once. The deletion happens in the
        // accepted handler, and the sheet deletes itself when closed.
        auto *sheet = new ReplacementSheet(removal.title, removal.text, removal.otherNames, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The row is looked up again: the list may have changed while the sheet was open.
        const QString removedName = m_controller->names().value(row);
        connect(sheet, &QDialog::accepted, this, [this, sheet, removedName] {
            m_controller->deleteAndReplace(m_controller->indexOfName(removedName), sheet->chosenName());
        });
        sheet->open();
    }
}

void ReferenceListPane::installPanes(PreferencesWindow *window, ManagedObjectContext *context)
{
    using Pane = PreferenceController::Pane;
    using Kind = ReferenceList::Kind;
    // Each pane gets no parent here; setPane is handed the new widget.
    window->setPane(Pane::PaymentMethods, new ReferenceListPane(context, Kind::PaymentMethod));
    window->setPane(Pane::Locations, new ReferenceListPane(context, Kind::Location));
    window->setPane(Pane::Currencies, new ReferenceListPane(context, Kind::Currency));
    window->setPane(Pane::Websites, new ReferenceListPane(context, Kind::Website));
}
