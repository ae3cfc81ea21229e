#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class CategoryController;
class QWidget;
class TemplateTableBinder;
namespace Ui {
class CategoryDetailSheet;
}

// The vehicle and building sheets of a category (one dialog; the controller's
// sheet decides which fields show): purchase, warranty, loan or lease, the
// remaining warranty and payments as texts and level indicators, the custom
// field templates, and a place for the category photo.
class CategoryDetailSheet : public QDialog
{
    Q_OBJECT

public:
    explicit CategoryDetailSheet(CategoryController *controller, QWidget *parent = nullptr);
    ~CategoryDetailSheet() override;

    // The empty place the category photo takes.
    QWidget *photoWell() const;

protected:
    void reject() override;

private:
    void render();
    void renderValues();
    void renderStatus();
    void done();

    std::unique_ptr<Ui::CategoryDetailSheet> m_ui;
    QPointer<CategoryController> m_controller;
    TemplateTableBinder *m_templates;
    bool m_rendering = false;
};
