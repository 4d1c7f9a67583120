#pragma once
// The event-driven ping component behind the Ping command: TPing turns a host text into
// an address (DnsLookup) and pings it once (Ping), reporting every step through its
// events; TICMP, which it owns, does the echo work. Events are plain callbacks raised on
// the thread that owns the component.
#include "net/Ipv4Text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TIcmpSocket;

enum class TSocketFamily { sfAny, sfAnyIPv4, sfAnyIPv6, sfIPv4, sfIPv6 };

// The first answer record of a ping; declared by us from the fields the commands read.
struct TIcmpEchoReply {
    std::uint32_t Address = 0;       // who answered, network byte order
    std::uint32_t Status = 0;        // 0, or the IP status code of an ICMP error
    std::uint32_t RoundTripTime = 0; // ms
    std::uint16_t DataSize = 0;      // bytes of echo data in the reply
    std::uint16_t Reserved = 0;
};

// The text of an IP status code; codes without a text of their own get a generic one.
std::string IcmpErrorString(std::uint32_t Code);

// True for four fields of digits 0..255 separated by three dots (leading zeros allowed).
inline bool IsIPv4Literal(const std::string& Text)
{
    return IsDottedIpv4(Text);
}
bool IsIPv6Literal(const std::string& Text);

class TICMP
{
  public:
    TICMP();
    ~TICMP();
    TICMP(const TICMP&) = delete;
    TICMP& operator=(const TICMP&) = delete;

    // One echo request to Address; returns the number of replies (0 or 1). Raises
    // OnEchoRequest just before sending (not when nothing is sent), OnDisplay with the
    // error text when no reply came, and OnEchoReply last.
    int Ping();

    const std::string& Address() const { return FAddress; }
    void SetAddress(const std::string& Value);
    int Size() const { return FSize; } // bytes of request data
    void SetSize(int Value) { FSize = Value; }
    int Timeout() const { return FTimeout; } // ms
    void SetTimeout(int Value) { FTimeout = Value; }
    int TTL() const { return FTTL; }
    void SetTTL(int Value) { FTTL = Value; }
    int Flags() const { return FFlags; }
    void SetFlags(int Value) { FFlags = Value; }
    const std::string& PingMsg() const { return FPingMsg; }
    void SetPingMsg(const std::string& Value) { FPingMsg = Value; }
    TSocketFamily SocketFamily() const { return FSocketFamily; }
    void SetSocketFamily(TSocketFamily Value);

    const std::string& HostName() const { return FHostName; }
    const std::string& HostIP() const { return FHostIP; }
    const TIcmpEchoReply& Reply() const { return FReply; }
    const std::string& ReplyIP() const { return FReplyIP; }
    std::uint32_t ReplyRTT() const { return FReplyRTT; } // ms
    std::uint32_t ReplyStatus() const { return FReplyStatus; }
    std::uint32_t ReplySize() const { return FReplySize; }
    std::int32_t ErrorCode() const { return static_cast<std::int32_t>(FErrorCode); }
    std::string ErrorString() const { return IcmpErrorString(FErrorCode); }
    const std::string& LastErrStr() const { return FLastErrStr; }
    // The data of the last request sent.
    const std::vector<std::uint8_t>& RequestData() const { return FDataBuf; }

    std::function<void(TICMP& Icmp)> OnEchoRequest;
    std::function<void(TICMP& Icmp, const std::string& Msg)> OnDisplay;
    std::function<void(TICMP& Icmp, int Status)> OnEchoReply;

  private:
    void Resolve();

    std::unique_ptr<TIcmpSocket> FSocket; // opened at the first ping, kept until destruction
    std::vector<std::uint8_t> FDataBuf;   // request data
    std::uint16_t FSequence = 0;
    std::uint32_t FDestination = 0; // network byte order
    bool FAddrResolved = false;

    std::string FAddress;
    int FSize = 56;
    int FTimeout = 4000; // ms
    int FTTL = 64;
    int FFlags = 0;
    std::string FPingMsg;
    TSocketFamily FSocketFamily = TSocketFamily::sfIPv4;
    std::string FHostName;
    std::string FHostIP;
    TIcmpEchoReply FReply;
    std::string FReplyIP;
    std::uint32_t FReplyRTT = 0; // ms
    std::uint32_t FReplyStatus = 0;
    std::uint32_t FReplySize = 0;
    std::uint32_t FErrorCode = 0;
    std::string FLastErrStr;
};

