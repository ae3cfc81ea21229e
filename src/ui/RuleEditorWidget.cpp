/*
 * A widget rebuilt in full from a RuleEditorModel whose rows form a tree: rules, rules kept as
 * text, and groups with their own match mode and rows. A row is addressed by a Path, the row
 * indexes from the top level down. Editor widgets capture paths and write straight into the model
 * through rowAt. Changes to structure, attribute or operator schedule rebuild through a zero-delay
 * timer. The deferral keeps the line whose signal is running from being deleted during that
 * signal, and the rebuild gives every lambda fresh paths.
 */
#include "ui/RuleEditorWidget.h"

#include "navigation/RecordLabels.h"
#include "records/TagController.h"
#include "ui/TagTokenField.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

RuleEditorWidget::RuleEditorWidget(QWidget *parent)
    : QWidget(parent)
    , m_lines(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ruleEditor"));
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
}

void RuleEditorWidget::setModel(RuleEditorModel *model)
{
    m_model = model;
    rebuild();
}

std::vector<RuleEditorModel::Row> &RuleEditorWidget::rowsOf(const Path &groupPath)
{
    // An empty path gives the top-level rows, and {1, 0} gives rows[1].rows[0].rows. Every index
    // must exist; none is checked.
    std::vector<Row> *rows = &m_model->rows;
    for (int i : groupPath)
        rows = &(*rows)[size_t(i)].rows;
    return *rows;
}

RuleEditorModel::Row &RuleEditorWidget::rowAt(const Path &path)
{
    // The path must not be empty. Its last index picks the row within its parent group: {2} is
    // rows[2], and {1, 3} is rows[1].rows[3].
    return rowsOf(Path(path.begin(), path.end() - 1))[size_t(path.back())];
}

void RuleEditorWidget::rebuild()
{
    // Every line widget and layout item, including the trailing stretch, is deleted; a stretch has
    // no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_model)
        return;
    // The editor always shows at least one rule, so an empty model gets a new one.
    if (m_model->rows.empty())
        m_model->rows.push_back(RuleEditorModel::newRule());
    m_lines->addWidget(matchLine({}, 0));
    // Take rows [rule, group[rule, rule]]. They give the top match line at depth 0, rule {0} and
    // the group's match line {1} at depth 1, and rules {1, 0} and {1, 1} at depth 2.
    addLines(m_lines, {}, 1);
    m_lines->addStretch(1);
}

void RuleEditorWidget::addLines(QVBoxLayout *layout, const Path &groupPath, int depth)
{
    const std::vector<Row> &rows = rowsOf(groupPath);
    for (int i = 0; i < int(rows.size()); ++i) {
        Path path = groupPath;
        path.push_back(i);
        if (rows[size_t(i)].kind == Row::Kind::Group) {
            layout->addWidget(matchLine(path, depth));
            addLines(layout, path, depth + 1);
        } else {
            layout->addWidget(ruleLine(path, depth));
        }
    }
}

QWidget *RuleEditorWidget::matchLine(const Path &groupPath, int depth)
{
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    // Each nesting level indents the line by 24 pixels.
    h->setContentsMargins(depth * 24, 0, 0, 0);
    auto *match = new QComboBox;
    match->setObjectName(QStringLiteral("matchPopup"));
    match->addItem(RuleEditorModel::matchTitle(RuleEditorModel::Match::Any));
    match->addItem(RuleEditorModel::matchTitle(RuleEditorModel::Match::All));
    // Index 0 is Any and index 1 is All. The top line edits the model's own match, and a group
    // line edits its row's match.
    RuleEditorModel::Match &value = groupPath.empty() ? m_model->match : rowAt(groupPath).match;
    match->setCurrentIndex(value == RuleEditorModel::Match::Any ? 0 : 1);
    connect(match, &QComboBox::activated, this, [this, groupPath](int index) {
        // The reference is looked up again on each change, since a reference taken at build time
        // would not survive changes to the row vectors. Changing the match needs no rebuild.
        RuleEditorModel::Match &m = groupPath.empty() ? m_model->match : rowAt(groupPath).match;
        m = index == 0 ? RuleEditorModel::Match::Any : RuleEditorModel::Match::All;
    });
    h->addWidget(new QLabel(groupPath.empty() ? tr("Match") : tr("Where")));
    h->addWidget(match);
    h->addWidget(new QLabel(tr("of the following are true")));
    h->addStretch(1);
    // Only group lines can be removed; the top match line cannot.
    if (!groupPath.empty()) {
        auto *removeGroup = new QToolButton;
        removeGroup->setText(QStringLiteral("−"));
        removeGroup->setToolTip(tr("Remove this group"));
        connect(removeGroup, &QToolButton::clicked, this, [this, groupPath] { remove(groupPath); });
        h->addWidget(removeGroup);
    }
    return line;
}

