#include "app/Main.h"
#include "ui_Main.h"

// Empty until this area's commands land.
void TForm1::ScanForPortsButtonClick() {}
void TForm1::StopScanForPortsButtonClick() {}
void TForm1::Button3Click() {}
void TForm1::Button4Click() {}
