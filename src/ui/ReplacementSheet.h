#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ReplacementSheet;
}

// The sheet that asks which entry records take when theirs is removed: the
// list's title and text, a menu of the other names, Delete and Cancel.
class ReplacementSheet : public QDialog
{
    Q_OBJECT

public:
    ReplacementSheet(const QString &title, const QString &text, const QStringList &names, QWidget *parent = nullptr);
    ~ReplacementSheet() override;

    QString chosenName() const;

private:
    std::unique_ptr<Ui::ReplacementSheet> m_ui;
};
