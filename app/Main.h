#pragma once
// The main window: the command area, the dock site with the output log, the tray icon.
#include "scan/HandOverQueue.h"
#include "scan/ScanHost.h"
#include "scan/ScanHostSink.h"
// Reports (app/MainReports.cpp): the save dialog and the HTML converter the window owns.
#include "controls/SaveDialog.h"
#include "report/RichEditToHtml.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Ui
{
class TForm1;
}
class QMenu;
class QAction;
class QSystemTrayIcon;
class QPrinter;
class TPingFlow;
class TTestThread1;
class TTestThread2;

// What the window asks of the outside world. Passed in, so that tests can answer
// instead of the network, the desktop or a person in front of a modal box.
struct TForm1Services {
    std::function<bool()> InternetConnected;
    std::function<bool(std::string& HostName, std::string& LocalAddress, std::string& ErrorText)>
        GetLocalHostInfo;
    std::function<std::string(const std::string& URL)> GetPublicAddress;
    std::string PublicAddressUrl;
    // The public address fetch at start-up, run on a thread of its own so that the window
    // shows at once: the address fields and the tray hint take the answer when it comes.
    // Stop is set when the window goes first; the fetch then ends within a moment. Left
    // empty, the start-up refresh fetches through GetPublicAddress before the window shows.
    std::function<std::string(const std::string& URL, const std::atomic<bool>& Stop)>
        GetPublicAddressInBackground;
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

class TForm1 : public QMainWindow, public TScanHost
{
    Q_OBJECT
  public:
    explicit TForm1(TForm1Services Services = TForm1Services::System(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Output log (Memo1) and Information pane (Memo2); window thread only.
    void ClearLog() override;
    void AppendLogLine(const QString& Text) override;
    void AppendHighlightedLogLine(const QString& Text) override;
    void AppendLogLines(const QList<THandedLine>& Lines) override; // in one edit of the log
    void SetLogTabStops(double FirstPt, double SecondPt) override;
    void SetLogText(const QString& Text) override;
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

    // The client area's design size, and the window fitted into a screen's work area:
    // smaller where the design does not fit (the controls then scroll), and placed on it.
    static QSize DesignSize();
    void FitInto(const QRect& Available, bool Centre);

    // Window commands.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void QuilloButtonClick();
    // True while the start-up fetch of the public address has not answered yet.
    bool PublicAddressPending() const { return FAddressFetchPending; }
    void CheckBox1Click();
    void Hide1Click();
    void Show1Click();
    void Close1Click();
    // Opens the Connections window, or brings the open one to the front.
    void Connections1Click();
    QWidget* ConnectionsWindow() const;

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
    // Ends a running range sweep after its current address and restores the scan buttons
    // and the indicator; the Stop button, the next sweep and the window's end use it.
    void StopRangeScan();

    // Port commands (app/MainPorts.cpp).
    void ScanForPortsButtonClick();
    void StopScanForPortsButtonClick();
    // Ends a running port scan after its current row and restores the scan buttons and
    // the indicator; the Stop button, the next scan and the window's end use it.
    void StopPortScan();
    void Button3Click();
    void Button4Click();

    // "Who Holds Port..." (app/MainHolder.cpp): asks for a port, writes who holds it.
    void WhoHoldsPort1Click();
    // "Support Snapshot..." (app/MainSnapshot.cpp): asks for the name to look up, then
    // gathers on a worker and writes the report into the log when it is ready; the window
    // goes on meanwhile.
    void SupportSnapshot1Click();
    bool SnapshotPending() const { return FSnapshotPending; }

    // Lookup commands (app/MainLookup.cpp).
    void IPConfigButtonClick();
    void DnsToIpClick();

    // Reports (app/MainReports.cpp).
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();
    // The save dialog keeps the last file name between the two file reports.
    TSaveDialog& ReportSaveDialog() { return SaveDialog1; }

    // The running commands: the ping (until the next one) and the two scan workers (until
    // the next scan of their kind frees them).
    TPingFlow* PingFlow() const { return MyPing.get(); }
    TTestThread1* PortScanWorker() const { return FThread1.get(); }
    TTestThread2* RangeScanWorker() const { return FThread2.get(); }
    // The range the last sweep was started with.
    QString RangePrefix() const { return shortIp; }
    int RangeFirst() const { return First; }
    int RangeSecond() const { return Second; }

  protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

  private:
    // The controls; tests find them by object name, which equals the control's name.
    Ui::TForm1* ui;
    TSaveDialog SaveDialog1;
    std::unique_ptr<TRichEditToHtml> RichEditToHtml1 = std::make_unique<TRichEditToHtml>();

    void ConnectHandlers();
    void ApplyFonts();
    void NameControls(); // app/MainAccess.cpp
    void CreateTrayIcon();
    // A command item in the context and tray menu, above the separator (app/MainHolder.cpp).
    QAction* AddCommandItem(const QString& Text, const QString& Name);
    void AddHolderItem();
    void AddSnapshotItem();
    // The address refresh; WithFetch false leaves the public address to the start-up fetch.
    // False when it stopped before the fetch (not connected, or the host unknown).
    bool RefreshAddresses(bool WithFetch);
    void StartPublicAddressFetch();
    void PublicAddressFetched(const std::string& Answer);

    TForm1Services FServices;
    THandOverQueue FQueue;
    // The log and panes as the command flows write to them (window thread only).
    TScanHostSink FLogSink{*this};
    std::unique_ptr<TPingFlow> MyPing;
    std::unique_ptr<TTestThread1> FThread1;
    std::unique_ptr<TTestThread2> FThread2;
    int First = 0;
    int Second = 0;
    QString shortIp;
    QSystemTrayIcon* FTrayIcon1 = nullptr;
    QMenu* FPopupMenu1 = nullptr;
    QAction* FHide1 = nullptr;
    QAction* FShow1 = nullptr;
    QAction* FClose1 = nullptr;
    QAction* FConnections1 = nullptr;
    QPointer<QWidget> FConnectionsWindow;
    bool FShownOnce = false;
    // The start-up fetch: its thread, the request to end it, whether its answer is still to
    // come, and whether a refresh by the Quillo button has written the fields meanwhile.
    std::thread FAddressFetch;
    std::atomic<bool> FStopAddressFetch{false};
    bool FAddressFetchPending = false;
    bool FRefreshedSinceStart = false;
    QString FStartAddressText; // what the ping and range fields held before the answer
    // The support snapshot's worker, the request to end it, and whether its report is
    // still to come.
    std::thread FSnapshotWorker;
    std::atomic<bool> FStopSnapshot{false};
    bool FSnapshotPending = false;
    // The name the last snapshot of this session looked up; empty before the first.
    QString FSnapshotLookupName;
};
