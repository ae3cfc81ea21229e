/*
 * Builds the token field from a row of QLabel tokens followed by a frameless QLineEdit, with a
 * QCompleter over a QStringListModel refilled on each edit. Typed text becomes tokens only through
 * commitTypedText, which splits on commas, trims, passes each piece through the optional token
 * maker and drops empty and duplicate results; tokensEdited is emitted only when the list actually
 * changed. Key and focus handling reach the line edit through the event filter installed on it,
 * and setTokens replaces the list without emitting.
 */
#include "ui/TagTokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

TagTokenField::TagTokenField(QWidget *parent)
    : QFrame(parent)
    , m_tokenRow(new QHBoxLayout)
    , m_edit(new QLineEdit)
    , m_completer(new QCompleter(this))
    , m_completionModel(new QStringListModel(this))
{
    setObjectName(QStringLiteral("tagTokenField"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(3);
    m_tokenRow->setContentsMargins(0, 0, 0, 0);
    m_tokenRow->setSpacing(3);
    layout->addLayout(m_tokenRow);
    m_edit->setObjectName(QStringLiteral("tagTokenEdit"));
    m_edit->setFrame(false);
    m_edit->setMinimumWidth(60);
    // Stretch 1 gives the edit all the width the tokens leave.
    layout->addWidget(m_edit, 1);

    // Completions are case-sensitive: "Ga" does not offer "garage".
    m_completer->setModel(m_completionModel);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer is attached by setWidget only, so its popup is driven by offerCompletions
    // rather than by the line edit.
    m_completer->setWidget(m_edit);
    // Picking a completion replaces the whole typed text and commits it at once.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
        m_edit->setText(name);
        commitTypedText();
    });
    // textEdited fires for user edits only; pasted text holding a comma, such as "red, blue",
    // commits straight away as two tokens.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.contains(QLatin1Char(',')))
            commitTypedText();
        else
            offerCompletions(text);
    });
    m_edit->installEventFilter(this);
}

TagTokenField::~TagTokenField() = default;

void TagTokenField::setTokens(const QStringList &tokens)
{
    // An equal list rebuilds nothing.
    if (tokens == m_tokens)
        return;
    m_tokens = tokens;
    rebuildTokens();
}

bool TagTokenField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool popupShown = m_completer->popup() && m_completer->popup()->isVisible();
        // While the popup is visible, Return is left to the completer, which reports the choice
        // through activated.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !popupShown) {
            commitTypedText();
            return true;
        }
        // Matched by the typed text, so whichever key produces a comma ends the token, and the
        // comma never reaches the edit.
        if (key->text() == QLatin1String(",")) {
            commitTypedText();
            return true;
        }
        // The non-empty check keeps removeLastToken from being called on an empty list.
        if (key->key() == Qt::Key_Backspace && m_edit->text().isEmpty() && !m_tokens.isEmpty()) {
            removeLastToken();
            return true;
        }
    }
    // Leaving the field with non-blank text commits it as tokens.
    if (watched == m_edit && event->type() == QEvent::FocusOut && !m_edit->text().trimmed().isEmpty()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The completion popup takes the focus for a moment; that is no end of typing.
        if (reason != Qt::PopupFocusReason)
            commitTypedText();
    }
    return QFrame::eventFilter(watched, event);
}

void TagTokenField::commitTypedText()
{
    // "a,,b " splits into "a", "" and "b "; after trimming, only a and b become tokens.
    const QStringList pieces = m_edit->text().split(QLatin1Char(','));
    m_edit->clear();
    m_completer->popup()->hide();
    // Snapshot used to tell whether anything was added.
    const QStringList before = m_tokens;
    for (const QString &piece : pieces)
        addToken(piece);
    if (m_tokens != before) {
        rebuildTokens();
        emit tokensEdited(m_tokens);
    }
}

void TagTokenField::addToken(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // The maker may rewrite the name or refuse it by returning an empty string.
    const QString token = m_makeToken ? m_makeToken(trimmed) : trimmed;
    // The duplicate test is exact and case-sensitive, so "Red" and "red" can both be tokens.
    if (!token.isEmpty() && !m_tokens.contains(token))
        m_tokens.append(token);
}

void TagTokenField::removeLastToken()
{
    m_tokens.removeLast();
    rebuildTokens();
    emit tokensEdited(m_tokens);
}

void TagTokenField::rebuildTokens()
{
    // Every label is deleted and rebuilt from m_tokens.
    qDeleteAll(m_tokenWidgets);
    m_tokenWidgets.clear();
    for (const QString &token : std::as_const(m_tokens)) {
        auto *label = new QLabel(token);
        label->setObjectName(QStringLiteral("tagToken"));
        label->setStyleSheet(QStringLiteral("QLabel { background: palette(midlight); border: 1px solid palette(mid); "
                                            "border-radius: 7px; padding: 0px 5px; }"));
        m_tokenRow->addWidget(label);
        m_tokenWidgets.append(label);
    }
}

void TagTokenField::offerCompletions(const QString &prefix)
{
    // Blank text or no completion source hides the popup.
    if (prefix.trimmed().isEmpty() || !m_completions) {
        m_completer->popup()->hide();
        return;
    }
    m_completionModel->setStringList(m_completions(prefix.trimmed()));
    m_completer->setCompletionPrefix(prefix.trimmed());
    // The test uses the model's row count, before the completer filters the names by the prefix.
    if (m_completionModel->rowCount() > 0)
        m_completer->complete();
    else
        m_completer->popup()->hide();
}
