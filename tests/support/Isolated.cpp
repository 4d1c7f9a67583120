#include "support/Isolated.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

void WriteAll(int Fd, const std::string& Text)
{
    std::size_t done = 0;
    while (done < Text.size()) {
        const ssize_t n = write(Fd, Text.data() + done, Text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void Fail(int Fd, const std::string& Why)
{
    WriteAll(Fd, "!" + Why);
    _exit(3);
}

// The child's name server: every question gets a definite "no such name", so that a
// lookup ends at once and the same way everywhere.
constexpr const char* NameServer = "127.0.0.9";

void AnswerNoSuchName(int Socket)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    unsigned char packet[512];
    while (std::chrono::steady_clock::now() < end) {
        pollfd wait{Socket, POLLIN, 0};
        if (poll(&wait, 1, 500) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(Socket, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 12)
            continue;
        // Header and the one question; whatever follows (EDNS) is left out.
        std::size_t at = 12;
        while (at < static_cast<std::size_t>(n) && packet[at] != 0)
            at += packet[at] + 1u;
        at += 5;
        if (at > static_cast<std::size_t>(n))
            continue;
        packet[2] = static_cast<unsigned char>(0x84 | (packet[2] & 0x01)); // answer, authoritative, RD kept
        packet[3] = 0x83;                                                  // RA, NXDOMAIN
        std::memset(packet + 6, 0, 6);
        sendto(Socket, packet, at, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

void StartNameServer(bool Silent)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    inet_pton(AF_INET, NameServer, &address.sin_addr);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (s >= 0)
            close(s);
        return; // loopback is down: lookups then fail without an answer, still locally
    }
    // Silent: the socket stays open and unread, so no question is refused either.
    if (!Silent)
        std::thread(AnswerNoSuchName, s).detach();
}

bool BindFile(const std::string& Text, const std::string& Folder, const char* Name, const char* Target)
{
    const std::string path = Folder + "/" + Name;
    std::ofstream(path) << Text;
    return mount(path.c_str(), Target, nullptr, MS_BIND, nullptr) == 0;
}

[[noreturn]] void RunChild(const TIsolation& Isolation, const std::function<std::string()>& Body,
                           const std::string& Folder, int Fd)
{
    const int kinds = CLONE_NEWNS | CLONE_NEWUTS | (Isolation.OwnNetwork ? CLONE_NEWNET : 0);
    if (unshare(kinds) != 0)
        Fail(Fd, std::string("namespaces are not permitted here: ") + std::strerror(errno));
    // Private mounts, so that the files bound below never show outside the child.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail(Fd, std::string("mounts cannot be made private: ") + std::strerror(errno));
    const char* const wait = Isolation.SilentResolver ? "timeout:30" : "timeout:1";
    if (!BindFile(std::string("nameserver ") + NameServer + "\noptions " + wait + " attempts:1\n", Folder,
                  "resolv.conf", "/etc/resolv.conf"))
        Fail(Fd, std::string("/etc/resolv.conf cannot be replaced: ") + std::strerror(errno));
    if (Isolation.Hosts && !BindFile(*Isolation.Hosts, Folder, "hosts", "/etc/hosts"))
        Fail(Fd, std::string("/etc/hosts cannot be replaced: ") + std::strerror(errno));
    if (Isolation.HostName && sethostname(Isolation.HostName->data(), Isolation.HostName->size()) != 0)
        Fail(Fd, std::string("the host name cannot be set: ") + std::strerror(errno));
    for (const auto& command : Isolation.Commands)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            Fail(Fd, "set-up command failed: " + command);
    StartNameServer(Isolation.SilentResolver);
    WriteAll(Fd, "+" + Body());
    _exit(0);
}

} // namespace

std::optional<std::string> RunIsolated(const TIsolation& Isolation, const std::function<std::string()>& Body,
                                       std::string& Why)
{
    char folder[] = "/tmp/quillo-isolated-XXXXXX";
    if (!mkdtemp(folder)) {
        Why = "no temporary folder";
        return std::nullopt;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        Why = "no pipe";
        rmdir(folder);
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        RunChild(Isolation, Body, folder, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    for (const char* name : {"/resolv.conf", "/hosts"})
        unlink((std::string(folder) + name).c_str());
    rmdir(folder);
    if (child < 0) {
        Why = "fork failed";
        return std::nullopt;
    }
    if (output.empty() || output[0] != '+' || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Why = output.empty() ? "the child ended without an answer" : output.substr(1);
        return std::nullopt;
    }
    return output.substr(1);
}

TIsolation ConnectedBox()
{
    TIsolation isolation;
    isolation.HostName = "quillo-box";
    isolation.Hosts = "127.0.0.1 localhost\n127.0.1.1 quillo-box\n";
    isolation.Commands = {"ip link set lo up",
                          "ip link add v0 type veth peer name v0p",
                          "ip addr add 10.0.0.5/24 dev v0",
                          "ip link set v0p up",
                          "ip link set v0 up",
                          "ip route add default via 10.0.0.1 dev v0"};
    return isolation;
}
