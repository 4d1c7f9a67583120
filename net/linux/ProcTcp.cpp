#include "net/linux/ProcTcp.h"

#include "net/TwoThreads.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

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

// The entries of a directory, read straight from the kernel in large batches: one
// getdents64 call for hundreds of names.
class TDirectoryReader
{
  public:
    explicit TDirectoryReader(int DirFd) : FDirFd(DirFd), FBuffer(std::make_unique<char[]>(BufferSize)) {}
    // The next name other than "." and ".."; false at the end or when the kernel refuses
    // (a process that ended while its files were listed).
    bool Next(std::string_view& Name)
    {
        for (;;) {
            if (FAt >= FSize) {
                const long n = ::syscall(SYS_getdents64, FDirFd, FBuffer.get(), BufferSize);
                if (n <= 0)
                    return false;
                FSize = static_cast<std::size_t>(n);
                FAt = 0;
            }
            // d_ino (8), d_off (8), d_reclen (2), d_type (1), then the NUL-ended name.
            unsigned short length = 0;
            std::memcpy(&length, FBuffer.get() + FAt + 16, sizeof length);
            const char* entry = FBuffer.get() + FAt + 19;
            FAt += length;
            if (length < 20 || FAt > FSize)
                return false;
            Name = std::string_view(entry);
            if (Name != "." && Name != "..")
                return true;
        }
    }

  private:
    static constexpr std::size_t BufferSize = 1 << 16;
    int FDirFd;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FAt = 0;
    std::size_t FSize = 0;
};

// The socket inode a descriptor link names ("socket:[12345]"), or 0 for anything else.
std::uint64_t SocketInode(int FdDir, const char* Name)
{
    constexpr std::string_view SocketLink = "socket:[";
    char link[64];
    const ssize_t n = ::readlinkat(FdDir, Name, link, sizeof link);
    if (n <= static_cast<ssize_t>(SocketLink.size()) + 1 || n >= static_cast<ssize_t>(sizeof link) ||
        std::string_view(link, SocketLink.size()) != SocketLink || link[n - 1] != ']')
        return 0; // not a socket, or closed meanwhile
    std::uint64_t inode = 0;
    if (!ParseDec(
            std::string_view(link + SocketLink.size(), static_cast<std::size_t>(n) - SocketLink.size() - 1),
            inode))
        return 0;
    return inode;
}

// The descriptors of a process beyond this many are listed first and then read by two
// threads: a server with thousands of connections is most of a walk's time.
constexpr std::size_t SharedWalkFrom = 1024;

// Records Pid as the owner of Inode when it is one of Owners' and no lower pid holds it;
// true when the socket had no owner yet.
bool TakeOwner(std::unordered_map<std::uint64_t, std::uint32_t>& Owners, std::uint64_t Inode,
               std::uint32_t Pid)
{
    if (Inode == 0)
        return false;
    auto it = Owners.find(Inode);
    if (it == Owners.end())
        return false;
    if (it->second == 0) {
        it->second = Pid;
        return true;
    }
    if (Pid < it->second)
        it->second = Pid; // a socket shared after fork: the lowest pid owns it
    return false;
}

