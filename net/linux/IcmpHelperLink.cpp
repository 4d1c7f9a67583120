#include "net/linux/IcmpHelperLink.h"

#include "net/IcmpHelperRequest.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Time the helper may take to start, open its socket and say so, and to confirm a send
// (a request beyond its budget waits there: 2 ms at most for one that keeps to it).
constexpr auto StartLimit = std::chrono::seconds(5);
constexpr auto ConfirmLimit = std::chrono::seconds(2);

std::string OwnFolder()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

TIcmpAnswer ToAnswer(const TIcmpHelperAnswer& Answer)
{
    TIcmpAnswer result;
    result.Sequence = Answer.Sequence;
    result.Status = Answer.Kind == TIcmpHelperAnswer::TKind::Reply ? IpStatus::Success : Answer.Status;
    result.Source = Answer.Source;
    result.DataSize = Answer.DataSize;
    // Both processes read the same monotonic clock.
    result.Received =
        std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(Answer.Received)));
    return result;
}

} // namespace

// Test programs choose their helper through this (tests/testbed/Testbed.cpp defines it).
// Nothing that is installed links a definition: there it is null, and no environment
// variable or other path can name a helper.
extern "C" const char* QuilloTestIcmpHelperPath() __attribute__((weak));

std::string IcmpHelperPath()
{
    if (QuilloTestIcmpHelperPath)
        if (const char* chosen = QuilloTestIcmpHelperPath(); chosen && *chosen)
            return chosen;
    // Only beside this program: no environment, no other folder. Any other place could be
    // one a user may create, and other users (or an administrator giving it cap_net_raw)
    // would then run that user's program.
    return std::filesystem::path(OwnFolder() + "/" + QUILLO_ICMP_HELPER_FROM_BIN).lexically_normal().string();
}

