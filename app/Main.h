#pragma once
// The main window: the command area, the dock site with the output log, the tray icon.
#include "scan/HandOverQueue.h"
#include "scan/ScanHost.h"
// Reports (app/MainReports.cpp): the save dialog and the HTML converter the window owns.
#include "report/RichEditToHtml.h"
#include "controls/SaveDialog.h"

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}
class QMenu;
class QAction;
class QSystemTrayIcon;
class QPrinter;
class TPing;
class TICMP;
class TTestThread1;
class TTestThread2;

// What the window asks of the outside world. Passed in, so that tests can answer
// instead of the network, the desktop or a person in front of a modal box.
struct TForm1Services {
    std::function<bool()> InternetConnected;
    std::function<bool(std::string& HostName, std::string& LocalAddress, std::string& ErrorText)> GetLocalHostInfo;
    std::function<std::string(const std::string& URL)> GetPublicAddress;
    std::string PublicAddressUrl;
    // A modal error message box with the text and one OK button.
    std::function<void(QWidget* Parent, const QString& Text)> ShowError;
    // Whether the desktop has a notification area for the tray icon.
    std::function<bool()> TrayAvailable;
    // Reports: the save dialog (answers as TSaveDialog::Execute does) and the default
    // printer (nullptr when there is none). Left empty, the desktop's dialog and the
    // system's default printer are used.
    std::function<bool(QWidget* Parent, TSaveDialog& Dialog)> ExecuteSaveDialog;
    std::function<std::unique_ptr<QPrinter>()> DefaultPrinter;

    // The real services: the system's state, the network, real message boxes.
    static TForm1Services System();
};

class TForm1 : public QMainWindow, public TScanHost {
    Q_OBJECT
public:
    explicit TForm1(TForm1Services Services = TForm1Services::System(), QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1* ui;

    // Output log (Memo1) and Information pane (Memo2); window thread only.
    void ClearLog() override;
    void AppendLogLine(const QString& Text) override;
    void AppendHighlightedLogLine(const QString& Text) override;
    void SetLogTabStops(double FirstPt, double SecondPt) override;
    void SetLogText(const QString& Text);
    void ScrollLogToStart();
    void ShowCurrentItem(const QString& Text) override;
    void ClearInformation() override;
    void SetScanButtonsEnabled(bool Enabled) override;
    void SetProgressVisible(bool Visible) override;

    void ShowError(const QString& Text);
    TForm1Services& Services() { return FServices; }
    QSystemTrayIcon* TrayIcon1() const { return FTrayIcon1; }
    QMenu* PopupMenu1() const { return FPopupMenu1; }
    THandOverQueue& Queue() { return FQueue; }

    // Window commands.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void QuilloButtonClick();
    void CheckBox1Click();
    void Hide1Click();
    void Show1Click();
    void Close1Click();

    // Dock site (app/MainDock.cpp).
    void SetupDockSite();
    void SpeedButton5Click();
    void ShowListTcpPortsPanel();

    // About box (app/MainAbout.cpp).
    void SpeedButton1Click();

    // Ping and range commands (app/MainPing.cpp).
    void PingBtnClick();
    void StartIpScanButtonClick();
    void StopScanIPButtonClick();
    // The Ping command's handlers of MyPing's events (app/MainPing.cpp).
    void PingDnsLookupDone(TPing& Sender, std::uint16_t Error);
    void PingEchoRequest(TPing& Sender, TICMP& Icmp);
    void PingEchoReply(TPing& Sender, TICMP& Icmp, int Status);
    void PingDisplay(TPing& Sender, TICMP& Icmp, const std::string& Msg);
    // Frees MyPing without letting it report to the window any more.
    void FreeMyPing();

    // Port commands (app/MainPorts.cpp).
    void ScanForPortsButtonClick();
    void StopScanForPortsButtonClick();
    void Button3Click();
    void Button4Click();

    // Lookup commands (app/MainLookup.cpp).
    void IPConfigButtonClick();
    void DnsToIpClick();

    // Reports (app/MainReports.cpp).
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();
    TSaveDialog SaveDialog1; // keeps the last file name between the two file reports
    std::unique_ptr<TRichEditToHtml> RichEditToHtml1 = std::make_unique<TRichEditToHtml>();

    // Fields the commands and workers share through the window.
    TPing* MyPing = nullptr;
    TTestThread1* FThread1 = nullptr;
    TTestThread2* FThread2 = nullptr;
    int First = 0;
    int Second = 0;
    QString shortIp;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void ConnectHandlers();
    void ApplyFonts();
    void CreateTrayIcon();

    TForm1Services FServices;
    THandOverQueue FQueue;
    QSystemTrayIcon* FTrayIcon1 = nullptr;
    QMenu* FPopupMenu1 = nullptr;
    QAction* FHide1 = nullptr;
    QAction* FShow1 = nullptr;
    QAction* FClose1 = nullptr;
    bool FShownOnce = false;
};
