#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class QCompleter;
class QHBoxLayout;
class QLineEdit;
class QStringListModel;

// A field of tokens: each tag name shows as a token, new text is typed at the
// end. A comma or Return ends a token, Backspace in the empty text removes
// the last one, and the names that begin with the typed text are offered as
// completions. Qt has no such field, so this is a small one of our own.
class TagTokenField : public QFrame
{
    Q_OBJECT

public:
    explicit TagTokenField(QWidget *parent = nullptr);
    ~TagTokenField() override;

    // Names offered for a typed beginning.
    using CompletionSource = std::function<QStringList(const QString &prefix)>;
    // The token for a typed text (the tag list may learn the name here); empty refuses it.
    using TokenMaker = std::function<QString(const QString &text)>;
    void setCompletionSource(CompletionSource source) { m_completions = std::move(source); }
    void setTokenMaker(TokenMaker maker) { m_makeToken = std::move(maker); }

    QStringList tokens() const { return m_tokens; }
    // Shows these tokens (not an edit: nothing is announced).
    void setTokens(const QStringList &tokens);
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    // The user added or removed a token.
    void tokensEdited(const QStringList &tokens);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Ends the typed text as a token (or several, when it holds commas).
    void commitTypedText();
    void addToken(const QString &text);
    void removeLastToken();
    void rebuildTokens();
    void offerCompletions(const QString &prefix);

    QHBoxLayout *m_tokenRow;
    QLineEdit *m_edit;
    QCompleter *m_completer;
    QStringListModel *m_completionModel;
    QList<QWidget *> m_tokenWidgets;
    QStringList m_tokens;
    CompletionSource m_completions;
    TokenMaker m_makeToken;
};
