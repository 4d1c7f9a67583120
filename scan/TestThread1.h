#pragma once
// The port scan: walks the TCP table, probes every local port in the typed range on the
// chosen address and writes one log line per probed row that the All/Open/Close choice
// lets through.
#include "scan/ScanHost.h"

#include <QString>
#include <QThread>
#include <functional>
#include <vector>

struct TcpPortRow;

class THandOverQueue;

// Which verdicts are written: the radio buttons All, RadioButton4 ("Open") and RadioButton5
// ("Close"); None when no button of the group is checked.
enum class TPortChoice { None, All, Open, Close };

// What the port scan reads from the window on top of the log and end steps. Like every
// TScanHost call these run on the window thread.
class TPortScanHost : public TScanHost {
public:
    virtual QString FirstPortText() = 0;   // Edit5
    virtual QString LastPortText() = 0;    // Edit6
    virtual TPortChoice PortChoice() = 0;  // All, RadioButton4, RadioButton5
    virtual bool RemotePortsChecked() = 0; // CheckBox2: lines show the remote port
    virtual QString PortScanAddress() = 0; // Edit1..Edit3, as RadioButton1..RadioButton3 choose
    // A refused port text: a modal error message box with one OK button.
    virtual void ShowPortScanError(const QString& Text) = 0;
};

// The port fields' integer rule: leading blanks, an optional sign, decimal digits or hex
// digits after "$" or "0x", nothing after the last digit, within signed 32 bits.
bool PortTextToInt(const QString& Text, qint32& Value);

// Carries Op out on the window thread and waits; false when the window is closing.
using TOnWindow = std::function<bool(const std::function<void()>& Op)>;

enum class TPortScanEnd {
    Finished, // the end steps ran: buttons enabled, indicator hidden
    Stopped,  // termination was requested (or the window closes): the stopper restores them
    Refused,  // a port text was no integer: the message was shown and the end steps ran
};

// One whole port scan. Every Host call is made inside OnWindow; Terminated is asked after
// every row. The window's worker and quillo-cli both run exactly this.
TPortScanEnd RunPortScan(TPortScanHost& Host, const TOnWindow& OnWindow, const std::function<bool()>& Terminated);

// The All Ports order, shared by the list and quillo-cli: by Name, locale-aware and
// case-sensitive (QString::localeAwareCompare); equal names keep their table order.
void SortTcpPortRowsByName(std::vector<TcpPortRow>& Rows);

// The port scan worker. Create it, then start() it; deleting it on the window thread
// requests termination and waits for the current row, carrying out its hand-overs meanwhile.
class TTestThread1 : public QThread {
    Q_OBJECT
public:
    TTestThread1(TPortScanHost& Host, THandOverQueue& Queue, QObject* parent = nullptr);
    ~TTestThread1() override;

    TPortScanEnd EndedAs() const { return FEnd; }

protected:
    void run() override; // the worker's body: RunPortScan with every host call handed over

private:
    TPortScanHost& FHost;
    THandOverQueue& FQueue;
    TPortScanEnd FEnd = TPortScanEnd::Stopped; // read only after the thread has finished
};
