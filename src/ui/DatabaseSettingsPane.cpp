/*
 * Shows where the library is and runs DatabaseRelocation's copy, choose-another and reset commands
 * from three buttons. Each stateChanged, and each showing of the pane, runs render. render shows
 * the current location, disables the buttons during a copy and keeps one progress dialog open for
 * as long as the copy lasts.
 */
#include "ui/DatabaseSettingsPane.h"

#include "ui_DatabaseSettingsPane.h"

#include <QFileDialog>
#include <QProgressDialog>

DatabaseSettingsPane::DatabaseSettingsPane(DatabaseRelocation::Host host, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::DatabaseSettingsPane>())
    , m_relocation(withPanel(std::move(host)))
{
    m_ui->setupUi(this);
    connect(m_ui->copyAndMoveButton, &QPushButton::clicked, &m_relocation, &DatabaseRelocation::copyAndMove);
    connect(m_ui->chooseAnotherButton, &QPushButton::clicked, &m_relocation, &DatabaseRelocation::chooseAnother);
    connect(m_ui->resetToDefaultButton, &QPushButton::clicked, &m_relocation, &DatabaseRelocation::resetToDefault);
    connect(&m_relocation, &DatabaseRelocation::stateChanged, this, &DatabaseSettingsPane::render);
    render();
}

DatabaseSettingsPane::~DatabaseSettingsPane() = default;

// A folder chooser is filled in only when the host brings none. The lambda keeps `this`, so it is
// only valid while the pane lives.
DatabaseRelocation::Host DatabaseSettingsPane::withPanel(DatabaseRelocation::Host host)
{
    if (!host.chooseFolder)
        host.chooseFolder = [this](const QString &message) { return chooseFolder(message); };
    return host;
}

// Returns the chosen folder, or an empty string when the dialog is cancelled or nothing was
// chosen.
QString DatabaseSettingsPane::chooseFolder(const QString &message)
{
    QFileDialog dialog(window(), message);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, tr("Choose"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void DatabaseSettingsPane::showEvent(QShowEvent *event)
{
    render();
    QWidget::showEvent(event);
}

void DatabaseSettingsPane::render()
{
    m_ui->locationField->setText(m_relocation.currentPackage());
    const bool copying = m_relocation.isCopying();
    // Disabling the buttons stops a second command from starting while a copy runs.
    for (QPushButton *button : { m_ui->copyAndMoveButton, m_ui->chooseAnotherButton, m_ui->resetToDefaultButton })
        button->setEnabled(!copying);
    if (!copying) {
        // Once the copy ends, the dialog is deleted after control returns to the event loop, and
        // the pointer is cleared so the next copy makes a new one.
        if (m_progress) {
            m_progress->deleteLater();
            m_progress = nullptr;
        }
        return;
    }
    if (!m_progress) {
        // Over the whole program: the library must not change while it is copied.
        m_progress = new QProgressDialog(tr("Copying the library..."), tr("Cancel"), 0, 1, window());
        m_progress->setObjectName(QStringLiteral("relocationProgress"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        // With auto-close and auto-reset off, reaching the maximum leaves the dialog open; only
        // render removes it, once the copy ends.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        connect(m_progress, &QProgressDialog::canceled, &m_relocation, &DatabaseRelocation::cancelCopy);
        m_progress->show();
    }
    // Range and value come from the relocation again on every state change.
    m_progress->setMaximum(m_relocation.progressMaximum());
    m_progress->setValue(m_relocation.progressValue());
}
