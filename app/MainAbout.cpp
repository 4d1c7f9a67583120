#include "app/About.h"
#include "app/Main.h"
#include "ui_Main.h"

void TForm1::SpeedButton1Click()
{
    ShowAboutBox(this);
}
