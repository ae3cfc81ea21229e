/*
 * Builds the record form as a scroll area of grouped field widgets and keeps them in step with the
 * RecordFormController. Each field factory wires its widget's edit signal to apply(), which
 * forwards the edit to the controller. Each factory also appends a renderer closure to
 * m_renderers. Whenever the controller announces a change, render() refills the choice pop-ups and
 * then runs every renderer. The m_rendering flag is set for the length of render(), so signals the
 * widgets emit while being filled are not taken as user edits. setControlsEnabled hides the fields
 * and shows the empty label when no record can be edited.
 */
#include "ui/RecordForm.h"

#include "core/AttributeLimits.h"
#include "navigation/NoRecordSelectedController.h"
#include "navigation/RecordFormController.h"
#include "records/RecordThumbnailController.h"
#include "records/TagController.h"
#include "ui/ConditionLevelControl.h"
#include "ui/LabelColorPicker.h"
#include "ui/TBXImageViewThumbnail.h"
#include "ui/TagTokenField.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The earliest date of the date field stands for "no date".
const QDate kNoDate(1900, 1, 1);

// Sets a pop-up's text, adding it when the list does not hold it.
void showText(QComboBox *box, const QString &text)
{
    int i = box->findText(text);
    // A text missing from the list is appended and selected. For example, with items Home and
    // Office, the text Garage becomes item 2. An empty text that is not found leaves i at -1.
    if (i < 0 && !text.isEmpty()) {
        box->addItem(text);
        i = box->count() - 1;
    }
    // An editable pop-up's line edit is given the text as well.
    if (box->isEditable())
        box->setEditText(text);
    // An index of -1 clears the current item, so an empty stored value that is not listed shows an
    // empty pop-up.
    box->setCurrentIndex(i);
}

} // namespace

RecordForm::RecordForm(RecordFormController *controller, NoRecordSelectedController *noRecordSelected, QWidget *parent)
    : QScrollArea(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("recordForm"));
    // The content is resized to the viewport's width and scrolls only vertically, since the
    // horizontal scroll bar is always off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(360);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *content = new QWidget;
    // Kept so setControlsEnabled can walk its direct children: the empty label, the header widgets
    // and the five group boxes.
    m_content = content;
    auto *layout = new QVBoxLayout(content);
    // Shown in place of the fields while the controls are disabled.
    m_emptyLabel = new QLabel(tr("No Record Selected"));
    m_emptyLabel->setObjectName(QStringLiteral("noRecordSelectedLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 15px; padding: 12px;"));
    layout->addWidget(m_emptyLabel);

    auto *header = new QHBoxLayout;
    // The record's picture well; the thumbnail controller stores what it takes.
    auto *picture = new TBXImageViewThumbnail;
    picture->setObjectName(QStringLiteral("recordPicture"));
    picture->setIdentifier(RecordThumbnailController::recordWellIdentifier);
    picture->setFixedSize(84, 84);
    header->addWidget(picture);
    auto *titleColumn = new QVBoxLayout;
    // The item name is an ordinary line edit stored under the key item, drawn with a larger bold
    // font.
    QLineEdit *item = lineEdit(QStringLiteral("item"), QStringLiteral("itemNameField"));
    item->setPlaceholderText(tr("Item"));
    QFont big = item->font();
    // The point size grows to 1.3 times the default, so 10 pt becomes 13 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    item->setFont(big);
    titleColumn->addWidget(item);
    // Filled by render() only when more than one record is selected.
    m_selectionNote = new QLabel;
    m_selectionNote->setStyleSheet(QStringLiteral("color: palette(mid);"));
    titleColumn->addWidget(m_selectionNote);
    titleColumn->addStretch(1);
    header->addLayout(titleColumn, 1);
    layout->addLayout(header);
    // Renderers run in the order the fields are built, so the picture renderer runs first.
    m_renderers.append([this, picture] { picture->setPicture(m_controller->picture()); });

    // Each builder appends its own renderers and choice pop-ups, so all group boxes exist before
    // the first render().
    layout->addWidget(buildDetails());
    layout->addWidget(buildPurchase());
    layout->addWidget(buildWarranty());
    layout->addWidget(buildInsurance());
    layout->addWidget(buildExtras());
    layout->addStretch(1);
    setWidget(content);

    // Every controller change redraws the whole form; fields are not updated one by one.
    connect(m_controller, &RecordFormController::changed, this, &RecordForm::render);
    connect(noRecordSelected, &NoRecordSelectedController::controlsEnabledChanged, this,
            &RecordForm::setControlsEnabled);
    // Takes the current enabled state at once, since the signal only reports later changes.
    setControlsEnabled(noRecordSelected->controlsEnabled());
    // Fills every field from the controller's current record.
    render();
}

