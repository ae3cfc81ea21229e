#pragma once

#include "records/ContactLinks.h"

#include <QFrame>

#include <memory>

namespace Ui {
class ContactPopover;
}

// The pop-over of a vendor or manufacturer: its e-mail address and website,
// stored as they are edited, with buttons to write to it and open the site.
class ContactPopover : public QFrame
{
    Q_OBJECT

public:
    ContactPopover(ManagedObjectContext *context, ContactLinks::Kind kind, const QString &name,
                   QWidget *parent = nullptr);
    ~ContactPopover() override;

private:
    std::unique_ptr<Ui::ContactPopover> m_ui;
    ContactLinks m_links;
    ManagedObject *m_entry;
};
