// quillo-icmp-helper: sends ICMP echo requests for Quillo where the user may open no ICMP
// socket of their own. The package installs it with the file capability cap_net_raw+ep
// (never setuid). It opens its socket, drops every capability, and from then on only sends
// the echo requests it reads on standard input and writes their answers on standard
// output (the protocol is described in net/IcmpHelperRequest.h), no faster than the
// budget there allows. Any malformed line ends it. No Qt, no libcurl: nothing here loads
// plugins or reads the environment.
#include "net/IcmpHelperRequest.h"
#include "net/linux/Icmp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <linux/capability.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

// Every capability goes, and no program started later could regain one.
bool DropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capset, &header, data) != 0)
        return false;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool Write(const std::string& Line)
{
    const std::string text = Line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(1, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Nanoseconds(TClock::time_point At)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(At.time_since_epoch()).count());
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN); // a vanished reader shows as a failed write
    TIcmpSocket socket;
    if (!socket.Open(TIcmpKind::Kernel)) {
        Write("unavailable " + socket.OpenError());
        return 3;
    }
    if (!DropCapabilities()) {
        Write("unavailable cannot give up its capabilities");
        return 3;
    }
    if (!Write("ready"))
        return 1;

    // Every request sent stays here until its answer or its time-out, and then goes: the
    // answer or "timeout" is written and the entry freed.
    std::map<std::uint16_t, TClock::time_point> pending; // sequence -> its time-out
    TIcmpHelperBudget budget(TClock::now());
    std::vector<std::uint8_t> data; // echo data: zero bytes
    std::string input;
    bool inputEnded = false;
    for (;;) {
        // The requests read so far, as far as the budget allows; a request it does not
        // allow yet stays in the input, and no more input is read until it has gone.
        auto held = TClock::time_point::max(); // when the budget allows the next request
        for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
            std::string error;
            const auto request = ParseIcmpHelperRequest(std::string_view(input).substr(0, end), error);
            if (!request) {
                Write("refused " + error);
                return 2;
            }
            if (request->Kind == TIcmpHelperRequest::TKind::Quit)
                return 0;
            const auto now = TClock::now();
            const std::uint64_t bytes = IcmpHelperDatagramBytes(request->Size);
            if (const auto when = budget.When(bytes, now); when > now) {
                held = when;
                break;
            }
            budget.Take(bytes, now);
            input.erase(0, end + 1);
            const std::string sequence = std::to_string(request->Sequence);
            if (pending.size() >= IcmpHelperMaxPending && !pending.count(request->Sequence)) {
                if (!Write("failed " + sequence + " " + std::to_string(IpStatus::NoResources)))
                    return 1;
                continue;
            }
            data.assign(request->Size, 0);
            TIcmpSendOptions options;
            options.Ttl = request->Ttl == 0 ? -1 : request->Ttl;
            options.Tos = request->Tos;
            options.Flags = request->Flags;
            const std::uint32_t status =
                socket.SendEcho(request->Destination, request->Sequence, data.data(), data.size(), options);
            if (status == IpStatus::Success) {
                pending[request->Sequence] = TClock::now() + std::chrono::milliseconds(request->Timeout);
                if (!Write("sent " + sequence))
                    return 1;
            } else if (!Write("failed " + sequence + " " + std::to_string(status))) {
                return 1;
            }
        }
        if (held == TClock::time_point::max() && input.size() > IcmpHelperMaxLine) {
            Write("refused line too long");
            return 2;
        }

        // Everything that has arrived, then the requests whose time is up.
        while (auto answer = socket.Receive(TClock::now())) {
            const auto found = pending.find(answer->Sequence);
            if (found == pending.end())
                continue; // not ours any more: timed out, or a duplicate
            pending.erase(found);
            const std::string line =
                answer->Status == IpStatus::Success
                    ? "reply " + std::to_string(answer->Sequence) + " " +
                          IcmpHelperAddressText(answer->Source) + " " + std::to_string(answer->DataSize) +
                          " " + Nanoseconds(answer->Received)
                    : "error " + std::to_string(answer->Sequence) + " " + std::to_string(answer->Status) +
                          " " + IcmpHelperAddressText(answer->Source) + " " + Nanoseconds(answer->Received);
            if (!Write(line))
                return 1;
        }
        const auto now = TClock::now();
        auto wake = held;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second > now) {
                wake = std::min(wake, it->second);
                ++it;
                continue;
            }
            if (!Write("timeout " + std::to_string(it->first)))
                return 1;
            it = pending.erase(it);
        }
        if (inputEnded && held == TClock::time_point::max() && pending.empty())
            return 0;

        int wait = -1; // ms; with nothing open and nothing held, only new input wakes us
        if (wake != TClock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - TClock::now()).count();
            wait = static_cast<int>(std::max<long long>(0, left));
        }
        const bool readInput = !inputEnded && held == TClock::time_point::max();
        pollfd fds[2] = {{readInput ? 0 : -1, POLLIN, 0},
                         {IcmpSocketDescriptor(socket), POLLIN | POLLERR, 0}};
        if (poll(fds, 2, wait) < 0 && errno != EINTR)
            return 1;
        if (readInput && fds[0].revents) {
            char chunk[512];
            const ssize_t n = read(0, chunk, sizeof chunk);
            if (n > 0) {
                input.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                inputEnded = true;
                // A last request without its newline is a request all the same.
                if (!input.empty())
                    input.push_back('\n');
            }
        }
    }
}