RecordForm::~RecordForm() = default;

Record *RecordForm::record() const
{
    // The record belongs to the controller; the form keeps none of its own.
    return m_controller->record();
}

void RecordForm::setTagController(TagController *tags)
{
    // Kept for the tag field's edit handler, which sends tags to the selected records through it.
    m_tags = tags;
    // Both closures hold the raw controller pointer, so the TagController must stay alive as long
    // as the tag field can call them.
    m_tagField->setCompletionSource([tags](const QString &prefix) { return tags->completions(prefix); });
    m_tagField->setTokenMaker([tags](const QString &text) { return tags->tokenForText(text); });
}

QVariant RecordForm::value(const QString &key) const
{
    const RecordFormController::Field *field = m_controller->field(key);
    // A key the controller does not know gives an invalid QVariant.
    return field ? field->value : QVariant();
}

QString RecordForm::text(const QString &key) const
{
    const RecordFormController::Field *field = m_controller->field(key);
    // A key the controller does not know gives a null string.
    return field ? field->text : QString();
}

void RecordForm::setControlsEnabled(bool enabled)
{
    // Without a record the fields would show the last one's values: they are
    // disabled and out of sight, and the form says that nothing is selected.
    m_emptyLabel->setVisible(!enabled);
    // Only direct children are switched; widgets inside each group box follow their box's enabled
    // and visible state.
    for (QWidget *child : m_content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_emptyLabel) {
            child->setEnabled(enabled);
            child->setVisible(enabled);
        }
    // The notes also become read-only, on top of being disabled with their group box.
    m_notes->setReadOnly(!enabled);
}

bool RecordForm::eventFilter(QObject *watched, QEvent *event)
{
    // The notes are stored when the text view hands the focus on.
    if (watched == m_notes && event->type() == QEvent::FocusOut && m_notes->document()->isModified()) {
        // The flag is cleared before storing, so a later focus-out without new typing stores
        // nothing.
        m_notes->document()->setModified(false);
        // Empty plain text is stored as a null value; any other text is stored as its HTML in
        // UTF-8 bytes.
        apply(QStringLiteral("notes"),
              m_notes->toPlainText().isEmpty() ? QVariant() : QVariant(m_notes->toHtml().toUtf8()));
    }
    // The event is never consumed here: the base filter decides, so the text view still gets its
    // focus-out.
    return QScrollArea::eventFilter(watched, event);
}

void RecordForm::render()
{
    // The count is also used for the selection note, which is updated even without a record.
    const int count = m_controller->selectionCount();
    // From here on, widget signals set off by the renderers are dropped by apply() and by the
    // handlers that check the flag themselves.
    m_rendering = true;
    // Without a record the hidden fields keep what they showed.
    if (m_controller->record()) {
        // Items are refilled before the renderers run, because clear() would wipe the text that
        // the name, price and warranty renderers then set.
        for (const auto &[box, key] : std::as_const(m_choicePopups)) {
            // A name being typed stays in the field while its choices change.
            const QString typed = box->isEditable() && box->hasFocus() ? box->currentText() : QString();
            box->clear();
            box->addItems(m_controller->choices(key));
            if (!typed.isNull())
                box->setEditText(typed);
        }
        for (const auto &renderer : std::as_const(m_renderers))
            renderer();
    }
    // With one or no selected record the note is empty; with 3 it reads Showing the first of 3
    // selected records.
    m_selectionNote->setText(count > 1 ? tr("Showing the first of %1 selected records").arg(count) : QString());
    m_rendering = false;
}

void RecordForm::apply(const QString &key, const QVariant &value)
{
    // Edits are dropped while rendering, so filling a spin box or check box does not write its own
    // value back.
    if (!m_rendering)
        m_controller->apply(key, value);
}