class TPing
{
  public:
    using TDnsLookupDone = std::function<void(TPing& Sender, std::uint16_t Error)>;
    using TPingRequest = std::function<void(TPing& Sender, TICMP& Icmp)>;
    using TPingDisplay = std::function<void(TPing& Sender, TICMP& Icmp, const std::string& Msg)>;
    using TPingReply = std::function<void(TPing& Sender, TICMP& Icmp, int Status)>;
    // Runs a job later on the owning thread; how a background name lookup reports back.
    // It must be safe to call from any thread while the TPing exists.
    using TPostToOwner = std::function<void(std::function<void()> Job)>;

    // Without Post, a finished background lookup waits until the owner calls
    // DispatchPending (or WaitForDnsLookup) on its thread.
    explicit TPing(TPostToOwner Post = {});
    // Cancels a pending lookup (OnDnsLookupDone with Error 10004) and waits for the lookup
    // threads still in the resolver: none outlives the component.
    ~TPing();
    TPing(const TPing&) = delete;
    TPing& operator=(const TPing&) = delete;

    // An address literal completes inside the call; a name is looked up in the background.
    void DnsLookup(const std::string& HostName);
    void CancelDnsLookup();
    bool DnsLookupPending() const { return static_cast<bool>(FDnsJob); }
    // Owner thread: raises OnDnsLookupDone for a finished background lookup. True if it did.
    bool DispatchPending();
    // Owner thread: waits (bounded) for a background lookup and delivers it. True if delivered.
    bool WaitForDnsLookup(std::chrono::milliseconds Limit);

    int Ping() { return FIcmp->Ping(); }

    const std::string& DnsResult() const { return FDnsResult; }
    TICMP& Icmp() { return *FIcmp; }
    const std::string& Address() const { return FIcmp->Address(); }
    void SetAddress(const std::string& Value) { FIcmp->SetAddress(Value); }
    int Size() const { return FIcmp->Size(); }
    void SetSize(int Value) { FIcmp->SetSize(Value); }
    int Timeout() const { return FIcmp->Timeout(); }
    void SetTimeout(int Value) { FIcmp->SetTimeout(Value); }
    int TTL() const { return FIcmp->TTL(); }
    void SetTTL(int Value) { FIcmp->SetTTL(Value); }
    int Flags() const { return FIcmp->Flags(); }
    void SetFlags(int Value) { FIcmp->SetFlags(Value); }
    const std::string& PingMsg() const { return FIcmp->PingMsg(); }
    void SetPingMsg(const std::string& Value) { FIcmp->SetPingMsg(Value); }
    TSocketFamily SocketFamily() const { return FIcmp->SocketFamily(); }
    void SetSocketFamily(TSocketFamily Value) { FIcmp->SetSocketFamily(Value); }
    const std::string& HostName() const { return FIcmp->HostName(); }
    const std::string& HostIP() const { return FIcmp->HostIP(); }
    const TIcmpEchoReply& Reply() const { return FIcmp->Reply(); }
    const std::string& ReplyIP() const { return FIcmp->ReplyIP(); }
    std::uint32_t ReplyRTT() const { return FIcmp->ReplyRTT(); }
    std::uint32_t ReplyStatus() const { return FIcmp->ReplyStatus(); }
    std::uint32_t ReplySize() const { return FIcmp->ReplySize(); }
    std::int32_t ErrorCode() const { return FIcmp->ErrorCode(); }
    std::string ErrorString() const { return FIcmp->ErrorString(); }
    const std::string& LastErrStr() const { return FIcmp->LastErrStr(); }

    TDnsLookupDone OnDnsLookupDone;
    TPingRequest OnEchoRequest;
    TPingDisplay OnDisplay;
    TPingReply OnEchoReply;

    struct TDnsJob; // a background lookup, shared with its thread

  private:
    void FinishLookup(const std::shared_ptr<TDnsJob>& Job);
    // Joins the lookup threads that are done; with Wait, all of them.
    void JoinLookups(bool Wait);

    std::unique_ptr<TICMP> FIcmp;
    TPostToOwner FPost;
    std::string FDnsResult;
    std::shared_ptr<TDnsJob> FDnsJob; // the pending lookup, if any
    // Every lookup thread not yet joined: a cancelled lookup's thread runs on until its
    // resolver call returns, and reports nothing.
    std::vector<std::pair<std::shared_ptr<TDnsJob>, std::thread>> FLookups;
};
