#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class InsuranceController;
namespace Ui {
class InsurancePane;
}

// The Insurance pane of the preferences: policies on the left; the selected
// policy's coverages on the right with name, limit, current total and an
// over-limit mark. Names and limits are edited in place.
class InsurancePane : public QWidget
{
    Q_OBJECT

public:
    explicit InsurancePane(InsuranceController *controller, QWidget *parent = nullptr);
    ~InsurancePane() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::unique_ptr<Ui::InsurancePane> m_ui;
    QPointer<InsuranceController> m_controller;
    bool m_rendering = false;
};