QLineEdit *RecordForm::lineEdit(const QString &key, const QString &objectName)
{
    auto *edit = new QLineEdit;
    // The default object name is the key plus Field, so model becomes modelField.
    edit->setObjectName(objectName.isEmpty() ? key + QStringLiteral("Field") : objectName);
    // The text is stored when editing finishes, on Return or loss of focus, and not on every
    // keystroke.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, key] { apply(key, edit->text()); });
    m_renderers.append([this, edit, key] {
        // A focused field keeps what the user is typing when the controller redraws.
        if (!edit->hasFocus())
            edit->setText(text(key));
    });
    return edit;
}

QComboBox *RecordForm::choicePopup(const QString &key)
{
    auto *box = new QComboBox;
    box->setObjectName(key + QStringLiteral("Popup"));
    // Every pop-up made here, including the currency and warranty increment pop-ups, is cleared
    // and refilled on each render.
    m_choicePopups.append({ box, key });
    return box;
}

QComboBox *RecordForm::namePopup(const QString &key, bool editable)
{
    QComboBox *box = choicePopup(key);
    box->setEditable(editable);
    // With NoInsert, typed names stay out of the item list, so the list holds only the
    // controller's choices.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    // The text is taken before the change is applied: storing it redraws the pop-up.
    const auto choose = [this, box, key] {
        const QString name = box->currentText();
        apply(key, name);
        // nameChosen is sent only for a choice made on a shown record outside rendering, so a name
        // list can take the new name.
        if (!m_rendering && record())
            emit nameChosen(key, name);
    };
    // An editable pop-up stores typed text when its line edit finishes; both kinds store when an
    // item is picked.
    if (editable)
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, choose);
    connect(box, &QComboBox::activated, this, choose);
    m_renderers.append([this, box, key] {
        // render() has already refilled the items here, and showText adds the stored text when the
        // choices lack it.
        if (!box->hasFocus())
            showText(box, text(key));
    });
    return box;
}

QWidget *RecordForm::withContactButton(QComboBox *popup, const QString &key)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *more = new QToolButton;
    more->setObjectName(key + QStringLiteral("ContactButton"));
    // The button shows a single ellipsis character.
    more->setText(QStringLiteral("\u2026"));
    more->setToolTip(tr("E-mail and website"));
    connect(more, &QToolButton::clicked, this, [this, popup, key, more] {
        // Nothing is requested without a record or for a blank name. The name is sent trimmed,
        // with the button as the anchor.
        if (record() && !popup->currentText().trimmed().isEmpty())
            emit contactRequested(key, popup->currentText().trimmed(), more);
    });
    h->addWidget(popup, 1);
    h->addWidget(more);
    return row;
}

QWidget *RecordForm::priceEditor(const QString &key, const QString &currencyKey)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // A plain line edit rather than one from lineEdit(), because after storing it rewrites itself
    // with the stored text.
    auto *amount = new QLineEdit;
    amount->setObjectName(key + QStringLiteral("Field"));
    amount->setAlignment(Qt::AlignRight);
    // As a choice pop-up, the currency has its items refilled by render() before its renderer
    // selects the stored currency.
    QComboBox *currency = choicePopup(currencyKey);
    currency->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    currency->setMinimumContentsLength(7);
    h->addWidget(amount, 1);
    h->addWidget(currency);
    connect(amount, &QLineEdit::editingFinished, this, [this, amount, key] {
        // This handler checks the flag itself instead of going through apply(), because the stored
        // text is read back right after storing.
        if (m_rendering || !record())
            return;
        // The field shows the price as stored: formatted, or the former one when
        // the text was not a number in the chosen format.
        m_controller->apply(key, amount->text());
        amount->setText(text(key));
    });
    connect(currency, &QComboBox::activated, this,
            [this, currency, currencyKey] { apply(currencyKey, currency->currentText()); });
    m_renderers.append([this, amount, currency, key, currencyKey] {
        if (!amount->hasFocus())
            amount->setText(text(key));
        // The currency is set even while the amount field has focus.
        showText(currency, text(currencyKey));
    });
    return row;
}

