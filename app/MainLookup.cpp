// The lookup commands: the system's network report and "DNS > IP".
#include "app/Main.h"
#include "ui_Main.h"

#include "net/CommandFlows.h"

#include <QCoreApplication>

// The system's network report; the window keeps handling events (other commands
// included) while the report programs run.
void TForm1::IPConfigButtonClick()
{
    ClearLog();
    WriteNetworkReport(FLogSink, [] { QCoreApplication::processEvents(); });
    ScrollLogToStart();
}

void TForm1::DnsToIpClick()
{
    if (ui->Edit10->text().isEmpty())
        return;
    ClearLog();
    // Looked up as typed: blanks are not trimmed.
    WriteLookup(FLogSink, ui->Edit10->text().toStdString());
}
