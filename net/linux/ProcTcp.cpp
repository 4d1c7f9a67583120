#include "net/linux/ProcTcp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace
{

// Closes a descriptor on every way out.
class TFd
{
  public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        int fd = FFd;
        FFd = -1;
        return fd;
    }

  private:
    int FFd;
};

bool ReadWholeFile(const std::string& Path, std::string& Text)
{
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    Text.clear();
    // Large reads: the kernel walks its socket table again for every read call.
    constexpr std::size_t Chunk = 1 << 18;
    std::size_t used = 0;
    for (;;) {
        Text.resize(used + Chunk);
        ssize_t n = ::read(fd.Get(), Text.data() + used, Chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    Text.resize(used);
    return true;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

bool ParseHex(std::string_view Text, std::uint64_t& Value)
{
    if (Text.empty() || Text.size() > 16)
        return false;
    Value = 0;
    for (char c : Text) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        Value = (Value << 4) | static_cast<unsigned>(d);
    }
    return true;
}

bool ParseDec(std::string_view Text, std::uint64_t& Value)
{
    if (Text.empty() || Text.size() > 19)
        return false;
    Value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return false;
        Value = Value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// "0100007F:0016": the address as the kernel prints its network-order words (one word of
// 8 hex digits for IPv4, four for IPv6), the port in host order.
bool ParseEndpoint(std::string_view Text, std::size_t Words, std::uint8_t* Address, std::uint16_t& Port)
{
    const std::size_t colon = Words * 8;
    if (Text.size() != colon + 5 || Text[colon] != ':')
        return false;
    for (std::size_t w = 0; w < Words; ++w) {
        std::uint64_t word = 0;
        if (!ParseHex(Text.substr(w * 8, 8), word))
            return false;
        const auto value = static_cast<std::uint32_t>(word);
        std::memcpy(Address + w * 4, &value, 4);
    }
    std::uint64_t p = 0;
    if (!ParseHex(Text.substr(colon + 1), p))
        return false;
    Port = htons(static_cast<std::uint16_t>(p));
    return true;
}

// Splits a line into its blank-separated fields, up to Max of them.
std::size_t SplitFields(std::string_view Line, std::string_view* Fields, std::size_t Max)
{
    std::size_t n = 0, i = 0;
    while (n < Max) {
        while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
            ++i;
        if (i >= Line.size())
            break;
        std::size_t start = i;
        while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
            ++i;
        Fields[n++] = Line.substr(start, i - start);
    }
    return n;
}

bool IsAllDigits(const char* Text)
{
    if (!*Text)
        return false;
    for (; *Text; ++Text)
        if (*Text < '0' || *Text > '9')
            return false;
    return true;
}

} // namespace

std::uint32_t TcpStateFromKernel(std::uint32_t State)
{
    switch (State) {
    case 1:
        return TcpStateEstab;
    case 2:
        return TcpStateSynSent;
    case 3:
        return TcpStateSynRcvd;
    case 4:
        return TcpStateFinWait1;
    case 5:
        return TcpStateFinWait2;
    case 6:
        return TcpStateTimeWait;
    case 7:
        return TcpStateClosed;
    case 8:
        return TcpStateCloseWait;
    case 9:
        return TcpStateLastAck;
    case 10:
        return TcpStateListen;
    case 11:
        return TcpStateClosing;
    case 12:
        return TcpStateSynRcvd;
    default:
        return TcpStateDeleteTcb;
    }
}

bool ReadProcNetTcp(const std::string& Path, int Family, std::vector<TInetDiagEntry>& Entries)
{
    const std::size_t before = Entries.size();
    const std::size_t words = Family == AF_INET6 ? 4 : 1;
    std::string text;
    if (!ReadWholeFile(Path, text))
        return false;
    std::string_view all(text);
    auto eol = all.find('\n');
    if (eol == std::string_view::npos || all.substr(0, eol).find("local_address") == std::string_view::npos)
        return false;
    Entries.reserve(before + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    std::size_t pos = eol + 1;
    while (pos < all.size()) {
        eol = all.find('\n', pos);
        std::string_view line = all.substr(pos, eol == std::string_view::npos ? all.npos : eol - pos);
        pos = eol == std::string_view::npos ? all.size() : eol + 1;
        std::string_view f[10];
        if (SplitFields(line, f, 10) < 10)
            continue;
        TInetDiagEntry e;
        e.Family = static_cast<std::uint8_t>(Family);
        std::uint64_t state = 0;
        std::uint64_t uid = 0;
        if (!ParseEndpoint(f[1], words, e.Local, e.LocalPort) ||
            !ParseEndpoint(f[2], words, e.Remote, e.RemotePort) || !ParseHex(f[3], state) ||
            !ParseDec(f[7], uid) || !ParseDec(f[9], e.Inode)) {
            Entries.resize(before);
            return false; // not the table we know: no rows rather than wrong ones
        }
        e.State = static_cast<std::uint8_t>(state);
        e.Uid = static_cast<std::uint32_t>(uid);
        Entries.push_back(e);
    }
    return true;
}

bool ReadSocketOwners(const std::string& ProcRoot, std::unordered_map<std::uint64_t, std::uint32_t>& Owners)
{
    TFd procFd(::open(ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (procFd.Get() < 0)
        return false;
    DIR* proc = ::fdopendir(procFd.Get());
    if (!proc)
        return false;
    procFd.Release();
    std::size_t unresolved = Owners.size();
    char path[300];
    char link[64];
    while (dirent* pe = ::readdir(proc)) {
        if (unresolved == 0)
            break;
        if (!IsAllDigits(pe->d_name))
            continue;
        std::snprintf(path, sizeof path, "%s/fd", pe->d_name);
        int fdDirFd = ::openat(::dirfd(proc), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDirFd < 0)
            continue; // another user's process, or it has ended
        DIR* fds = ::fdopendir(fdDirFd);
        if (!fds) {
            ::close(fdDirFd);
            continue;
        }
        const auto pid = static_cast<std::uint32_t>(std::strtoul(pe->d_name, nullptr, 10));
        while (dirent* fe = ::readdir(fds)) {
            if (fe->d_name[0] == '.')
                continue;
            ssize_t n = ::readlinkat(::dirfd(fds), fe->d_name, link, sizeof link - 1);
            if (n < 9 || std::memcmp(link, "socket:[", 8) != 0)
                continue;
            link[n] = 0;
            std::uint64_t inode = 0;
            if (!ParseDec(std::string_view(link + 8, static_cast<std::size_t>(n) - 9), inode))
                continue;
            auto it = Owners.find(inode);
            if (it == Owners.end())
                continue;
            if (it->second == 0) {
                it->second = pid;
                --unresolved;
            } else if (pid < it->second) {
                it->second = pid; // a socket shared after fork: the lowest pid owns it
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return true;
}

std::string ReadProgramName(const std::string& ProcRoot, std::uint32_t Pid)
{
    const std::string base = ProcRoot + "/" + std::to_string(Pid);
    char target[4096];
    ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view path(target, static_cast<std::size_t>(n));
        constexpr std::string_view Deleted = " (deleted)";
        if (path.size() > Deleted.size() && path.substr(path.size() - Deleted.size()) == Deleted)
            path.remove_suffix(Deleted.size());
        auto slash = path.rfind('/');
        if (slash != std::string_view::npos)
            path.remove_prefix(slash + 1);
        if (!path.empty())
            return std::string(path);
    }
    std::string comm;
    if (!ReadWholeFile(base + "/comm", comm))
        return {};
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0'))
        comm.pop_back();
    return comm;
}

void ReadOtherProgramNames(const std::string& ProcRoot, std::uint32_t Pid, std::string& Comm,
                           std::string& ArgName)
{
    const std::string base = ProcRoot + "/" + std::to_string(Pid);
    Comm.clear();
    ArgName.clear();
    if (ReadWholeFile(base + "/comm", Comm))
        while (!Comm.empty() && (Comm.back() == '\n' || Comm.back() == '\0'))
            Comm.pop_back();
    std::string cmdline;
    if (ReadWholeFile(base + "/cmdline", cmdline)) {
        std::string_view first(cmdline.data(), std::min(cmdline.size(), cmdline.find('\0')));
        auto slash = first.rfind('/');
        if (slash != std::string_view::npos)
            first.remove_prefix(slash + 1);
        ArgName = std::string(first);
    }
}

bool ReadBindV6OnlyDefault(const std::string& ProcRoot)
{
    std::string text;
    return ReadWholeFile(ProcRoot + "/sys/net/ipv6/bindv6only", text) && !text.empty() && text[0] == '1';
}