QWidget *RecordForm::warrantyEditor(const QString &numberKey, const QString &incrementKey)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *number = new QSpinBox;
    number->setObjectName(numberKey + QStringLiteral("Field"));
    // The number runs from 0 to the limit in AttributeLimits. The stored value is read as a 64-bit
    // number and cast to int.
    number->setRange(0, AttributeLimits::maximumWarrantyLength);
    // Without keyboard tracking, valueChanged comes only when the number is committed. Typing 12
    // sends 12, not 1 and then 12.
    number->setKeyboardTracking(false);
    QComboBox *increment = choicePopup(incrementKey);
    h->addWidget(number);
    h->addWidget(increment, 1);
    connect(number, &QSpinBox::valueChanged, this, [this, numberKey](int v) { apply(numberKey, v); });
    connect(increment, &QComboBox::activated, this,
            [this, increment, incrementKey] { apply(incrementKey, increment->currentText()); });
    m_renderers.append([this, number, increment, numberKey, incrementKey] {
        // Setting the value during render emits valueChanged, which apply() drops because
        // m_rendering is set.
        number->setValue(int(value(numberKey).toLongLong()));
        showText(increment, text(incrementKey));
    });
    return row;
}

QWidget *RecordForm::buildDetails()
{
    auto *box = new QGroupBox(tr("Details"));
    auto *form = new QFormLayout(box);
    form->addRow(tr("Manufacturer:"),
                 withContactButton(namePopup(QStringLiteral("manufacturer"), true), QStringLiteral("manufacturer")));
    form->addRow(tr("Model:"), lineEdit(QStringLiteral("model")));
    form->addRow(tr("Serial Number:"), lineEdit(QStringLiteral("serialNumber")));
    form->addRow(tr("Barcode:"), lineEdit(QStringLiteral("barcode")));
    // Unlike manufacturer and location, the category is not editable, so only listed choices can
    // be picked.
    form->addRow(tr("Category:"), namePopup(QStringLiteral("category"), false));
    form->addRow(tr("Location:"), namePopup(QStringLiteral("location"), true));
    auto *condition = new ConditionLevelControl;
    condition->setObjectName(QStringLiteral("conditionControl"));
    // Condition and label are stored as plain integers taken from their pickers.
    connect(condition, &ConditionLevelControl::levelChosen, this,
            [this](int level) { apply(QStringLiteral("condition"), level); });
    m_renderers.append(
        [this, condition] { condition->setLevel(int(value(QStringLiteral("condition")).toLongLong())); });
    form->addRow(tr("Condition:"), condition);
    auto *label = new LabelColorPicker;
    label->setObjectName(QStringLiteral("labelPicker"));
    connect(label, &LabelColorPicker::labelChosen, this, [this](int l) { apply(QStringLiteral("labelIndex"), l); });
    m_renderers.append([this, label] { label->setLabel(int(value(QStringLiteral("labelIndex")).toLongLong())); });
    form->addRow(tr("Label:"), label);
    auto *quantity = new QSpinBox;
    quantity->setObjectName(QStringLiteral("recordQtyField"));
    // Quantity runs from 0 to the limit in AttributeLimits and is stored under the key recordQty.
    quantity->setRange(0, AttributeLimits::maximumQuantity);
    quantity->setKeyboardTracking(false);
    connect(quantity, &QSpinBox::valueChanged, this, [this](int v) { apply(QStringLiteral("recordQty"), v); });
    m_renderers.append([this, quantity] { quantity->setValue(int(value(QStringLiteral("recordQty")).toLongLong())); });
    form->addRow(tr("Quantity:"), quantity);
    m_tagField = new TagTokenField;
    m_tagField->lineEdit()->setPlaceholderText(tr("tag, another tag"));
    connect(m_tagField, &TagTokenField::tokensEdited, this, [this](const QStringList &tokens) {
        if (m_rendering || !record())
            return;
        // With the tag list, every selected record takes the tags; without it, the record shown.
        if (m_tags && !m_tags->selectedRecords().isEmpty())
            m_tags->handleTagFieldChanged(TagController::joinTags(tokens));
        else
            apply(QStringLiteral("tags"), TagController::joinTags(tokens));
    });
    // The stored tags text is split into tokens for the field; edited tokens are joined back into
    // one text before storing.
    m_renderers.append([this] { m_tagField->setTokens(TagController::splitTags(text(QStringLiteral("tags")))); });
    form->addRow(tr("Tags:"), m_tagField);
    return box;
}

