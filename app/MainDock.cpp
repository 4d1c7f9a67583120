#include "app/Main.h"
#include "ui_Main.h"

// Empty until this area's commands land.
void TForm1::SetupDockSite() {}
void TForm1::SpeedButton5Click() {}
void TForm1::ShowListTcpPortsPanel() {}
