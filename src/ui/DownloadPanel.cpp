/*
 * Mirrors a DownloadPanelController model into a tool window: one table row per download, with a
 * two-line message below. Inserting or removing rows, or resetting the model, rebuilds the whole
 * table; dataChanged updates only the rows in its range. panelChanged runs render, which fills in
 * the message and decides whether the window is shown or hidden.
 */
#include "ui/DownloadPanel.h"

#include "web/DownloadPanelController.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DownloadPanel::DownloadPanel(DownloadPanelController *controller, QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , m_controller(controller)
    , m_table(new QTableWidget(0, 3))
    , m_messageTitle(new QLabel)
    , m_messageText(new QLabel)
{
    setObjectName(QStringLiteral("downloadPanel"));
    setWindowTitle(tr("Downloads"));
    resize(460, 220);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont bold = m_messageTitle->font();
    bold.setBold(true);
    m_messageTitle->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_messageTitle);
    layout->addWidget(m_messageText);
    connect(controller, &QAbstractItemModel::rowsInserted, this, &DownloadPanel::rebuildRows);
    connect(controller, &QAbstractItemModel::rowsRemoved, this, &DownloadPanel::rebuildRows);
    connect(controller, &QAbstractItemModel::modelReset, this, &DownloadPanel::rebuildRows);
    connect(controller, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            updateRow(row);
    });
    connect(controller, &DownloadPanelController::panelChanged, this, &DownloadPanel::render);
    rebuildRows();
    render();
}

void DownloadPanel::rebuildRows()
{
    // Every row gets a new name item, progress bar and Cancel button in place of the old ones.
    // Each button keeps its row number, so the rebuild on every row signal keeps the buttons
    // matched to their rows.
    m_table->setRowCount(m_controller->rowCount());
    for (int row = 0; row < m_controller->rowCount(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem);
        m_table->setCellWidget(row, 1, new QProgressBar);
        auto *cancel = new QPushButton(tr("Cancel"));
        connect(cancel, &QPushButton::clicked, this, [this, row] { m_controller->cancelDownload(row); });
        m_table->setCellWidget(row, 2, cancel);
        updateRow(row);
    }
}

void DownloadPanel::updateRow(int row)
{
    const QModelIndex index = m_controller->index(row);
    // A row that is outside the model or outside the table is ignored.
    if (!index.isValid() || row >= m_table->rowCount())
        return;
    if (QTableWidgetItem *name = m_table->item(row, 0))
        name->setText(index.data(DownloadPanelController::FilenameRole).toString());
    if (auto *bar = qobject_cast<QProgressBar *>(m_table->cellWidget(row, 1))) {
        // Progress counts bytes; the bar counts thousandths so that large files fit an int.
        const qint64 size = qMax<qint64>(1, index.data(DownloadPanelController::SizeRole).toLongLong());
        const qint64 done = index.data(DownloadPanelController::ProgressRole).toLongLong();
        bar->setRange(0, 1000);
        bar->setValue(int(qBound(qint64(0), done * 1000 / size, qint64(1000))));
        // The bar's text is hidden while the download is marked indeterminate.
        bar->setTextVisible(!index.data(DownloadPanelController::IndeterminateRole).toBool());
    }
}

void DownloadPanel::render()
{
    m_messageTitle->setText(m_controller->messageTitle());
    m_messageText->setText(m_controller->messageText());
    m_messageTitle->setVisible(m_controller->isMessageVisible());
    m_messageText->setVisible(m_controller->isMessageVisible());
    // Brought to the front when a transfer begins; closed when none is left
    // and there is nothing more to say.
    if (m_controller->isPanelVisible()) {
        show();
        raise();
    } else if (!m_controller->isMessageVisible()) {
        hide();
    }
}