QWidget *RecordForm::buildPurchase()
{
    auto *box = new QGroupBox(tr("Purchase"));
    auto *form = new QFormLayout(box);
    auto *dateRow = new QWidget;
    auto *h = new QHBoxLayout(dateRow);
    h->setContentsMargins(0, 0, 0, 0);
    auto *date = new QDateEdit;
    date->setObjectName(QStringLiteral("purchaseDateField"));
    date->setCalendarPopup(true);
    // The minimum date doubles as the empty value: QDateEdit shows the special text None whenever
    // its date equals the minimum.
    date->setMinimumDate(kNoDate);
    date->setSpecialValueText(tr("None"));
    date->setDate(kNoDate);
    auto *clear = new QToolButton;
    clear->setText(tr("Clear"));
    clear->setToolTip(tr("Remove the purchase date"));
    h->addWidget(date, 1);
    h->addWidget(clear);
    const auto commitDate = [this, date] {
        // The none date is stored as a null value, so 1 January 1900 itself cannot be kept as a
        // purchase date.
        apply(QStringLiteral("purchaseDate"), date->date() == kNoDate ? QVariant() : QVariant(date->date()));
    };
    connect(date, &QDateEdit::editingFinished, this, commitDate);
    // A day clicked in the calendar pop-up is stored at once, as well as when editing finishes.
    connect(date->calendarWidget(), &QCalendarWidget::clicked, this, commitDate);
    connect(clear, &QToolButton::clicked, this, [this, date] {
        // The field is reset before storing, so it already shows None when the controller redraws.
        date->setDate(kNoDate);
        apply(QStringLiteral("purchaseDate"), QVariant());
    });
    m_renderers.append([this, date] {
        // The display format is read from the controller on every render, so a format change shows
        // without rebuilding the form.
        date->setDisplayFormat(m_controller->dateFormat());
        const QDateTime stored = value(QStringLiteral("purchaseDate")).toDateTime();
        if (!date->hasFocus())
            date->setDate(stored.isValid() ? stored.toLocalTime().date() : kNoDate);
    });
    form->addRow(tr("Date:"), dateRow);
    form->addRow(tr("Price:"), priceEditor(QStringLiteral("purchasePrice"), QStringLiteral("currency")));
    form->addRow(tr("Replacement:"),
                 priceEditor(QStringLiteral("replacementCost"), QStringLiteral("replacementCurrency")));
    form->addRow(tr("Payment:"), namePopup(QStringLiteral("paymentMethod"), false));
    form->addRow(tr("Vendor:"),
                 withContactButton(namePopup(QStringLiteral("vendorName"), true), QStringLiteral("vendorName")));
    auto *added = new QLabel;
    // The date the record was added is only shown and has no edit handler.
    m_renderers.append([this, added] { added->setText(text(QStringLiteral("dateAdded"))); });
    form->addRow(tr("Added:"), added);
    return box;
}

QWidget *RecordForm::buildWarranty()
{
    auto *box = new QGroupBox(tr("Warranty"));
    auto *form = new QFormLayout(box);
    // The manufacturer's warranty and the extended warranty use the same editor, each with its own
    // number and increment keys.
    form->addRow(tr("Manufacturer:"),
                 warrantyEditor(QStringLiteral("warrantyLengthNumber"), QStringLiteral("warrantyLengthIncrement")));
    form->addRow(tr("Extended:"),
                 warrantyEditor(QStringLiteral("xWarrantyLengthNumber"), QStringLiteral("xWarrantyLengthIncrement")));
    auto *addon = new QCheckBox(tr("Extended by the payment method"));
    addon->setObjectName(QStringLiteral("addonField"));
    // clicked, unlike toggled, is not emitted by setChecked, so the renderer's setChecked never
    // stores a value.
    connect(addon, &QCheckBox::clicked, this, [this](bool on) { apply(QStringLiteral("addon"), on); });
    m_renderers.append([this, addon] { addon->setChecked(value(QStringLiteral("addon")).toBool()); });
    form->addRow(QString(), addon);
    auto *level = new QProgressBar;
    level->setObjectName(QStringLiteral("warrantyLevelBar"));
    level->setRange(0, 100);
    auto *left = new QLabel;
    m_renderers.append([this, level, left] {
        // The bar runs from 0 to 100 and the stored level is rounded, so 42.6 shows as 43.
        level->setValue(qRound(value(QStringLiteral("warrantyLevel")).toDouble()));
        // The expiration text is shown in a label under the bar.
        left->setText(text(QStringLiteral("expirationDate")));
    });
    form->addRow(tr("Remaining:"), level);
    form->addRow(QString(), left);
    return box;
}

