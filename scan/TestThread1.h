#pragma once
// The port scan worker: runs the port scan (net/CommandFlows.h) on its own thread. Its
// reads of the window's controls are handed over to the window thread; the probed rows go
// over without the worker waiting, and the window makes each row's line as it writes it.
#include "net/CommandFlows.h"
#include "scan/ScanHost.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>

class THandOverQueue;

// What the port scan reads from the window on top of the log and end steps. Like every
// TScanHost call these run on the window thread.
class TPortScanHost : public TScanHost
{
  public:
    virtual QString FirstPortText() = 0;   // Edit5
    virtual QString LastPortText() = 0;    // Edit6
    virtual TPortChoice PortChoice() = 0;  // All, RadioButton4, RadioButton5
    virtual bool RemotePortsChecked() = 0; // CheckBox2: lines show the remote port
    virtual QString PortScanAddress() = 0; // Edit1..Edit3, as RadioButton1..RadioButton3 choose
    // A refused port text: a modal error message box with one OK button.
    virtual void ShowPortScanError(const QString& Text) = 0;
};

// The port scan worker. Create it, then start() it; deleting it on the window thread
// requests termination and waits for the current row, carrying out its hand-overs meanwhile.
class TTestThread1 : public QThread
{
    Q_OBJECT
  public:
    TTestThread1(TPortScanHost& Host, THandOverQueue& Queue, QObject* parent = nullptr);
    ~TTestThread1() override;

    TScanEnd EndedAs() const { return FEnd.load(); }
    // Window side: waits for run() to end, carrying out the worker's hand-overs meanwhile.
    void WaitForEnd();

  protected:
    void run() override; // the worker's body: RunPortScan with every host call handed over

  private:
    void KeepAddress(); // window thread: the address the next probes take

    TPortScanHost& FHost;
    THandOverQueue& FQueue;
    // Set at the end of run() and read by the window thread after the join; the join
    // happens inside QThread::wait, so the store and the load carry the ordering themselves.
    std::atomic<TScanEnd> FEnd{TScanEnd::Stopped};
    std::atomic<bool> FRunEnded{false}; // the last store of run(); see THandOverQueue::WaitForThread
    std::mutex FAddressMutex;
    std::string FAddress; // as KeepAddress last read it
};