// One process's descriptors (FdDir: its /proc/<pid>/fd): each socket among the inodes
// in Owners gets Pid unless a lower pid holds it already. Returns how many sockets found
// their first owner; the walk ends once Unresolved of them have.
std::size_t ReadProcessSockets(int FdDir, std::uint32_t Pid,
                               std::unordered_map<std::uint64_t, std::uint32_t>& Owners,
                               std::size_t Unresolved)
{
    TDirectoryReader reader(FdDir);
    std::string_view name;
    std::size_t found = 0;
    std::size_t seen = 0;
    std::vector<std::uint32_t> pending; // the descriptors past the first SharedWalkFrom
    while (found < Unresolved && reader.Next(name)) {
        // Only descriptor numbers; the name is NUL-ended in the reader's buffer.
        if (name.empty() || name[0] < '0' || name[0] > '9')
            continue;
        std::uint64_t fd = 0;
        if (++seen > SharedWalkFrom && ParseDec(name, fd) && fd <= UINT32_MAX)
            pending.push_back(static_cast<std::uint32_t>(fd));
        else if (TakeOwner(Owners, SocketInode(FdDir, name.data()), Pid))
            ++found;
    }
    if (pending.empty())
        return found;
    // Two threads read the links; the owners are recorded afterwards, on this thread.
    std::vector<std::uint64_t> inodes(pending.size(), 0);
    OnTwoThreads(pending.size(), [&](std::size_t From, std::size_t To) {
        char fdName[16];
        for (std::size_t i = From; i < To; ++i) {
            *std::to_chars(fdName, fdName + sizeof fdName - 1, pending[i]).ptr = '\0';
            inodes[i] = SocketInode(FdDir, fdName);
        }
    });
    for (const std::uint64_t inode : inodes)
        if (TakeOwner(Owners, inode, Pid))
            ++found;
    return found;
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
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    Entries.reserve(before + lines);
    // The kernel writes the file in pieces and resumes each piece where its hash chain walk
    // stopped; a socket that comes or goes meanwhile can shift the chain, so a socket may be
    // written twice. A socket's inode names it alone (only sockets without one, such as
    // TIME_WAIT rows, share 0), so a second row with a seen inode is dropped.
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(lines);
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
        if (e.Inode != 0 && !seen.insert(e.Inode).second)
            continue;
        e.State = static_cast<std::uint8_t>(state);
        e.Uid = static_cast<std::uint32_t>(uid);
        Entries.push_back(e);
    }
    return true;
}

bool ReadSocketOwners(const std::string& ProcRoot, std::unordered_map<std::uint64_t, std::uint32_t>& Owners)
{
    TFd proc(::open(ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.Get() < 0)
        return false;
    std::size_t unresolved = 0;
    for (const auto& owner : Owners)
        unresolved += owner.second == 0 ? 1 : 0;
    // The file system lists processes by rising pid, so the first holder of a socket found
    // is its lowest pid and the walk can end as soon as every socket has one.
    TDirectoryReader processes(proc.Get());
    std::string_view name;
    while (unresolved != 0 && processes.Next(name)) {
        std::uint64_t pid = 0;
        if (!ParseDec(name, pid) || pid > UINT32_MAX)
            continue;
        const std::string path = std::string(name) + "/fd";
        TFd fdDir(::openat(proc.Get(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fdDir.Get() < 0)
            continue; // another user's process, or it has ended
        unresolved -= ReadProcessSockets(fdDir.Get(), static_cast<std::uint32_t>(pid), Owners, unresolved);
    }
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

std::size_t ExpectedTcpEntries(const std::string& ProcRoot)
{
    TFd fd(::open((ProcRoot + "/net/sockstat").c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return 0;
    char text[1024];
    const ssize_t n = ::read(fd.Get(), text, sizeof text);
    if (n <= 0)
        return 0;
    // "TCP: inuse 3 orphan 0 tw 1 alloc 5 mem 1": every TCP socket of both families, and
    // the endpoints in TIME_WAIT, which hold no socket.
    const std::string_view all(text, static_cast<std::size_t>(n));
    const auto line = all.find("TCP: ");
    if (line == std::string_view::npos)
        return 0;
    const std::string_view tcp = all.substr(line, all.find('\n', line) - line);
    auto count = [&](std::string_view Name) -> std::uint64_t {
        const auto at = tcp.find(Name);
        if (at == std::string_view::npos)
            return 0;
        const auto from = at + Name.size();
        std::uint64_t value = 0;
        return ParseDec(tcp.substr(from, tcp.find(' ', from) - from), value) ? value : 0;
    };
    constexpr std::uint64_t Room = 64; // sockets made while the table is read
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(count(" alloc ") + count(" tw ") + Room, 1u << 22));
}