QWidget *RecordForm::buildInsurance()
{
    auto *box = new QGroupBox(tr("Insurance"));
    auto *form = new QFormLayout(box);
    auto *insured = new QCheckBox(tr("Insured"));
    insured->setObjectName(QStringLiteral("insuredField"));
    // As with the add-on box, only a user's click stores the insured state.
    connect(insured, &QCheckBox::clicked, this, [this](bool on) { apply(QStringLiteral("insured"), on); });
    m_renderers.append([this, insured] { insured->setChecked(value(QStringLiteral("insured")).toBool()); });
    form->addRow(QString(), insured);
    form->addRow(tr("Policy:"), namePopup(QStringLiteral("insurancePolicyName"), false));
    // Its choices are the coverages of the chosen policy.
    form->addRow(tr("Coverage:"), namePopup(QStringLiteral("insuranceCoverageName"), false));
    return box;
}

QWidget *RecordForm::buildExtras()
{
    auto *box = new QGroupBox(tr("Custom Fields and Notes"));
    auto *v = new QVBoxLayout(box);
    // The table starts with zero rows and two columns, name and value; its rows are rebuilt from
    // the controller on every render.
    m_customFields = new QTableWidget(0, 2);
    m_customFields->setObjectName(QStringLiteral("customFieldTable"));
    m_customFields->setHorizontalHeaderLabels({ tr("Field"), tr("Value") });
    m_customFields->horizontalHeader()->setStretchLastSection(true);
    m_customFields->verticalHeader()->hide();
    m_customFields->setMaximumHeight(110);
    connect(m_customFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Items set while rendering also emit itemChanged; they are ignored here.
        if (m_rendering)
            return;
        // The row number is the controller's custom field index: column 1 holds the value, column
        // 0 the name.
        if (item->column() == 1)
            m_controller->applyCustomFieldValue(item->row(), item->text());
        else if (!m_controller->applyCustomFieldName(item->row(), item->text()))
            // A refused name shows the stored one again, once the table is done with this item.
            QMetaObject::invokeMethod(this, &RecordForm::render, Qt::QueuedConnection);
    });
    m_renderers.append([this] {
        // All rows are removed and made again, so table row numbers match the order of the
        // controller's list.
        m_customFields->setRowCount(0);
        for (const RecordFormController::CustomFieldValue &field : m_controller->customFieldValues()) {
            const int row = m_customFields->rowCount();
            m_customFields->insertRow(row);
            auto *name = new QTableWidgetItem(field.name);
            m_customFields->setItem(row, 0, name);
            m_customFields->setItem(row, 1, new QTableWidgetItem(field.value));
        }
    });
    v->addWidget(m_customFields);
    auto *fieldButtons = new QHBoxLayout;
    auto *addField = new QToolButton;
    addField->setObjectName(QStringLiteral("addCustomFieldButton"));
    addField->setText(QStringLiteral("+"));
    addField->setToolTip(tr("Add a custom field"));
    auto *removeField = new QToolButton;
    removeField->setObjectName(QStringLiteral("deleteCustomFieldButton"));
    removeField->setText(QStringLiteral("\u2212"));
    removeField->setToolTip(tr("Remove the selected custom field"));
    // A value added to a record announces nothing: the form reads the record again.
    connect(addField, &QToolButton::clicked, this, [this] {
        emit addCustomFieldRequested();
        m_controller->reload();
    });
    connect(removeField, &QToolButton::clicked, this, [this] {
        // Without a current row there is nothing to remove, and nothing is requested.
        if (m_customFields->currentRow() < 0)
            return;
        emit deleteCustomFieldRequested(m_customFields->currentRow());
        m_controller->reload();
    });
    fieldButtons->addWidget(addField);
    fieldButtons->addWidget(removeField);
    fieldButtons->addStretch(1);
    v->addLayout(fieldButtons);
    m_notes = new QTextEdit;
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setAcceptRichText(true);
    m_notes->setPlaceholderText(tr("Notes"));
    m_notes->setMinimumHeight(90);
    // eventFilter watches the notes' focus events so they can be stored.
    m_notes->installEventFilter(this);
    m_renderers.append([this] {
        // Focused notes are left alone, so the user's typing is not replaced by the stored text.
        if (m_notes->hasFocus())
            return;
        m_notes->setHtml(text(QStringLiteral("notes")));
        // Loading the stored text marks the document modified; clearing the flag keeps the next
        // focus-out from storing it back.
        m_notes->document()->setModified(false);
    });
    v->addWidget(m_notes);
    return box;
}
