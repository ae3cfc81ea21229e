#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class CategoryController;
class TemplateTableBinder;
namespace Ui {
class CategorySheet;
}

// The add/edit sheet of a category, window-modal over the main window whenever
// the controller opens it: name, type, insure-all with policy and coverage, and
// the custom field templates.
class CategorySheet : public QDialog
{
    Q_OBJECT

public:
    explicit CategorySheet(CategoryController *controller, QWidget *parent = nullptr);
    ~CategorySheet() override;

signals:
    // "More info" beside insure-all: the Insurance pane of the preferences.
    void categoryInsMoreInfo();

protected:
    void reject() override;

private:
    void render();

    std::unique_ptr<Ui::CategorySheet> m_ui;
    QPointer<CategoryController> m_controller;
    TemplateTableBinder *m_templates;
};
