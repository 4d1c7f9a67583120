#include "app/Main.h"
#include "controls/dock/DockLayoutDocument.h"
#include "controls/dock/DockPanel.h"
#include "controls/dock/DockPersister.h"
#include "controls/dock/DockSite.h"
#include "ui_Main.h"

// The site's stored layout is applied here, once, rather than while the form loads:
// three captioned panels become tabs on the left edge, the output log fills the rest.
void TForm1::SetupDockSite()
{
    auto* persister =
        findChild<TDockPersister*>(QStringLiteral("DockPersister1"), Qt::FindDirectChildrenOnly);
    if (!persister) {
        persister = new TDockPersister(this);
        persister->setObjectName(QStringLiteral("DockPersister1"));
    }
    try {
        persister->ApplyDesignLayout();
    } catch (const TDockLayoutError& e) {
        ShowError(e.Message());
    }
}

void TForm1::SpeedButton5Click()
{
    if (ui->Information->Visible())
        ui->Information->Hide();
    else
        ui->Information->Show();
}

void TForm1::ShowListTcpPortsPanel()
{
    ui->pnlTealPanel->Show();
}
