#pragma once
// Quillo's side of the ICMP helper: starts the helper program as a child joined by a
// socket pair, hands it echo requests and reads its answers back as TIcmpAnswer. The
// helper's file is looked for only beside this program: ../libexec/quillo/ from its own
// folder (installed and in the build tree alike).
#include "net/IcmpSocket.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <sys/types.h>

std::string IcmpHelperPath();

// True when Path and every folder above it up to / belong to root and no one else may
// write to them (a sticky folder such as /tmp excepted): only then may a refusal advise
// giving the file cap_net_raw.
bool RootOwnedAllTheWayUp(const std::string& Path);

class TIcmpHelperLink
{
  public:
    TIcmpHelperLink() = default;
    ~TIcmpHelperLink(); // asks the helper to quit; a helper that does not is killed
    TIcmpHelperLink(const TIcmpHelperLink&) = delete;
    TIcmpHelperLink& operator=(const TIcmpHelperLink&) = delete;

    // Starts the helper and waits for it to say it is ready; false with the reason.
    bool Start(std::string& Error);

    // As TIcmpSocket::SendEcho; the helper fills the Size bytes of echo data itself.
    std::uint32_t SendEcho(std::uint32_t Destination, std::uint16_t Sequence, std::size_t Size,
                           const TIcmpSendOptions& Options);
    std::optional<TIcmpAnswer> Receive(std::chrono::steady_clock::time_point Deadline);

  private:
    // The next line from the helper; false when the deadline passes or the helper is gone.
    bool ReadLine(std::chrono::steady_clock::time_point Deadline, std::string& Line);
    void Stop();

    int FFd = -1;
    pid_t FPid = -1;
    std::string FPath;
    std::string FBuffer;             // bytes read, not yet a whole line
    std::deque<TIcmpAnswer> FQueued; // answers read while waiting for a send to be confirmed
};
