#pragma once
// The commands as both front ends run them: what each probes, in which order, and every
// line it writes. The window and quillo-cli differ only in where the lines go (TLogSink)
// and in how a message box's text is shown.
#include "net/LogSink.h"
#include "net/NetworkReport.h"
#include "net/PingCommand.h"
#include "net/RangeSweep.h"
#include "net/Result.h"
#include "net/TcpTable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPing;

// Carries Op out on the front end's thread and waits; false when the front end is going
// (then Op has not run and the flow ends).
using TOnWindow = std::function<bool(const std::function<void()>& Op)>;
// Runs Op at once: a front end on the flow's own thread.
bool RunHere(const std::function<void()>& Op);

// How a scan ended.
enum class TScanEnd {
    Finished, // the end steps ran: buttons enabled, indicator hidden
    Stopped,  // termination was requested (or the window closes): the stopper restores them
    Refused,  // an input was refused: the message was shown and the end steps ran
};

// ---- Ping -----------------------------------------------------------------------------

// The Ping command's input check; the failure carries the message box's text.
TStatus CheckPingInput(const std::string& Typed);

// What one ping found, as data: the same answers its lines give.
struct TPingOutcome {
    std::string Host;    // as the lines name it
    std::string Address; // the address the request went to; empty when none was sent
    bool Replied = false;
    std::uint32_t RoundTripMs = 0; // when Replied, ms
    std::uint16_t Bytes = 0;       // echo data in the reply, bytes
    std::uint32_t Status = 0;      // the IP status code of a failed request (0: none)
    std::string Failure;           // why there was no reply; empty when Replied
};

// One ping: "Resolving host", the lookup's verdict, the request and its reply, and any
// message of the ping component (such as the one for a missing ICMP handle). A name
// lookup finishes through Post (see TPing); an address literal completes inside Start.
class TPingFlow
{
  public:
    using TPostToOwner = std::function<void(std::function<void()> Job)>;
    explicit TPingFlow(TLogSink& Sink, TPostToOwner Post = {});
    ~TPingFlow(); // a lookup still pending reports to nobody
    TPingFlow(const TPingFlow&) = delete;
    TPingFlow& operator=(const TPingFlow&) = delete;

    // Typed has passed CheckPingInput; the lines name it as the four fields hold it.
    void Start(const std::string& Typed);

    int Replies() const { return FReplies; }
    // Whether the ping component said it could get no ICMP handle.
    bool NoIcmpHandle() const { return FNoHandle; }
    // The last request's answer (or why none came), once the flow is done.
    const TPingOutcome& Outcome() const { return FOutcome; }

  private:
    TLogSink& FSink;
    std::unique_ptr<TPing> FPing;
    std::string FTyped;
    int FReplies = 0;
    bool FNoHandle = false;
    TPingOutcome FOutcome;
};

// ---- Range ----------------------------------------------------------------------------

// The range command's input check. A failure carries the message box's text and the
// verdict as its code; for a wrong order the heading has been written first (the log
// shows it above the message), a running sweep is not touched.
TResult<TRangeRequest> CheckRangeInput(const std::string& FirstText, const std::string& SecondText,
                                       TLogSink& Sink);

// The heading of a range sweep, in an emptied log.
void WriteRangeHeading(TLogSink& Sink);

// The sweep: the not-permitted line when no echo can be sent, each address in the
// Information pane, a highlighted "Test Ip ... Ok" line for each that answered, then the
// end steps. Every sink call is made inside OnWindow; Terminated is asked after every
// address. OnAddress (may be empty) is called as each address is taken from the sweep;
// OnOpened (may be empty) learns whether echo requests can be sent; OnResult (may be empty)
// sees each address as it is decided.
TScanEnd RunRangeSweep(const TRangeRequest& Request, TLogSink& Sink, const TOnWindow& OnWindow,
                       const std::function<bool()>& Terminated, const std::function<void()>& OnAddress = {},
                       const std::function<void(bool Permitted)>& OnOpened = {},
                       const std::function<void(const TSweepResult&)>& OnResult = {});