QWidget *RuleEditorWidget::ruleLine(const Path &path, int depth)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("ruleLine"));
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(depth * 24, 0, 0, 0);
    Row &row = rowAt(path);
    if (row.kind == Row::Kind::Other) {
        // Kept as read: shown as its text, removable, not editable here.
        auto *text = new QLabel(row.other.description());
        text->setToolTip(tr("This rule cannot be edited here; it is kept as it is."));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(text, 1);
    } else {
        auto *attribute = new QComboBox;
        attribute->setObjectName(QStringLiteral("attributePopup"));
        for (const RuleEditorModel::AttributeInfo &info : RuleEditorModel::attributes()) {
            // Each item carries its attribute as data, and the row's attribute becomes the current
            // item.
            attribute->addItem(info.title, int(info.attribute));
            if (info.attribute == row.attribute)
                attribute->setCurrentIndex(attribute->count() - 1);
        }
        auto *op = new QComboBox;
        op->setObjectName(QStringLiteral("operatorPopup"));
        // Only the operators of the row's current attribute are listed.
        for (RuleEditorModel::Operator o : RuleEditorModel::info(row.attribute).operators) {
            op->addItem(RuleEditorModel::operatorTitle(o), int(o));
            if (o == row.editorOperator())
                op->setCurrentIndex(op->count() - 1);
        }
        connect(attribute, &QComboBox::activated, this, [this, path, attribute] {
            RuleEditorModel::setAttribute(rowAt(path), RuleEditorModel::Attribute(attribute->currentData().toInt()));
            // The operators and the value editor depend on the attribute.
            QTimer::singleShot(0, this, &RuleEditorWidget::rebuild);
        });
        connect(op, &QComboBox::activated, this, [this, path, op] {
            RuleEditorModel::setOperator(rowAt(path), RuleEditorModel::Operator(op->currentData().toInt()));
            // The value editor depends on the operator, for example HasNoValue has none.
            QTimer::singleShot(0, this, &RuleEditorWidget::rebuild);
        });
        h->addWidget(attribute);
        h->addWidget(op);
        if (QWidget *value = valueEditor(path))
            h->addWidget(value, 1);
        else
            h->addStretch(1);
    }
    auto *minus = new QToolButton;
    minus->setText(QStringLiteral("−"));
    minus->setToolTip(tr("Remove this rule"));
    auto *plus = new QToolButton;
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(tr("Add a rule"));
    auto *group = new QToolButton;
    group->setText(QStringLiteral("…"));
    group->setToolTip(tr("Add a group of rules"));
    connect(minus, &QToolButton::clicked, this, [this, path] { remove(path); });
    connect(plus, &QToolButton::clicked, this, [this, path] { insertAfter(path, RuleEditorModel::newRule()); });
    connect(group, &QToolButton::clicked, this, [this, path] { insertAfter(path, RuleEditorModel::newGroup()); });
    h->addWidget(minus);
    h->addWidget(plus);
    h->addWidget(group);
    return line;
}

QWidget *RuleEditorWidget::valueEditor(const Path &path)
{
    Row &row = rowAt(path);
    const RuleEditorModel::ValueKind kind = RuleEditorModel::info(row.attribute).kind;
    // Boolean attributes and HasNoValue take no value, so no editor is made.
    if (kind == RuleEditorModel::ValueKind::Boolean || row.editorOperator() == RuleEditorModel::Operator::HasNoValue)
        return nullptr;
    if (kind == RuleEditorModel::ValueKind::Date) {
        // The stored value is shown as a local date.
        auto *date = new QDateEdit(row.value.toDate().toLocalTime().date());
        date->setCalendarPopup(true);
        connect(date, &QDateEdit::dateChanged, this,
                [this, path](const QDate &d) { RuleEditorModel::setDateValue(rowAt(path), d); });
        return date;
    }
    if (kind == RuleEditorModel::ValueKind::Label) {
        auto *label = new QComboBox;
        for (int i = 0; i < RecordLabels::count; ++i)
            label->addItem(RecordLabels::name(i), i);
        // The stored text is clamped to a valid label index: with 8 labels, "9" shows label 7, and
        // text that is not a number shows label 0.
        label->setCurrentIndex(std::clamp(row.valueText().toInt(), 0, RecordLabels::count - 1));
        connect(label, &QComboBox::activated, this,
                [this, path](int index) { RuleEditorModel::setLabelValue(rowAt(path), index); });
        return label;
    }
    if (row.attribute == RuleEditorModel::Attribute::Tags && kind == RuleEditorModel::ValueKind::Text) {
        auto *tags = new TagTokenField;
        tags->setTokens(TagController::splitTags(row.valueText()));
        // Completion and token making are set up only if a tag controller was given before this
        // line was built.
        if (m_tags) {
            tags->setCompletionSource([this](const QString &prefix) { return m_tags->completions(prefix); });
            tags->setTokenMaker([this](const QString &text) { return m_tags->tokenForText(text); });
        }
        connect(tags, &TagTokenField::tokensEdited, this, [this, path](const QStringList &tokens) {
            RuleEditorModel::setValueText(rowAt(path), TagController::joinTags(tokens));
        });
        return tags;
    }
    auto *edit = new QLineEdit(row.valueText());
    edit->setObjectName(QStringLiteral("valueField"));
    if (kind == RuleEditorModel::ValueKind::Number)
        edit->setValidator(new QDoubleValidator(edit));
    connect(edit, &QLineEdit::textChanged, this, [this, path, edit](const QString &text) {
        // setValueText reports whether the text was taken. Text it did not take is shown in red,
        // except for empty text.
        const bool ok = RuleEditorModel::setValueText(rowAt(path), text);
        edit->setStyleSheet(ok || text.isEmpty() ? QString() : QStringLiteral("color: #c0392b;"));
    });
    return edit;
}

void RuleEditorWidget::insertAfter(const Path &path, Row row)
{
    std::vector<Row> &rows = rowsOf(Path(path.begin(), path.end() - 1));
    // The new row goes right after the path's row in the same group: after {1, 0}, it becomes
    // rows[1].rows[1].
    rows.insert(rows.begin() + path.back() + 1, std::move(row));
    QTimer::singleShot(0, this, &RuleEditorWidget::rebuild);
}

void RuleEditorWidget::remove(const Path &path)
{
    std::vector<Row> &rows = rowsOf(Path(path.begin(), path.end() - 1));
    rows.erase(rows.begin() + path.back());
    // A group without rules goes too; the editor always keeps one rule.
    if (rows.empty() && path.size() > 1)
        return remove(Path(path.begin(), path.end() - 1));
    QTimer::singleShot(0, this, &RuleEditorWidget::rebuild);
}