bool RootOwnedAllTheWayUp(const std::string& Path)
{
    if (Path.empty() || Path[0] != '/')
        return false;
    std::string at = std::filesystem::path(Path).lexically_normal().string();
    for (;;) {
        struct stat st {
        };
        if (lstat(at.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != 0)
            return false;
        // Writable by others only as a sticky folder (/tmp), where nobody else may rename
        // or replace what root owns in it.
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
            return false;
        if (at == "/")
            return true;
        const std::size_t slash = at.rfind('/');
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}

TIcmpHelperLink::~TIcmpHelperLink()
{
    Stop();
}

void TIcmpHelperLink::Stop()
{
    if (FFd >= 0) {
        static constexpr char quit[] = "quit\n";
        send(FFd, quit, sizeof quit - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close(FFd);
        FFd = -1;
    }
    if (FPid > 0) {
        // Bounded: the helper quits at once; one that does not is killed by its pid.
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 50 && (done = waitpid(FPid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
        }
        FPid = -1;
    }
}

bool TIcmpHelperLink::Start(std::string& Error)
{
    FPath = IcmpHelperPath();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        Error = "the ICMP helper cannot be started: " + std::string(std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {FPath.data(), nullptr};
    char* envp[] = {nullptr}; // the helper needs nothing from our environment
    const int rc = posix_spawn(&FPid, FPath.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    FFd = pair[0];
    if (rc != 0) {
        FPid = -1;
        Stop();
        Error = "the ICMP helper " + FPath + " cannot be started: " + std::strerror(rc);
        return false;
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + StartLimit;
    while (ReadLine(deadline, line)) {
        const auto answer = ParseIcmpHelperAnswer(line);
        if (answer && answer->Kind == TIcmpHelperAnswer::TKind::Ready)
            return true;
        if (answer && answer->Kind == TIcmpHelperAnswer::TKind::Unavailable) {
            Stop();
            // Its reasons are ours again; what it lacks is the capability the package gives it.
            // Advice to give a file cap_net_raw is only for a file nobody but root can
            // replace.
            Error = "the ICMP helper " + FPath + " cannot send either (it needs cap_net_raw" +
                    (RootOwnedAllTheWayUp(FPath)
                         ? ": setcap cap_net_raw+ep " + FPath + ")"
                         : "; it is not root-owned all the way up to /, so it must not be given that)");
            return false;
        }
        // A program that writes lines but never "ready" does not speak the helper's protocol.
        if (std::chrono::steady_clock::now() >= deadline) {
            Stop();
            Error = "the ICMP helper " + FPath + " did not say it was ready within " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(StartLimit).count()) +
                    " s";
            return false;
        }
    }
    Stop();
    Error = "the ICMP helper " + FPath + " ended without saying it was ready";
    return false;
}

bool TIcmpHelperLink::ReadLine(std::chrono::steady_clock::time_point Deadline, std::string& Line)
{
    for (;;) {
        if (const std::size_t end = FBuffer.find('\n'); end != std::string::npos) {
            Line = FBuffer.substr(0, end);
            FBuffer.erase(0, end + 1);
            return true;
        }
        if (FFd < 0)
            return false;
        char chunk[4096];
        const ssize_t n = recv(FFd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            FBuffer.append(chunk, static_cast<std::size_t>(n));
            // A line is short; a helper that writes endless text is not ours.
            if (FBuffer.size() > 1 << 20)
                Stop();
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Stop(); // the helper is gone
            return false;
        }
        const auto left = Deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{FFd, POLLIN, 0};
        ppoll(&p, 1, &wait, nullptr);
    }
}

std::uint32_t TIcmpHelperLink::SendEcho(std::uint32_t Destination, std::uint16_t Sequence, std::size_t Size,
                                        const TIcmpSendOptions& Options)
{
    if (FFd < 0)
        return IpStatus::GeneralFailure;
    if (Size > IcmpHelperMaxSize)
        return IpStatus::PacketTooBig;
    TIcmpHelperRequest request;
    request.Sequence = Sequence;
    request.Destination = Destination;
    // The helper frees the request's entry when the caller's own wait is over: a longer
    // time-out would keep entries nobody waits for, and a wide sweep would run out of them.
    request.Timeout = std::clamp<std::uint32_t>(Options.WaitMs, 1, IcmpHelperMaxTimeout);
    request.Size = static_cast<std::uint32_t>(Size);
    request.Ttl = Options.Ttl < 0 ? 0 : Options.Ttl & 0xff;
    request.Tos = Options.Tos & 0xff;
    request.Flags = Options.Flags & 0x02;
    const std::string line = FormatIcmpHelperRequest(request) + "\n";
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + ConfirmLimit;
    while (written < line.size()) {
        const ssize_t n = send(FFd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Stop();
            return IpStatus::GeneralFailure;
        }
        written += static_cast<std::size_t>(n);
    }
    // The helper confirms each request in order; answers to earlier ones may come first.
    std::string text;
    while (ReadLine(deadline, text)) {
        const auto answer = ParseIcmpHelperAnswer(text);
        if (!answer)
            continue;
        using K = TIcmpHelperAnswer::TKind;
        if ((answer->Kind == K::Sent || answer->Kind == K::Failed) && answer->Sequence == Sequence)
            return answer->Kind == K::Sent ? IpStatus::Success : answer->Status;
        if (answer->Kind == K::Reply || answer->Kind == K::Error)
            FQueued.push_back(ToAnswer(*answer));
        if (answer->Kind == K::Refused)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break; // lines, but never the confirmation: not the helper's protocol
    }
    Stop();
    return IpStatus::GeneralFailure;
}

std::optional<TIcmpAnswer> TIcmpHelperLink::Receive(std::chrono::steady_clock::time_point Deadline)
{
    std::string text;
    while (FQueued.empty()) {
        if (!ReadLine(Deadline, text))
            return std::nullopt;
        const auto answer = ParseIcmpHelperAnswer(text);
        using K = TIcmpHelperAnswer::TKind;
        if (!answer || (answer->Kind != K::Reply && answer->Kind != K::Error)) {
            // time-outs: the caller keeps its own deadline, also against endless other lines
            if (std::chrono::steady_clock::now() >= Deadline)
                return std::nullopt;
            continue;
        }
        return ToAnswer(*answer);
    }
    TIcmpAnswer result = FQueued.front();
    FQueued.pop_front();
    return result;
}
