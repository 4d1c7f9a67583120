#include "app/Main.h"
#include "ui_Main.h"

// Empty until this area's commands land.
void TForm1::PingBtnClick() {}
void TForm1::StartIpScanButtonClick() {}
void TForm1::StopScanIPButtonClick() {}
