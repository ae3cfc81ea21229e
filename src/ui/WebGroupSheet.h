#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class WebGroupViewController;
namespace Ui {
class WebGroupSheet;
}

// The add/edit sheet of a web group, shown window-modal over the main window
// whenever the editor opens it.
class WebGroupSheet : public QDialog
{
    Q_OBJECT

public:
    explicit WebGroupSheet(WebGroupViewController *controller, QWidget *parent = nullptr);
    ~WebGroupSheet() override;

protected:
    void reject() override;

private:
    void render();
    void handOver();

    std::unique_ptr<Ui::WebGroupSheet> m_ui;
    QPointer<WebGroupViewController> m_controller;
    bool m_rendering = false;
};
