#include "net/CheckPort.h"
#include "net/ConsoleCommand.h"
#include "net/EndpointTable.h"
#include "net/HostIdentity.h"
#include "net/IcmpSocket.h"
#include "net/NetworkReport.h"
#include "net/PingComponent.h"
#include "net/PortHolder.h"
#include "net/ProcessDetails.h"
#include "net/PublicAddress.h"
#include "net/Sockets.h"
#include "net/TcpTable.h"
#include "net/windows/WideText.h"
#include "report/ReportFile.h"
#include "version/VersionRecord.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>

// net/windows/ and the Windows parts of report/ and version/, on the system they run on
// (Windows, or wine on the build machine). Where wine does not provide a service, the
// test says so and skips only that case.

namespace
{

std::string ReadFile(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of this test's own, removed again.
class TTempFolder
{
  public:
    TTempFolder()
        : FPath(std::filesystem::temp_directory_path() /
                ("quillo-win-" + std::to_string(::GetCurrentProcessId())))
    {
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() { std::filesystem::remove_all(FPath); }
    const std::filesystem::path& Path() const { return FPath; }

  private:
    std::filesystem::path FPath;
};

// Wine marks itself with an export of its ntdll.
bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TConsoleRun RunChild(const std::vector<std::string>& Argv, std::vector<std::string>& Lines)
{
    return RunConsoleCommand(
        Argv, [&](const std::vector<std::string>& L) { Lines.insert(Lines.end(), L.begin(), L.end()); });
}

} // namespace

TEST(WindowsText, CodePagesDecodeToUtf8WithoutLoss)
{
    struct TCase {
        unsigned CodePage;
        std::string Bytes;
        std::string Utf8;
    };
    const TCase cases[] = {
        {437, "caf\x82", "caf\xC3\xA9"},         // the US console page: é
        {850, "\x9D", "\xC3\x98"},               // the western European console page: Ø
        {1252, "\x80 5", "\xE2\x82\xAC 5"},      // euro sign
        {932, "\x82\xA0", "\xE3\x81\x82"},       // a two-byte character
        {65001, "\xE2\x82\xAC", "\xE2\x82\xAC"}, // UTF-8 stays as it is
        {65001,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"}, // a byte no form reads becomes U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8FromCodePage(c.Bytes, c.CodePage), c.Utf8) << "code page " << c.CodePage;
    EXPECT_EQ(WideFromUtf8("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
    EXPECT_EQ(Utf8FromWide(L"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
}

TEST(WindowsConsoleChild, OnePipeCarriesOutputAndErrorsAndTheExitCodeComesBack)
{
    std::vector<std::string> lines;
    // cmd itself is the child: no shell of ours in between.
    const TConsoleRun run = RunChild({"cmd.exe", "/c", "echo first& echo second 1>&2& exit 3"}, lines);
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.ExitCode, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second ");
}

TEST(WindowsConsoleChild, ArgumentsReachTheChildAsGivenAndInputIsEmpty)
{
    // findstr reads standard input: from NUL it finds nothing and ends at once (exit 1),
    // where an inherited console would wait for typing.
    std::vector<std::string> lines;
    const TConsoleRun empty = RunChild({"findstr.exe", "x"}, lines);
    ASSERT_TRUE(empty.Started);
    EXPECT_TRUE(lines.empty());

    // Blanks, quotes and trailing backslashes survive the command line.
    lines.clear();
    const TConsoleRun echo = RunChild({"cmd.exe", "/c", "echo", "a b", "say \"hi\"", "end\\"}, lines);
    ASSERT_TRUE(echo.Started);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "\"a b\" \"say \\\"hi\\\"\" end\\");
}

TEST(WindowsConsoleChild, AMissingProgramIsNotStarted)
{
    std::vector<std::string> lines;
    const TConsoleRun run = RunChild({"quillo-no-such-program.exe"}, lines);
    EXPECT_FALSE(run.Started);
    EXPECT_EQ(run.StartError, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(lines.empty());
}

TEST(WindowsNetworkReport, IpconfigAllIsCaptured)
{
    std::vector<std::string> lines;
    ASSERT_TRUE(RunNetworkReport(
        [&](const std::vector<std::string>& L) { lines.insert(lines.end(), L.begin(), L.end()); }));
    const bool any = std::any_of(lines.begin(), lines.end(), [](const std::string& L) { return !L.empty(); });
    EXPECT_TRUE(any) << "ipconfig /all printed nothing";
}

TEST(WindowsLookups, LoopbackNamesAndAddressTexts)
{
    const TLookupAnswer local = LookupFirstAddress("localhost", TAddressFamily::Ipv4);
    ASSERT_EQ(local.Error, TLookupError::None);
    EXPECT_EQ(local.Text, "127.0.0.1");
    EXPECT_EQ(local.Ipv4, 0x0100007Fu);
    EXPECT_EQ(LookupFirstAddress(std::string("localhost\0evil", 14), TAddressFamily::Ipv4).Error,
              TLookupError::NoName);
    EXPECT_NE(LookupFirstAddress("quillo-no-such-host.invalid", TAddressFamily::Ipv4).Error,
              TLookupError::None);

    struct TCase {
        const char* Text;
        const char* Canonical; // nullptr: not an IPv6 address
    };
    const TCase cases[] = {
        {"::1", "::1"},
        {"2001:DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"fe80::0001", "fe80::1"},
        {"1.2.3.4", nullptr},
        {"::1 ", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::uint8_t bytes[16];
        const bool parsed = ParseIpv6Text(c.Text, bytes);
        EXPECT_EQ(parsed, c.Canonical != nullptr) << c.Text;
        if (parsed && c.Canonical) {
            EXPECT_EQ(Ipv6AddressText(bytes), c.Canonical) << c.Text;
        }
    }
}

TEST(WindowsHost, TheComputerNameIsTheSystemsHostName)
{
    const auto name = ComputerName();
    ASSERT_TRUE(name.Ok()) << name.Failure().Text;
    EXPECT_FALSE(name.Value().empty());
    EXPECT_EQ(name.Value().find('\0'), std::string::npos);
}

TEST(WindowsPortProbe, AHeldPortIsNotOpenAndAFreedOneIs)
{
    TBlockingTcpSocket holder;
    holder.Bind("127.0.0.1", "0");
    holder.Listen();
    ASSERT_TRUE(holder.Listening()) << "error " << holder.LastError();
    const std::uint16_t port = holder.LocalPort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(PortIsOpen(port, "127.0.0.1"));

    TBlockingTcpSocket other;
    other.Bind("127.0.0.1", std::to_string(port));
    EXPECT_EQ(other.LastError(), WSAEADDRINUSE);
    other.Listen();
    EXPECT_FALSE(other.Listening()) << "listen after a failed bind";

    holder.CloseSocket();
    EXPECT_TRUE(PortIsOpen(port, "127.0.0.1"));
    TBlockingTcpSocket empty;
    empty.Bind("", "80");
    EXPECT_EQ(empty.LastError(), WSAHOST_NOT_FOUND);
}

TEST(WindowsTcpTable, OwnListenerIsListedWithThisProcessAndItsName)
{
    TBlockingTcpSocket listener;
    listener.Bind("127.0.0.1", "0");
    listener.Listen();
    ASSERT_TRUE(listener.Listening());
    const std::uint16_t port = listener.LocalPort();

    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table));
    const auto row = std::find_if(table.Rows.begin(), table.Rows.end(), [&](const MIB_TCPROW_OWNER_PID& R) {
        return TcpRowPort(R.dwLocalPort) == port && TcpRowAddressText(R.dwLocalAddr) == "127.0.0.1";
    });
    ASSERT_NE(row, table.Rows.end()) << "port " << port << " is not in the table";
    EXPECT_EQ(row->dwState, TcpStateListen);
    if (row->dwOwningPid == 0)
        GTEST_SKIP()
            << "this system's TCP table names no owner process for the listener (wine's table gives pid 0)";
    EXPECT_EQ(row->dwOwningPid, ::GetCurrentProcessId());
    std::string name;
    ProcessNameFromPid(table.Snapshot, row->dwOwningPid, name);
    EXPECT_TRUE(SameProgramName(name, "test_net_windows.exe")) << name;
    EXPECT_NE(
        FindProgramPorts(table, "TEST_NET_WINDOWS.EXE").find("Loc " + std::to_string(port) + " - Rem 0"),
        std::string::npos);
}

// The endpoint table has this process's own TCP listener and UDP socket, each with its
// protocol, address, port and state, and (where the system names owners) this process and
// its program.
TEST(WindowsEndpointTable, OwnTcpListenerAndUdpSocketAreListed)
{
    TBlockingTcpSocket listener;
    listener.Bind("127.0.0.1", "0");
    listener.Listen();
    ASSERT_TRUE(listener.Listening());
    const std::uint16_t tcpPort = listener.LocalPort();
    const SOCKET udp = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(udp, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(udp, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(::getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t udpPort = ntohs(address.sin_port);

    TEndpointTable table;
    ASSERT_TRUE(ReadEndpointTable(table));
    EXPECT_TRUE(table.Owners.Complete());
    auto find = [&](TEndpointProtocol Protocol, std::uint16_t Port) {
        return std::find_if(table.Endpoints.begin(), table.Endpoints.end(), [&](const TEndpoint& E) {
            return E.Protocol == Protocol && E.LocalPort == Port &&
                   EndpointAddressText(E, false) == "127.0.0.1";
        });
    };
    const auto tcp = find(TEndpointProtocol::Tcp, tcpPort);
    const auto udpRow = find(TEndpointProtocol::Udp, udpPort);
    ASSERT_NE(tcp, table.Endpoints.end()) << "TCP port " << tcpPort;
    EXPECT_EQ(EndpointStateText(*tcp), "LISTEN");
    EXPECT_TRUE(IsListeningEndpoint(*tcp));
    EXPECT_NE(tcp->Inode, 0u) << "a socket holds the listener";
    const bool udpListed = udpRow != table.Endpoints.end();
    if (udpListed) {
        EXPECT_TRUE(IsListeningEndpoint(*udpRow));
        EXPECT_EQ(udpRow->Family, TEndpointFamily::Ipv4);
    }
    ::closesocket(udp);
    if (tcp->Pid == 0)
        GTEST_SKIP() << "this system's tables name no owner process (wine's give pid 0)";
    EXPECT_EQ(tcp->Pid, ::GetCurrentProcessId());
    EXPECT_TRUE(SameProgramName(tcp->Program, "test_net_windows.exe")) << tcp->Program;
    EXPECT_FALSE(tcp->User.empty());
    ASSERT_TRUE(udpListed) << "UDP port " << udpPort;
    EXPECT_EQ(udpRow->Pid, ::GetCurrentProcessId());
}

// Windows keeps no low-port rule: a refused bind is "not permitted" with the system's
// reason whatever the port, and a port in use names what the table shows.
TEST(WindowsPortHolder, VerdictsFollowTheSystemsCodes)
{
    EXPECT_FALSE(UnprivilegedPortStart().has_value());
    EXPECT_TRUE(MayBindPrivilegedPorts());
    struct TCase {
        int Error;
        TListenVerdict Verdict;
        std::string Reason; // how the reason starts
    };
    const TCase cases[] = {
        {0, TListenVerdict::Possible, ""},
        {WSAEADDRINUSE, TListenVerdict::InUse, "in use by "},
        {WSAEACCES, TListenVerdict::NotPermitted, "not permitted (" + SocketErrorText(WSAEACCES) + ")"},
        {WSAEADDRNOTAVAIL, TListenVerdict::Failed, SocketErrorText(WSAEADDRNOTAVAIL)},
    };
    // (wine has no message for some Winsock codes: those read "Error <code>")
    EXPECT_EQ(SocketErrorText(WSAEACCES).find("Error "), std::string::npos) << SocketErrorText(WSAEACCES);
    for (const auto& c : cases) {
        for (const std::uint16_t port : {80, 8080}) {
            const TListenProbe probe = JudgeListenError(port, TEndpointProtocol::Tcp, c.Error);
            EXPECT_EQ(probe.Verdict, c.Verdict) << c.Error << " on port " << port;
            EXPECT_EQ(ListenReasonText(port, probe).rfind(c.Reason, 0), 0u)
                << c.Error << " on port " << port << ": " << ListenReasonText(port, probe);
        }
    }

    TBlockingTcpSocket holder;
    holder.Bind("127.0.0.1", "0");
    holder.Listen();
    ASSERT_TRUE(holder.Listening());
    const std::uint16_t port = holder.LocalPort();
    const TListenProbe held = ProbeListen(port, "127.0.0.1", TEndpointProtocol::Tcp);
    EXPECT_EQ(held.Verdict, TListenVerdict::InUse);
    const TPortHolders holders = FindPortHolders(port, TEndpointProtocol::Tcp);
    ASSERT_TRUE(holders.TableRead);
    ASSERT_FALSE(holders.Holders.empty());
    if (holders.Holders[0].Endpoint.Pid == 0)
        GTEST_SKIP() << "this system's tables name no owner process (wine's give pid 0)";
    EXPECT_EQ(holders.Holders[0].Endpoint.Pid, ::GetCurrentProcessId());
    EXPECT_NE(holders.Holders[0].CommandLine.find("test_net_windows"), std::string::npos)
        << holders.Holders[0].CommandLine;
}

// A child's command line as it was started, one argument ending in a NUL; none for pid 0.
TEST(WindowsProcessDetails, ACommandLineIsReadFromTheProcess)
{
    EXPECT_FALSE(ReadProcessCommandLine(0).Ok());
    const TResult<std::string> own = ReadProcessCommandLine(::GetCurrentProcessId());
    ASSERT_TRUE(own.Ok()) << own.Failure().Text;
    EXPECT_NE(own.Value().find("test_net_windows"), std::string::npos) << own.Value();

    // cmd waits on its input, a pipe of ours, until the pipe closes.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 0));
    ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = read;
    start.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = L"cmd.exe /q /k rem quillo \"two words\"";
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &start, &child));
    ::CloseHandle(read);
    const TResult<std::string> text = ReadProcessCommandLine(child.dwProcessId);
    ::CloseHandle(write); // cmd reads the end of its input and leaves
    if (::WaitForSingleObject(child.hProcess, 10000) != WAIT_OBJECT_0)
        ::TerminateProcess(child.hProcess, 1);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    if (!text.Ok() && UnderWine())
        GTEST_SKIP() << "wine gives no other process's command line: " << text.Failure().Text;
    ASSERT_TRUE(text.Ok()) << text.Failure().Text;
    EXPECT_EQ(text.Value(), std::string("cmd.exe /q /k rem quillo \"two words\"") + '\0');
}

// A process that has ended: its id names no process once the last handle is closed
// (Windows refuses to open it; wine opens it and the query finds it ended).
TEST(WindowsProcessDetails, AnEndedProcessSaysSo)
{
    STARTUPINFOW start{};
    start.cb = sizeof start;
    std::wstring line = L"cmd.exe /c rem";
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &start, &child));
    const bool ended = ::WaitForSingleObject(child.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended)
        ::TerminateProcess(child.hProcess, 1);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ASSERT_TRUE(ended);
    const TResult<std::string> gone = ReadProcessCommandLine(child.dwProcessId);
    ASSERT_FALSE(gone.Ok()) << "pid " << child.dwProcessId << " was taken again at once";
    EXPECT_EQ(gone.Failure().Text, "the process has ended");
}

TEST(WindowsIcmp, LoopbackAnswersTheSystemsEchoService)
{
    const TIcmpAccess access = IcmpAccess();
    if (access.Path != TIcmpPath::System)
        GTEST_SKIP() << "the system's ICMP echo service is not available here: " << access.Detail;
    TICMP icmp;
    icmp.SetAddress("127.0.0.1");
    icmp.SetSize(32);
    icmp.SetTimeout(2000);
    const int replies = icmp.Ping();
    if (replies == 0 && static_cast<std::uint32_t>(icmp.ErrorCode()) == IpStatus::GeneralFailure)
        GTEST_SKIP()
            << "ICMP echo cannot be sent here (wine sends it only where the host permits ICMP sockets): "
            << icmp.LastErrStr();
    ASSERT_EQ(replies, 1) << icmp.ErrorCode() << " " << icmp.LastErrStr();
    EXPECT_EQ(icmp.ReplyIP(), "127.0.0.1");
    EXPECT_EQ(icmp.ReplySize(), 32u);
    EXPECT_EQ(icmp.ReplyStatus(), IpStatus::Success);
    // A second ping on the same handle gets its own answer, not the first one's.
    EXPECT_EQ(icmp.Ping(), 1);
}

TEST(WindowsReportFile, ReplacesWholeAndRefusesAFolder)
{
    TTempFolder folder;
    const auto target = folder.Path() / "report.html";
    std::string error;
    ASSERT_TRUE(SaveReportFile(target.string(), "first", &error)) << error;
    EXPECT_EQ(ReadFile(target), "first");
    ASSERT_TRUE(SaveReportFile(target.string(), "second, longer", &error)) << error;
    EXPECT_EQ(ReadFile(target), "second, longer");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);

    EXPECT_FALSE(SaveReportFile(folder.Path().string(), "x", &error));
    EXPECT_EQ(error.rfind("Cannot create file \"" + folder.Path().string() + "\". ", 0), 0u) << error;
    EXPECT_FALSE(SaveReportFile((folder.Path() / "missing" / "r.rtf").string(), "x", &error));
    EXPECT_EQ(error.rfind("Cannot create file", 0), 0u) << error;
    // A device is written directly, never replaced.
    EXPECT_TRUE(SaveReportFile("NUL", "into nothing", &error)) << error;
}

TEST(WindowsVersionResource, ThisExecutableCarriesTheBuildsVersion)
{
    const std::string self = TVersionInfo::RunningExecutable();
    ASSERT_FALSE(self.empty());
    const TVersionInfo info(self);
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.FileVersion(), QUILLO_VERSION);
    EXPECT_EQ(info.ProductName(), "Quillo");
    EXPECT_EQ(info.FileDescription(), "Quillo Windows platform tests");
    EXPECT_EQ(info.Translation(), "040904E4");
    EXPECT_EQ(info.InternalName(), "test_net_windows");
    EXPECT_NE(info.FileVersionNumber(), 0u);
    std::string value;
    EXPECT_FALSE(info.QueryValue("\\StringFileInfo\\040904E4\\NoSuchName", value));

    TTempFolder folder;
    const auto text = folder.Path() / "plain.txt";
    std::ofstream(text) << "no resource here";
    const TVersionInfo none(text.string());
    EXPECT_FALSE(none.Valid());
    EXPECT_EQ(none.FileVersion(), "");
}

// The local HTTPS server of tests/support (https_echo_server.py), started by the CI beside
// wine: QUILLO_TEST_HTTPS_SERVER names the file of its "ca", "dir" and "port" lines. The
// real service is never asked.
class TWindowsFetch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* info = std::getenv("QUILLO_TEST_HTTPS_SERVER");
        if (!info || !*info)
            GTEST_SKIP() << "no local HTTPS server: QUILLO_TEST_HTTPS_SERVER is not set (.ci/run starts one)";
        std::istringstream lines(ReadFile(HostPath(info)));
        std::string kind, a, b;
        while (lines >> kind) {
            if (kind == "port" && lines >> a >> b)
                Ports[a] = b;
            else if ((kind == "ca" || kind == "dir") && lines >> a)
                (kind == "ca" ? Ca : Dir) = HostPath(a);
        }
        ASSERT_FALSE(Ca.empty());
        ASSERT_EQ(::_putenv_s("QUILLO_CA_FILE", Ca.c_str()), 0);
    }
    void TearDown() override { ::_putenv_s("QUILLO_CA_FILE", ""); }
    // A path of the build machine as wine shows it (its root is drive Z:).
    static std::string HostPath(const std::string& Path)
    {
        return Path.rfind('/', 0) == 0 ? "Z:" + Path : Path;
    }
    std::string Url(const std::string& Mode, const char* Host = "localhost")
    {
        return std::string("https://") + Host + ":" + Ports.at(Mode) + "/";
    }

    std::map<std::string, std::string> Ports;
    std::string Ca, Dir;
};

TEST_F(TWindowsFetch, AnswersAndFailuresAsOnLinux)
{
    struct TCase {
        const char* Mode;
        std::string Expected;
    };
    const TCase cases[] = {
        {"ok", "1.2.3.4\n"},
        {"notfound", "error"},                // not a 2xx answer
        {"latin1", "caf\xC3\xA9 \xC3\xBF\n"}, // decoded by its declared character set
        {"redirect9", "end of chain\n"},      // nine redirects are followed
        {"redirect10", ""},                   // the tenth ends the call
        {"cookie", "5.6.7.8\n"},              // a cookie set on the way goes back
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPublicAddress(Url(c.Mode)), c.Expected) << c.Mode;
}

TEST_F(TWindowsFetch, RefusesAnUnknownAuthorityAndAWrongName)
{
    ASSERT_EQ(::_putenv_s("QUILLO_CA_FILE", ""), 0);
    EXPECT_EQ(GetPublicAddress(Url("ok")), "error") << "the test authority is not trusted without the bundle";
    ASSERT_EQ(::_putenv_s("QUILLO_CA_FILE", Ca.c_str()), 0);
    // The certificate names 127.0.0.1 and localhost only.
    EXPECT_EQ(GetPublicAddress(Url("ok", "127.0.0.2")), "error");
}

TEST_F(TWindowsFetch, SendsTheHeadersInOrderWithoutAProxy)
{
    ::_putenv_s("HTTPS_PROXY", "http://127.0.0.1:9");
    ::_putenv_s("https_proxy", "http://127.0.0.1:9");
    const std::string answer = GetPublicAddress(Url("ok"));
    ::_putenv_s("HTTPS_PROXY", "");
    ::_putenv_s("https_proxy", "");
    EXPECT_EQ(answer, "1.2.3.4\n");
    const std::string requests = ReadFile(Dir + "/requests-ok");
    const std::string last = requests.substr(requests.rfind('\0', requests.size() - 2) + 1);
    const auto accept =
        last.find("\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n");
    const auto agent = last.find("\r\nUser-Agent: Mozilla/4.0 (compatible; Quillo)\r\n");
    ASSERT_NE(accept, std::string::npos) << last;
    ASSERT_NE(agent, std::string::npos) << last;
    EXPECT_LT(accept, agent) << last;
    EXPECT_EQ(last.rfind("GET / HTTP/1.1\r\n", 0), 0u) << last;
}

TEST_F(TWindowsFetch, ASilentPeerEndsTheCallWithinItsLimits)
{
    if (UnderWine())
        GTEST_SKIP()
            << "wine's WinHTTP ignores the receive time-out on a TLS connection and goes on waiting "
               "after the request handle is closed: the silence and call limits hold on Windows only";
    for (const char* mode : {"silent", "handshake"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(GetPublicAddress(Url(mode)), "error") << mode;
        // Ended by the silence limit, not by the server's 30 s hold.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << mode;
    }
}

// A fetch asked to stop ends with "error" long before silence would end it; one stopped
// before it starts ends at once.
TEST_F(TWindowsFetch, StopEndsAWaitingFetch)
{
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(GetPublicAddress(Url("ok"), stopped), "error");
    if (UnderWine())
        GTEST_SKIP() << "wine's WinHTTP goes on waiting after the request handle is closed: a stop "
                        "during the call holds on Windows only";
    std::atomic<bool> stop{false};
    auto silent = std::async(std::launch::async, [&] { return GetPublicAddress(Url("silent"), stop); });
    EXPECT_EQ(silent.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    stop = true;
    ASSERT_EQ(silent.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(silent.get(), "error");
}
