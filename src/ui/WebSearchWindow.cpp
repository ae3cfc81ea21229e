/*
 * A separate window that asks WebSearchController for a search address for whatever record the
 * record function returns at that moment, then loads it in a web view made on first use. A Save
 * PDF button appears when the controller accepts the view's address. Closing the window tells the
 * controller and hides the option combo and the button until the next load.
 */
#include "ui/WebSearchWindow.h"

#include "core/Record.h"
#include "navigation/WebSearchController.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

WebSearchWindow::WebSearchWindow(WebSearchController *controller, std::function<Record *()> record, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
    , m_record(std::move(record))
    , m_options(new QComboBox)
    , m_save(new QPushButton(tr("Save PDF to Record")))
{
    setObjectName(QStringLiteral("webSearchWindow"));
    setWindowTitle(tr("Web Search"));
    resize(480, 720);
    m_options->addItems(WebSearchController::optionTitles());
    m_options->setCurrentIndex(m_controller->option());
    m_save->setObjectName(QStringLiteral("savePDFButton"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_options, 1);
    bar->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    connect(m_options, &QComboBox::activated, this,
            [this](int option) { load(m_controller->setOption(option, m_record())); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Nothing is saved when no record is selected or no page has been loaded.
        if (Record *record = m_record(); record && m_view)
            m_controller->saveFromWeb(m_view->url(), record->packagePath());
    });
    updateSave();
}

QWebEngineView *WebSearchWindow::view()
{
    // The view is made on the first load, below the option bar, and it rechecks the save button on
    // every address change.
    if (!m_view) {
        m_view = new QWebEngineView(this);
        layout()->addWidget(m_view);
        connect(m_view, &QWebEngineView::urlChanged, this, &WebSearchWindow::updateSave);
    }
    return m_view;
}

void WebSearchWindow::findManual()
{
    load(m_controller->findManual(m_record()));
}

void WebSearchWindow::findPhoto()
{
    load(m_controller->findPhoto(m_record()));
}

void WebSearchWindow::load(const QUrl &address)
{
    // An empty address loads nothing and leaves the window as it was.
    if (address.isEmpty())
        return;
    m_options->setVisible(true);
    show();
    raise();
    view()->load(address);
    updateSave();
}

void WebSearchWindow::updateSave()
{
    m_save->setVisible(m_controller->saveButtonVisible(m_view ? m_view->url() : QUrl()));
}

void WebSearchWindow::closeEvent(QCloseEvent *event)
{
    m_controller->windowClosed();
    m_save->setVisible(false);
    m_options->setVisible(false);
    QWidget::closeEvent(event);
}
