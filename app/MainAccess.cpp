// The window for a screen reader: every control that takes the focus is named after the
// label beside it (or what its picture shows); its tool tip is its description.
#include "app/Main.h"

#include "controls/FocusRing.h"
#include "controls/IPAddressEdit.h"
#include "ui_Main.h"

#include <QCheckBox>
#include <QRadioButton>

void TForm1::NameControls()
{
    ui->Edit1->SetAccessibleCaption(QStringLiteral("General Ip"));
    ui->Edit2->SetAccessibleCaption(QStringLiteral("Local Ip"));
    ui->Edit3->SetAccessibleCaption(QStringLiteral("Internet Ip"));
    ui->Edit4->SetAccessibleCaption(QStringLiteral("Ping IP"));
    ui->Edit7->SetAccessibleCaption(QStringLiteral("First IP for Range"));
    ui->Edit8->SetAccessibleCaption(QStringLiteral("Last IP for Range"));
    // The three buttons without a caption choose which address the port scan reads.
    ui->RadioButton1->setAccessibleName(QStringLiteral("Scan the ports of the General Ip"));
    ui->RadioButton2->setAccessibleName(QStringLiteral("Scan the ports of the Local Ip"));
    ui->RadioButton3->setAccessibleName(QStringLiteral("Scan the ports of the Internet Ip"));
    ui->SpeedButton5->setAccessibleName(QStringLiteral("Information"));
    ui->SpeedButton1->setAccessibleName(QStringLiteral("About"));
    ui->Edit10->setAccessibleName(QStringLiteral("DNS To IP"));
    ui->Edit5->setAccessibleName(QStringLiteral("First port"));
    ui->Edit6->setAccessibleName(QStringLiteral("Last port"));
    ui->ScanForPortsButton->setAccessibleName(QStringLiteral("Scan for Open PORTS"));
    ui->StopScanForPortsButton->setAccessibleName(QStringLiteral("Stop port scan"));
    ui->StopScanIPButton->setAccessibleName(QStringLiteral("Stop"));
    ui->Memo1->setAccessibleName(QStringLiteral("Output log"));
    ui->Memo2->setAccessibleName(QStringLiteral("Information"));
    ui->ListView1->setAccessibleName(QStringLiteral("List TCP Ports"));
    ui->Edit9->setAccessibleName(QStringLiteral("Program to find"));
    ui->Button4->setAccessibleDescription(QStringLiteral("Find the ports the program holds"));
    ui->Memo3->setAccessibleName(QStringLiteral("App Port"));
    ui->UrlLabel1->setAccessibleName(ui->UrlLabel1->text());
    ui->DockPanel1->setAccessibleName(QStringLiteral("Output"));
    // The focus shows as a ring on the small choices, whatever the style draws.
    for (QRadioButton* b : findChildren<QRadioButton*>())
        ShowFocusRing(b);
    for (QCheckBox* b : findChildren<QCheckBox*>())
        ShowFocusRing(b);
}
