/*
 * A window-modal dialog, laid out from its designer form, that shows a title, an explanation and a
 * popup of replacement names. Delete is the default button and accepts; Cancel rejects. After
 * acceptance, chosenName reads the popup's current text, which is empty when no names were given.
 */
#include "ui/ReplacementSheet.h"

#include "ui_ReplacementSheet.h"

#include <QPushButton>

ReplacementSheet::ReplacementSheet(const QString &title, const QString &text, const QStringList &names, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ReplacementSheet>())
{
    m_ui->setupUi(this);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    m_ui->titleLabel->setText(title);
    m_ui->textLabel->setText(text);
    m_ui->replacementPopup->addItems(names);
    // As the default button, Delete is the one Return presses.
    QPushButton *remove = m_ui->buttons->addButton(tr("Delete"), QDialogButtonBox::AcceptRole);
    remove->setObjectName(QStringLiteral("deleteAndReplaceButton"));
    remove->setDefault(true);
    m_ui->buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelDeleteButton"));
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ReplacementSheet::~ReplacementSheet() = default;

QString ReplacementSheet::chosenName() const
{
    return m_ui->replacementPopup->currentText();
}
