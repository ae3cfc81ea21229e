#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QWebEngineView;
class Record;
class WebSearchController;

// The small browser window that searches the web for the selected record's
// manual or photo, and saves a found PDF manual into the record.
class WebSearchWindow : public QWidget
{
    Q_OBJECT

public:
    // `record` gives the first selected record when asked (none: nothing selected).
    WebSearchWindow(WebSearchController *controller, std::function<Record *()> record, QWidget *parent = nullptr);

    void findManual();
    void findPhoto();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load(const QUrl &address);
    void updateSave();
    QWebEngineView *view();

    WebSearchController *m_controller;
    std::function<Record *()> m_record;
    QComboBox *m_options;
    QPushButton *m_save;
    QWebEngineView *m_view = nullptr;
};