// What a sweep over any addresses found.
struct TWideSweepSummary {
    bool Permitted = false;                // echo requests could be sent at all
    std::size_t Asked = 0;                 // addresses swept
    std::string First, Last;               // the lowest and highest address swept
    std::vector<std::string> Answering;    // ascending
    std::size_t Sent = 0;                  // echo requests, retries included
    std::size_t SendErrors = 0;            // requests the system refused to send
    std::uint32_t FirstSendError = 0;      // IP status code of the first of them
    std::size_t Unsent = 0;                // addresses no request could be sent to
    int RateLimit = 0;                     // requests a second the ICMP helper allows; 0: no limit
    std::chrono::milliseconds Expected{0}; // how long the sweep takes at most at its pace, ms
    std::chrono::milliseconds Elapsed{0};  // from the first request to the last verdict, ms
};

// The range command over any addresses, ascending (quillo-cli's CIDR, start-end and list
// forms): the heading, then the lines of the window's sweep, on the caller's thread.
// OnOpened (may be empty) learns, before the first request, whether echo requests can be
// sent, the way's rate limit and how long the sweep will take (Permitted, RateLimit and
// Expected of the summary).
TWideSweepSummary RunWideSweep(TSweepTargets Targets, TSweepPace Pace, TLogSink& Sink,
                               const std::function<void(const TWideSweepSummary&)>& OnOpened = {});

// ---- Port scan ------------------------------------------------------------------------

// Which verdicts are written: All, Open or Close (None when no choice is made).
enum class TPortChoice { None, All, Open, Close };

// One probed row of the port scan whose line was written.
struct TPortScanVerdict {
    std::string Program;
    int ShownPort = 0;           // the port the line shows (the remote one with REMOTE)
    std::uint16_t LocalPort = 0; // the port probed
    std::string Address;         // the address probed
    bool Open = false;
    int Error = 0; // the probe's error (ListenError in net/CheckPort.h); 0 when open
};

// The port scan's controls and its log: the window's fields, or quillo-cli's arguments.
class TPortScanPanel : public TLogSink
{
  public:
    virtual std::string FirstPortText() = 0;
    virtual std::string LastPortText() = 0;
    virtual TPortChoice PortChoice() = 0;
    virtual bool RemotePortsChecked() = 0;
    // The address of the checked address button (Edit1, Edit2 or Edit3).
    virtual std::string PortScanAddress() = 0;
    // A port text that is no integer: the message box's text.
    virtual void ShowPortScanError(const std::string& Text) = 0;
    // Right after a "Not Open" line: the probed local port and address and the probe's
    // error (ListenError in net/CheckPort.h), for a panel that explains it.
    virtual void PortNotOpen(std::uint16_t, const std::string&, int) {}
    // After each line of a probed row ("Open" or "Not Open"), the same verdict as data. Both
    // calls come inside OnWindow, right after the line; rows that go through a feed get
    // neither (the front end has the row).
    virtual void PortProbed(const TPortScanVerdict&) {}
    // For each probed row in the range, whether or not the choice shows it (inside OnWindow,
    // before its line); rows that go through a feed do not come here.
    virtual void RowInRange() {}
};

// One probed row of the port scan, before the choice and the Loc/Rem box make its line.
struct TPortScanRow {
    std::string Name; // the owning program
    int Port = 0;     // the local port, the one probed
    int RemotePort = 0;
    bool Open = false; // the local port could be bound on the address
};
// The row's line as Choice and Remote stand (highlighted when the row is not Open); false
// when the choice leaves the row out.
bool PortScanRowLine(const TPortScanRow& Row, TPortChoice Choice, bool Remote, std::string& Line);

// What a front end that does not make the flow wait on its controls gives the port scan:
// the address the next probe takes (read without waiting), and where a probed row goes.
// Rows keep their order among themselves and with what OnWindow carries out; the front
// end makes each row's line (PortScanRowLine) with its choice and Loc/Rem box as they stand
// when it writes the line. Row returns false when the front end is going.
struct TPortScanFeed {
    std::function<std::string()> Address;
    std::function<bool(TPortScanRow Row)> Row;
};

