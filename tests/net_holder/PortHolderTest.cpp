// The port holder answer of the core: real endpoints held by a child program, the text a
// command line is shown as, the port rule and the probe's verdicts.
#include "net/PortHolder.h"
#include "net/CheckPort.h"
#include "net/ProcessDetails.h"
#include "net/TcpTable.h"
#include "support/EndpointHolderChild.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The lines a flow wrote, highlighted ones marked with "!".
class TLines : public TLogSink
{
  public:
    std::vector<std::string> Lines;
    void AppendLogLine(const std::string& Text) override { Lines.push_back(Text); }
    void AppendHighlightedLogLine(const std::string& Text) override { Lines.push_back("!" + Text); }
    void SetLogTabStops(const std::vector<double>&) override {}
    void ClearLog() override { Lines.clear(); }
    std::string All() const
    {
        std::string text;
        for (const auto& l : Lines)
            text += l + "\n";
        return text;
    }
};

// A TCP port nobody holds right now: the kernel's pick, given back at once.
std::uint16_t FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

const std::vector<std::string> HolderArgv{"quillo-endpoint-holder", "--tag", "two words", "tab\there"};
const std::string HolderCommandLine = "quillo-endpoint-holder --tag two words tab\\there";

} // namespace

TEST(PortHolder, CommandLineIsOneSafeLine)
{
    struct TCase {
        std::string Raw, Shown;
    };
    const TCase cases[] = {
        {std::string("/usr/sbin/sshd\0-D\0", 18), "/usr/sbin/sshd -D"},
        {std::string("a b\0c\0", 6), "a b c"}, // a blank inside an argument looks like a separator
        {std::string("x\ty\nz\r\0", 7), "x\\ty\\nz\\r"},
        {std::string("\x1b[31mred\0", 9), "\\x1b[31mred"}, // a terminal escape
        {std::string("C:\\dir\0", 7), "C:\\\\dir"},        // the escape character itself
        {std::string("\xc2\x9b"
                     "31m\0",
                     6),
         "\\u009b31m"},                                   // a C1 control
        {std::string("caf\xc3\xa9\0", 6), "caf\xc3\xa9"}, // UTF-8 stays as it is
        {std::string("bad\xff\0", 5), "bad\xef\xbf\xbd"}, // broken UTF-8
        {std::string("no-nul-at-end"), "no-nul-at-end"},
        {std::string(), std::string()},
        {std::string("a\0\0b\0", 5), "a  b"}, // an empty argument keeps its place
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineText(c.Raw), c.Shown) << c.Raw;
}

TEST(PortHolder, PortTextFollowsTheIntegerEditsRule)
{
    struct TCase {
        const char* Text;
        int Port; // 0: refused
    };
    const TCase cases[] = {
        {"80", 80},    {"+443", 443},
        {"00022", 22}, {"65535", 65535},
        {"1", 1},      {"0", 0},
        {"65536", 0},  {"-1", 0},
        {"", 0},       {" 80", 0},
        {"80 ", 0},    {"0x50", 0},
        {"8o", 0},     {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        const auto port = ParseHolderPort(c.Text);
        if (c.Port == 0) {
            ASSERT_FALSE(port.Ok()) << c.Text;
            EXPECT_FALSE(port.Failure().Text.empty());
        } else {
            ASSERT_TRUE(port.Ok()) << c.Text << ": " << port.Failure().Text;
            EXPECT_EQ(port.Value(), c.Port);
        }
    }
}

TEST(PortHolder, NamesTheChildOnEachOfItsEndpoints)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH, HolderArgv);
    struct TCase {
        TEndpointProtocol Protocol;
        std::uint16_t Port;
        const char* Address;
        const char* State;
    };
    const TCase cases[] = {
        {TEndpointProtocol::Tcp, child.Ports[0], "127.0.0.1", "LISTEN"},
        {TEndpointProtocol::Tcp, child.Ports[1], "::1", "LISTEN"},
        {TEndpointProtocol::Udp, child.Ports[2], "127.0.0.1", "listening"},
        {TEndpointProtocol::Udp, child.Ports[3], "::1", "listening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address + std::string(" ") + c.State);
        ASSERT_NE(c.Port, 0);
        const TPortHolders answer = FindPortHolders(c.Port, c.Protocol);
        ASSERT_TRUE(answer.TableRead);
        // The child's endpoint comes first (a listener); an old connection of another
        // process that had the same port number may linger after it.
        ASSERT_FALSE(answer.Holders.empty());
        const TPortHolder& h = answer.Holders[0];
        for (std::size_t i = 1; i < answer.Holders.size(); ++i)
            EXPECT_NE(answer.Holders[i].Endpoint.Pid, std::uint32_t(child.Pid()));
        EXPECT_EQ(h.Endpoint.Pid, std::uint32_t(child.Pid()));
        EXPECT_EQ(h.Endpoint.Uid, ::getuid());
        EXPECT_EQ(EndpointAddressText(h.Endpoint, false), c.Address);
        EXPECT_EQ(h.CommandLine, HolderCommandLine);
        EXPECT_FALSE(answer.Probe) << "a held port is not probed";

        TLines log;
        WritePortHolders(log, answer);
        const std::string text = log.All();
        EXPECT_NE(text.find("pid " + std::to_string(child.Pid())), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(" on ") + c.Address + ", " + c.State), std::string::npos) << text;
        EXPECT_NE(text.find("command line: " + HolderCommandLine + "\n"), std::string::npos) << text;
    }
    // The other protocol on the same port is another endpoint: nobody holds it.
    const TPortHolders udpOnTcpPort = FindPortHolders(child.Ports[0], TEndpointProtocol::Udp);
    for (const auto& h : udpOnTcpPort.Holders)
        EXPECT_NE(h.Endpoint.Pid, std::uint32_t(child.Pid()));
}

