#include "net/ProcessDetails.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

TFailure CommandLineFailure(int Error)
{
    // /proc/<pid> goes away with the process (ESRCH while it is being torn down).
    if (Error == ENOENT || Error == ESRCH)
        return TFailure{"the process has ended", Error};
    return TFailure{std::strerror(Error), Error};
}

} // namespace

TResult<std::string> ReadProcessCommandLine(std::uint32_t Pid)
{
    if (Pid == 0)
        return TFailure{"no process", EINVAL};
    const std::string path = "/proc/" + std::to_string(Pid) + "/cmdline";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CommandLineFailure(errno);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n < 0 ? errno : 0;
        ::close(fd);
        if (error != 0)
            return CommandLineFailure(error);
        return text;
    }
}

std::optional<int> UnprivilegedPortStart()
{
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int start = 0;
    if (!(in >> start))
        return std::nullopt;
    return start;
}

bool MayBindPrivilegedPorts()
{
    // CAP_NET_BIND_SERVICE is bit 10 of the effective set.
    constexpr unsigned NetBindService = 10;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        std::uint64_t mask = 0;
        std::istringstream hex(line.substr(7));
        if (!(hex >> std::hex >> mask))
            return false;
        return (mask >> NetBindService) & 1u;
    }
    return false;
}
