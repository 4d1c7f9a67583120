#include "controls/dock/DockPersister.h"

#include "controls/dock/DockSite.h"

TDockPersister::TDockPersister(QObject* parent) : QObject(parent) {}

void TDockPersister::ApplyDesignLayout()
{
    // The sites are looked up under the owner rather than kept in a process-wide list:
    // the owner's object tree lists them in creation order.
    QObject* owner = parent();
    if (!owner)
        return;
    for (TDockSite* site : owner->findChildren<TDockSite*>())
        site->ApplyDesignLayout();
}