// One whole port scan: walks the TCP table, probes every local port in the typed range on
// the chosen address and writes one line per probed row that the choice lets through.
// Terminated is asked after every row. Without a feed every Panel call is made inside
// OnWindow, and the choice, the Loc/Rem box and the address are read for every row (the
// ports in range are probed on the address read at the start ahead of the rows, and again
// only if it changes); with one the rows and the address go through it and the rest
// through OnWindow.
TScanEnd RunPortScan(TPortScanPanel& Panel, const TOnWindow& OnWindow,
                     const std::function<bool()>& Terminated, const TPortScanFeed& Feed = {});

// ---- All Ports, Find ------------------------------------------------------------------

// The All Ports order: by Name in the user's locale collation, case and accents counted;
// equal names keep their table order.
void SortTcpPortRowsByName(std::vector<TcpPortRow>& Rows);
// Every TCP endpoint, in the All Ports order.
std::vector<TcpPortRow> ListTcpPortsByName();
// The All Ports list as log lines: one tab-separated line per row, with the tab stops that
// line the columns up.
void WriteAllPorts(TLogSink& Sink, const std::vector<TcpPortRow>& Rows);
// The same lines for Table's rows in the All Ports order, made one at a time (no list of
// rows is built): WriteAllPorts(Sink, rows) for the rows of Table sorted by name.
void WriteAllPorts(TLogSink& Sink, const TTcpTable& Table);
// Indexes of Table's rows (as TcpPortRowAt takes them) in the All Ports order.
std::vector<std::size_t> AllPortsOrder(const TTcpTable& Table);
// The All Ports lines of the table read now (only the tab stops when it cannot be read).
void WriteAllPortsByName(TLogSink& Sink);

// Find's answer for a program name: one line per port, or the "No ports Found" line.
// True when ports were found.
bool WriteFindPorts(TLogSink& Sink, const std::string& ProgramName);
// The same for a table already read.
bool WriteFindPorts(TLogSink& Sink, const TTcpTable& Table, const std::string& ProgramName);

// ---- Lookup, network report, info -----------------------------------------------------

// The "DNS > IP" line for a text, looked up as given (blanks are not trimmed), as the
// log's only text. True when the text resolved; Answer (may be null) gets what it resolved
// to (empty when nothing).
bool WriteLookup(TLogSink& Sink, const std::string& Text, std::string* Answer = nullptr);

// The system's network report, its lines handed over as they come. When the report
// programs are missing, a line says so and the failure carries that text.
// PartDone (may be empty) follows each command of the report (RunNetworkReport).
TStatus WriteNetworkReport(TLogSink& Sink, const std::function<void()>& Pump = {},
                           const TNetworkReportPartDone& PartDone = {});

// What the address refresh asks of the system; the window's tests answer instead.
struct TInfoServices {
    std::function<bool()> InternetConnected;
    std::function<bool(std::string& HostName, std::string& LocalAddress, std::string& ErrorText)>
        GetLocalHostInfo;
    std::function<std::string(const std::string& URL)> GetPublicAddress;
    std::string PublicAddressUrl;

    static TInfoServices System();
};

// The address refresh's answers, as the system gives them (the fields read them).
struct TInfo {
    std::string HostName;
    std::string LocalAddress;
    std::string PublicAddress;
};

enum TInfoFailure { InfoNotConnected = 1, InfoNoHostName = 2 };

// The address refresh: no answers when not connected (code InfoNotConnected) or when the
// computer name cannot be read (code InfoNoHostName, the system's text, which may be
// empty). The public address is fetched only when the rest succeeded, and only when
// Services has a fetch: without one it stays empty (the window fetches it apart at start-up).
TResult<TInfo> ReadInfo(const TInfoServices& Services);
// The text a terminal gives for a failed refresh.
std::string InfoFailureText(const TFailure& Failure);
// The computer name and the two addresses as the top strip and the address fields show them.
void WriteInfo(TLogSink& Sink, const TInfo& Info);
