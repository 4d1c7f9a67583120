#include "app/Main.h"
#include "ui_Main.h"

// Empty until this area's commands land.
void TForm1::BitBtn1Click() {}
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