// The command line line names the line, says there is none, or says why it cannot be read.
TEST(PortHolder, AMissingCommandLineSaysWhy)
{
    const TResult<std::string> own = ReadProcessCommandLine(std::uint32_t(::getpid()));
    ASSERT_TRUE(own.Ok()) << own.Failure().Text;
    EXPECT_NE(own.Value().find("test_net_holder"), std::string::npos);
    EXPECT_EQ(own.Value().back(), '\0');
    EXPECT_FALSE(ReadProcessCommandLine(0).Ok());

    // A child that has ended and been reaped: its pid names no process now.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const TResult<std::string> gone = ReadProcessCommandLine(std::uint32_t(ended));
    ASSERT_FALSE(gone.Ok()) << "pid " << ended << " was taken again at once";
    EXPECT_EQ(gone.Failure().Text, "the process has ended");

    struct TCase {
        TPortHolder Holder;
        std::string Line;
    };
    TEndpoint e;
    e.LocalPort = 22;
    e.State = TcpStateListen;
    e.Pid = 812;
    e.Inode = 1;
    e.Program = "sshd";
    e.User = "root";
    const TCase cases[] = {
        {{e, "/usr/sbin/sshd -D", ""}, "    command line: /usr/sbin/sshd -D"},
        {{e, "", ""}, "    command line: (none)"},
        {{e, "", gone.Failure().Text}, "    command line: (cannot be read: the process has ended)"},
        {{e, "", "Permission denied"}, "    command line: (cannot be read: Permission denied)"},
    };
    for (const auto& c : cases) {
        TPortHolders answer;
        answer.Port = 22;
        answer.TableRead = true;
        answer.Holders = {c.Holder};
        TLines log;
        WritePortHolders(log, answer);
        ASSERT_EQ(log.Lines.size(), 3u) << log.All();
        EXPECT_EQ(log.Lines[1].rfind("sshd (pid 812, user root) on ", 0), 0u) << log.All();
        EXPECT_EQ(log.Lines[2], c.Line);
    }
}

TEST(PortHolder, AFreePortSaysNothingHoldsItAndAListenerCouldBeSetUp)
{
    const std::uint16_t port = FreeTcpPort();
    const TPortHolders answer = FindPortHolders(port, TEndpointProtocol::Tcp);
    ASSERT_TRUE(answer.Holders.empty()) << "another test took port " << port;
    ASSERT_TRUE(answer.Probe);
    EXPECT_EQ(answer.Probe->Verdict, TListenVerdict::Possible);
    TLines log;
    WritePortHolders(log, answer);
    ASSERT_GE(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines[0], "Nothing holds TCP port " + std::to_string(port) + ".");
    EXPECT_EQ(log.Lines[1], "A listener could be set up on it now.");
}

TEST(PortHolder, APortInUseNamesItsHolder)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH, HolderArgv);
    const std::string pid = "pid " + std::to_string(child.Pid());
    struct TCase {
        std::uint16_t Port;
        const char* Address;
        TEndpointProtocol Protocol;
    };
    const TCase cases[] = {
        {child.Ports[0], "127.0.0.1", TEndpointProtocol::Tcp},
        {child.Ports[1], "::1", TEndpointProtocol::Tcp},
        {child.Ports[2], "127.0.0.1", TEndpointProtocol::Udp},
        {child.Ports[3], "::1", TEndpointProtocol::Udp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        const TListenProbe probe = ProbeListen(c.Port, c.Address, c.Protocol);
        EXPECT_EQ(probe.Verdict, TListenVerdict::InUse);
        EXPECT_EQ(probe.Error, EADDRINUSE);
        const std::string text = ListenProbeText(c.Port, probe);
        EXPECT_EQ(text.rfind("No listener can be set up on it now: in use by ", 0), 0u) << text;
        EXPECT_NE(text.find(pid), std::string::npos) << text;
    }
}

