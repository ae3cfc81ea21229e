/*
 * Shows a vendor's or manufacturer's e-mail and website in a popup and stores them through
 * ContactLinks when editing of each field ends. The entry is looked up by name once, in the
 * initialiser, and every handler works on that entry.
 */
#include "ui/ContactPopover.h"

#include "base/Workspace.h"
#include "ui_ContactPopover.h"

ContactPopover::ContactPopover(ManagedObjectContext *context, ContactLinks::Kind kind, const QString &name,
                               QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_ui(std::make_unique<Ui::ContactPopover>())
    , m_links(context, kind)
    , m_entry(m_links.entryNamed(name, true))
{
    m_ui->setupUi(this);
    // The popup deletes itself when closed, so whoever opens it need not keep it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->nameLabel->setText(name);
    m_ui->emailField->setText(m_links.email(m_entry));
    m_ui->websiteField->setText(m_links.website(m_entry));
    m_ui->websiteField->setPlaceholderText(QStringLiteral("example.com"));
    connect(m_ui->emailField, &QLineEdit::editingFinished, this,
            [this] { m_links.setEmail(m_entry, m_ui->emailField->text()); });
    connect(m_ui->websiteField, &QLineEdit::editingFinished, this, [this] {
        m_links.setWebsite(m_entry, m_ui->websiteField->text());
        // The field is refilled with the stored form of the website, which may differ from what
        // was typed.
        m_ui->websiteField->setText(m_links.website(m_entry));
    });
    connect(m_ui->sendEmailButton, &QToolButton::clicked, this, [this] {
        // Each button first stores the field as it stands, so an address typed without leaving the
        // field is still used. An empty URL opens nothing.
        m_links.setEmail(m_entry, m_ui->emailField->text());
        if (const QUrl url = m_links.mailtoURL(m_entry); !url.isEmpty())
            Workspace::openUrl(url);
    });
    connect(m_ui->openWebsiteButton, &QToolButton::clicked, this, [this] {
        m_links.setWebsite(m_entry, m_ui->websiteField->text());
        if (const QUrl url = m_links.websiteURL(m_entry); !url.isEmpty())
            Workspace::openUrl(url);
    });
}

ContactPopover::~ContactPopover() = default;
