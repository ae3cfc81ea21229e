/*
 * Declares the dialog that edits a QuickAddController's new-record fields. The controller is held
 * by QPointer, so render does nothing once it is gone, and reject is overridden to cancel through
 * it.
 */
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class ConditionLevelControl;
class LabelColorPicker;
class QuickAddController;
namespace Ui {
class QuickAddSheet;
}

// The small sheet that describes what was bought on a kept page.
class QuickAddSheet : public QDialog
{
    Q_OBJECT

public:
    explicit QuickAddSheet(QuickAddController *controller, QWidget *parent = nullptr);
    ~QuickAddSheet() override;

protected:
    void reject() override;

private:
    void render();
    void confirm();

    std::unique_ptr<Ui::QuickAddSheet> m_ui;
    QPointer<QuickAddController> m_controller;
    ConditionLevelControl *m_condition;
    LabelColorPicker *m_label;
};