// One process that holds a port through two sockets, one IPv4 and one IPv6, is one owner:
// the reason names it once.
TEST(PortHolder, AnOwnerOfBothFamiliesIsNamedOnce)
{
    // This process holds one TCP port on 127.0.0.1 and on ::1; a port the kernel gave for
    // IPv4 may be taken for IPv6, so a few are tried.
    int v4 = -1;
    int v6 = -1;
    std::uint16_t port = 0;
    for (int attempt = 0; attempt < 20 && v6 < 0; ++attempt) {
        if (v4 >= 0)
            ::close(v4);
        v4 = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ASSERT_EQ(::bind(v4, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(v4, 4), 0);
        ::getsockname(v4, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        v6 = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 b{};
        b.sin6_family = AF_INET6;
        b.sin6_addr = in6addr_loopback;
        b.sin6_port = htons(port);
        if (::bind(v6, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0 || ::listen(v6, 4) != 0) {
            ::close(v6);
            v6 = -1;
        }
    }
    if (v6 < 0) {
        ::close(v4);
        GTEST_SKIP() << "no port could be held on both 127.0.0.1 and ::1 (no IPv6 loopback?)";
    }
    const TListenProbe probe = ProbeListen(port, "127.0.0.1", TEndpointProtocol::Tcp);
    char exe[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = std::string(exe, length > 0 ? static_cast<std::size_t>(length) : 0);
    const passwd* user = ::getpwuid(::geteuid());
    ::close(v4);
    ::close(v6);
    ASSERT_EQ(probe.Verdict, TListenVerdict::InUse);
    EXPECT_EQ(probe.InUseBy.size(), 2u) << "both sockets hold the port";
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(ListenProbeText(port, probe),
              "No listener can be set up on it now: in use by " + program.substr(program.rfind('/') + 1) +
                  " (pid " + std::to_string(::getpid()) + ", user " + user->pw_name + ").");
}

TEST(PortHolder, RefusalsGetTheirOwnReason)
{
    // The verdict on an error, apart from the probe that met it (a high port: no privilege
    // is needed there, so a refusal is some other policy's).
    struct TCase {
        std::uint16_t Port;
        int Error;
        TListenVerdict Verdict;
        const char* Phrase;
    };
    const TCase cases[] = {
        {40000, EACCES, TListenVerdict::NotPermitted, "not permitted (Permission denied)"},
        {40000, EPERM, TListenVerdict::NotPermitted, "not permitted (Operation not permitted)"},
        {40000, EADDRNOTAVAIL, TListenVerdict::Failed, "Cannot assign requested address"},
        {40000, 0, TListenVerdict::Possible, ""},
    };
    for (const auto& c : cases) {
        const TListenProbe probe = JudgeListenError(c.Port, TEndpointProtocol::Tcp, c.Error);
        EXPECT_EQ(probe.Verdict, c.Verdict) << c.Error;
        EXPECT_EQ(ListenReasonText(c.Port, probe), c.Phrase);
    }
}

// Many endpoints of one process on the port (a server's accepted connections) are one line
// with their count and one command line; each process, and the endpoints of no process,
// keep lines of their own.
TEST(PortHolder, EndpointsOfOneProcessAreOneLineWithTheirCount)
{
    auto endpoint = [](std::uint32_t Pid, std::uint64_t Inode, std::uint32_t State, std::uint16_t Remote) {
        TEndpoint e;
        e.LocalPort = 8080;
        e.RemotePort = Remote;
        e.State = State;
        e.Pid = Pid;
        e.Inode = Inode;
        e.Program = Pid == 812 ? "python3.11" : Pid ? "nginx" : "";
        e.User = Pid ? "www" : "";
        return TPortHolder{e, Pid ? "/usr/bin/server --port 8080" : "", ""};
    };
    TPortHolders answer;
    answer.Port = 8080;
    answer.TableRead = true;
    answer.Holders = {endpoint(812, 1, TcpStateListen, 0)};
    for (std::uint16_t i = 0; i < 1500; ++i)
        answer.Holders.push_back(endpoint(812, 10 + i, TcpStateEstab, std::uint16_t(40000 + i)));
    answer.Holders.push_back(endpoint(900, 5, TcpStateEstab, 50000));
    answer.Holders.push_back(endpoint(0, 0, TcpStateTimeWait, 50001));
    answer.Holders.push_back(endpoint(0, 0, TcpStateTimeWait, 50002));
    TLines log;
    WritePortHolders(log, answer);
    const std::string listen = EndpointStateText(answer.Holders[0].Endpoint);
    const std::string established = EndpointStateText(answer.Holders[1].Endpoint);
    const std::string waiting = EndpointStateText(answer.Holders.back().Endpoint);
    const std::vector<std::string> expected = {
        "TCP port 8080 is held by:",
        "python3.11 (pid 812, user www): 1501 endpoints (1 " + listen + ", 1500 " + established + ")",
        "    command line: /usr/bin/server --port 8080",
        "nginx (pid 900, user www) on " + EndpointAddressText(answer.Holders[1501].Endpoint, false) + ", " +
            established,
        "    command line: /usr/bin/server --port 8080",
        "no process (a closed connection the kernel still keeps): 2 endpoints (2 " + waiting + ")",
    };
    EXPECT_EQ(log.Lines, expected) << log.All();
}
