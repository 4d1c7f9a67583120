#include "controls/dock/DockSiteWindow.h"

#include "controls/dock/DockPanel.h"
#include "controls/dock/DockSite.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TDockSiteWindow::TDockSiteWindow(QWidget* AOwner) : QWidget(AOwner, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    FSite = new TDockSite(this);
    FSite->SetFloating(true);
    FSite->SetLoadDesignLayout(false);
    if (AOwner)
        FSite->setFont(AOwner->font());
    box->addWidget(FSite);
}

void TDockSiteWindow::closeEvent(QCloseEvent* Event)
{
    // The window goes away with its panels' visibility; the panels stay in it.
    for (TDockPanel* panel : FSite->Panels())
        panel->SetPanelVisible(false);
    QWidget::closeEvent(Event);
}
