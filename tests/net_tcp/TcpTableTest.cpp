#include "LoopbackSockets.h"
#include "common/OwnNetwork.h"
#include "net/TcpTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string OwnProgramName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// Rows on a local port. Another process's closed connection may linger in TIME_WAIT on
// the same port number, so those rows count only where a test asks for them.
std::vector<MIB_TCPROW_OWNER_PID> RowsWithLocalPort(const TTcpTable& Table, std::uint16_t Port,
                                                    bool IncludeTimeWait = false)
{
    std::vector<MIB_TCPROW_OWNER_PID> rows;
    for (const auto& r : Table.Rows)
        if (TcpRowPort(r.dwLocalPort) == Port && (IncludeTimeWait || r.dwState != TcpStateTimeWait))
            rows.push_back(r);
    return rows;
}

// The PortHolder child ("SkyPe.exe"): holds a listener and two connections to it until
// its standard input closes.
class TPortHolderChild {
public:
    // Started through Path (a symlink may give the program another name) with Arg0 as its
    // first argument.
    explicit TPortHolderChild(const std::string& Path = PORT_HOLDER_PATH, const std::string& Arg0 = PORT_HOLDER_PATH)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(Arg0.c_str()), nullptr};
        if (posix_spawn(&FPid, Path.c_str(), &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        FStdin = in[1];
        FILE* f = ::fdopen(out[0], "r");
        unsigned a = 0, b = 0, c = 0;
        if (std::fscanf(f, "%u %u %u", &a, &b, &c) != 3)
            throw std::runtime_error("PortHolder said nothing");
        std::fclose(f);
        ListenPort = static_cast<std::uint16_t>(a);
        ClientPorts = {static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c)};
    }
    ~TPortHolderChild()
    {
        ::close(FStdin); // the child ends when its input does
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
    pid_t Pid() const { return FPid; }
    std::uint16_t ListenPort = 0;
    std::vector<std::uint16_t> ClientPorts;

private:
    pid_t FPid = -1;
    int FStdin = -1;
};

} // namespace

// A listener and two accepted connections of this process: three rows on the listening
// port, owned by this process, with the right addresses and ports, sorted by remote port.
// A network of its own keeps other processes' sockets on the same port numbers out.
TEST(TcpTable, OwnListenerAndAcceptedConnectionsAreThreeRows)
{
    const TOwnNetwork network;
    TLoopbackSockets sockets;
    const int listener = sockets.Listen();
    const std::uint16_t port = TLoopbackSockets::LocalPort(listener);
    std::vector<std::uint16_t> clientPorts;
    for (int i = 0; i < 2; ++i)
        clientPorts.push_back(TLoopbackSockets::LocalPort(sockets.Connect(listener).first));
    std::sort(clientPorts.begin(), clientPorts.end());

    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table));
    const auto rows = RowsWithLocalPort(table, port);
    ASSERT_EQ(rows.size(), 3u);
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(rows[0].dwState, TcpStateListen);
    EXPECT_EQ(rows[0].dwRemoteAddr, 0u);
    EXPECT_EQ(TcpRowPort(rows[0].dwRemotePort), 0);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i].dwState, TcpStateEstab);
        EXPECT_EQ(rows[i].dwRemoteAddr, loopback);
        EXPECT_EQ(TcpRowPort(rows[i].dwRemotePort), clientPorts[i - 1]);
    }
    for (const auto& r : rows) {
        EXPECT_EQ(r.dwLocalAddr, loopback);
        EXPECT_EQ(r.dwOwningPid, static_cast<std::uint32_t>(::getpid()));
    }
    // The client ends are rows of this process too.
    for (auto c : clientPorts) {
        const auto client = RowsWithLocalPort(table, c);
        ASSERT_EQ(client.size(), 1u);
        EXPECT_EQ(TcpRowPort(client[0].dwRemotePort), port);
    }

    // The whole table comes sorted by local address, local port, remote address, remote port.
    auto key = [](const MIB_TCPROW_OWNER_PID& r) {
        return std::make_tuple(ntohl(r.dwLocalAddr), TcpRowPort(r.dwLocalPort), ntohl(r.dwRemoteAddr),
                               TcpRowPort(r.dwRemotePort));
    };
    EXPECT_TRUE(std::is_sorted(table.Rows.begin(), table.Rows.end(),
                               [&](const auto& a, const auto& b) { return key(a) < key(b); }));

    // The list rows of the same endpoints, as texts.
    std::vector<TcpPortRow> listed;
    for (const auto& r : ListAllTcpPorts())
        if (r.LPort == std::to_string(port))
            listed.push_back(r);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Name, OwnProgramName());
    EXPECT_EQ(listed[0].LAdd, "127.0.0.1");
    EXPECT_EQ(listed[0].RAdd, "0.0.0.0");
    EXPECT_EQ(listed[0].RPort, "0");
    EXPECT_EQ(listed[2].Name, OwnProgramName());
    EXPECT_EQ(listed[2].RAdd, "127.0.0.1");
    EXPECT_EQ(listed[2].RPort, std::to_string(clientPorts[1]));
}

// A TIME_WAIT row has no owner: it takes the placeholder, never the name of the row before.
TEST(TcpTable, RowWithoutOwnerTakesThePlaceholder)
{
    const TOwnNetwork network; // no other process's row on the same port number
    TLoopbackSockets sockets;
    const int listener = sockets.Listen();
    const auto [client, accepted] = sockets.Connect(listener);
    const std::uint16_t clientPort = TLoopbackSockets::LocalPort(client);
    sockets.Close(client); // the end that closes first waits in TIME_WAIT
    sockets.Close(accepted);

    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table));
    const auto rows = RowsWithLocalPort(table, clientPort, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dwState, TcpStateTimeWait);
    EXPECT_EQ(rows[0].dwOwningPid, 0u);

    bool seen = false;
    for (const auto& r : ListAllTcpPorts(table))
        if (r.LPort == std::to_string(clientPort)) {
            EXPECT_EQ(r.Name, UnknownOwnerName);
            seen = true;
        }
    EXPECT_TRUE(seen);
}

// Another process's endpoints under its executable's name: Find matches any ASCII case
// mix and lists every endpoint in table order, each line ending CR LF.
TEST(TcpTable, FindProgramPortsOfAChildProgram)
{
    // The child shares the test's own network: no other SkyPe.exe of a test beside it shows.
    const TOwnNetwork network;
    TPortHolderChild child;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> endpoints = {
        {child.ListenPort, 0},
        {child.ListenPort, child.ClientPorts[0]},
        {child.ListenPort, child.ClientPorts[1]},
        {child.ClientPorts[0], child.ListenPort},
        {child.ClientPorts[1], child.ListenPort}};
    std::sort(endpoints.begin(), endpoints.end());
    std::string expected;
    for (const auto& [loc, rem] : endpoints)
        expected += "Loc " + std::to_string(loc) + " - Rem " + std::to_string(rem) + "\r\n";

    for (const char* name : {"SkyPe.exe", "skype.exe", "SKYPE.EXE", "sKyPe.ExE"})
        EXPECT_EQ(FindProgramPorts(name), expected) << name;
    for (const char* name : {"SkyPe", "SkyPe.exe ", "", "Skуpe.exe" /* Cyrillic u */})
        EXPECT_EQ(FindProgramPorts(name), "") << name;

    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table));
    for (const auto& r : RowsWithLocalPort(table, child.ListenPort))
        EXPECT_EQ(r.dwOwningPid, static_cast<std::uint32_t>(child.Pid()));
}

// A program started through a symlink with another name (python3 -> python3.11) and with a
// first argument of yet another name: the list shows the executable's file name, and Find
// answers to all three names (the symlink's is the process's short name).
TEST(TcpTable, FindAnswersToTheNamesUsersKnow)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillo-names-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string linkName = "qlink" + std::to_string(::getpid()); // within comm's 15 characters
    const std::string argName = "qarg-" + std::to_string(::getpid()) + "-server";
    std::filesystem::create_symlink(PORT_HOLDER_PATH, dir / linkName);
    {
        TPortHolderChild child((dir / linkName).string(), "/opt/bin/" + argName);
        const std::string lines = FindProgramPorts("SkyPe.exe");
        ASSERT_NE(lines, "");
        for (const std::string& name : {linkName, argName, std::string("QLINK") + linkName.substr(5)})
            EXPECT_EQ(FindProgramPorts(name), lines) << name;
        for (const std::string& name : {std::string("qlink"), std::string("server"), dir.string() + "/" + linkName})
            EXPECT_EQ(FindProgramPorts(name), "") << name;
        int shown = 0;
        for (const auto& r : ListAllTcpPorts())
            if (r.LPort == std::to_string(child.ListenPort)) {
                EXPECT_EQ(r.Name, "SkyPe.exe");
                ++shown;
            }
        EXPECT_EQ(shown, 3);
    }
    std::filesystem::remove_all(dir);
}

TEST(TcpTable, SameProgramNameFoldsOnlyAsciiLetters)
{
    struct TCase {
        const char* A;
        const char* B;
        bool Same;
    };
    const TCase cases[] = {
        {"SkyPe.exe", "skype.exe", true}, {"SkyPe.exe", "SKYPE.EXE", true}, {"", "", true},
        {"", "a", false},                 {"a", "", false},                 {"Ärger", "ärger", false},
        {"Ärger", "Ärger", true},         {"a[", "A{", false} /* [ and { differ by 32 too */,
        {"x@", "X`", false},              {"abc", "abcd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameProgramName(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

TEST(TcpTable, FieldConversions)
{
    // Port 80 is stored with the bytes 0x00 0x50 first; the upper half is not part of it.
    const unsigned char bytes[4] = {0x00, 0x50, 0xAB, 0xCD};
    std::uint32_t field;
    std::memcpy(&field, bytes, 4);
    EXPECT_EQ(TcpRowPort(field), 80);
    const unsigned char addr[4] = {192, 168, 0, 10};
    std::memcpy(&field, addr, 4);
    EXPECT_EQ(TcpRowAddressText(field), "192.168.0.10");
    EXPECT_EQ(TcpRowAddressText(0), "0.0.0.0");
    EXPECT_EQ(TcpRowAddressText(htonl(INADDR_LOOPBACK)), "127.0.0.1");
}

// A small proc tree: the table file, a process whose socket link names an inode, and a
// second process sharing it (after a fork). Rows come sorted, owners resolved, the name
// falls back to comm when there is no exe link.
class TFakeProc : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = std::filesystem::temp_directory_path() / ("quillo-proc-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root / "net");
    }
    void TearDown() override { std::filesystem::remove_all(Root); }
    void WriteTable(const std::string& Rows)
    {
        std::ofstream(Root / "net" / "tcp")
            << "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            << Rows;
    }
    void AddProcess(int Pid, const std::string& Comm, std::vector<std::uint64_t> Inodes)
    {
        auto dir = Root / std::to_string(Pid);
        std::filesystem::create_directories(dir / "fd");
        std::ofstream(dir / "comm") << Comm << "\n";
        int fd = 3;
        for (auto inode : Inodes)
            std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]", dir / "fd" / std::to_string(fd++));
        std::filesystem::create_symlink("/dev/null", dir / "fd" / "0");
    }
    std::filesystem::path Root;
};

TEST_F(TFakeProc, RowsSortedOwnersAndNamesResolved)
{
    WriteTable("   0: 0100007F:1F90 0200007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 555 1 0 20 4 30 10 -1\n"
               "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 777 1 0 100 0 0 10 0\n"
               "   2: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 556 1 0 100 0 0 10 0\n"
               "   3: 0100007F:D431 0100007F:1F90 06 00000000:00000000 03:00001234 00000000     0        0 0 3 0\n");
    AddProcess(4242, "SkyPe.exe", {555, 556});
    AddProcess(4300, "forked", {555});
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    const auto rows = ListAllTcpPorts(table);
    ASSERT_EQ(rows.size(), 4u);
    auto text = [](const TcpPortRow& r) { return r.Name + "|" + r.LAdd + ":" + r.LPort + "|" + r.RAdd + ":" + r.RPort; };
    EXPECT_EQ(text(rows[0]), "(unknown)|0.0.0.0:22|0.0.0.0:0");
    EXPECT_EQ(text(rows[1]), "SkyPe.exe|127.0.0.1:8080|0.0.0.0:0");
    EXPECT_EQ(text(rows[2]), "SkyPe.exe|127.0.0.1:8080|127.0.0.2:50000");
    EXPECT_EQ(text(rows[3]), "(unknown)|127.0.0.1:54321|127.0.0.1:8080");
    EXPECT_EQ(table.Rows[3].dwState, TcpStateTimeWait);
    EXPECT_EQ(table.Rows[2].dwOwningPid, 4242u);
    EXPECT_EQ(FindProgramPorts(table, "skype.EXE"), "Loc 8080 - Rem 0\r\nLoc 8080 - Rem 50000\r\n");
}

TEST_F(TFakeProc, UnreadableOrEmptyTable)
{
    TTcpTable table;
    EXPECT_FALSE(ReadTcpTable(table, (Root / "missing").string()));
    EXPECT_TRUE(table.Rows.empty());

    WriteTable("   0: garbage\n   1: 0100007F:XYZW 00000000:0000 0A 0 0 0 0 0 0 12\n");
    EXPECT_FALSE(ReadTcpTable(table, Root.string()));
    EXPECT_TRUE(table.Rows.empty());

    WriteTable("");
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    EXPECT_TRUE(table.Rows.empty());
    EXPECT_TRUE(ListAllTcpPorts(table).empty());
    EXPECT_EQ(FindProgramPorts(table, ""), "");
}

// A process list that cannot be read names every row "Unknow".
TEST(TcpTable, UnreadableSnapshotNamesEveryRowUnknow)
{
    TProcessSnapshot snapshot; // not readable
    std::string name = "previous";
    ProcessNameFromPid(snapshot, static_cast<std::uint32_t>(::getpid()), name);
    EXPECT_EQ(name, "Unknow");
    TTcpTable table;
    table.Rows.push_back({TcpStateListen, 0, htons(80), 0, 0, 1});
    EXPECT_EQ(FindProgramPorts(table, "UNKNOW"), "Loc 80 - Rem 0\r\n");
}

namespace {

// One endpoint as text, "local:port remote:port state pid", for comparing tables.
using TEndpointTexts = std::vector<std::string>;

std::string StateText(std::uint32_t State) { return State == TcpStateListen ? "LISTEN" : State == TcpStateEstab ? "ESTAB" : "OTHER"; }

// This process's endpoints on the given local ports (another process may use the same
// port number in the other family), IPv4 rows and IPv6 rows alike.
TEndpointTexts TableEndpoints(const TTcpTable& Table, const std::vector<std::uint16_t>& Ports)
{
    const auto self = static_cast<std::uint32_t>(::getpid());
    auto wanted = [&](std::uint32_t Field, std::uint32_t Pid) {
        return Pid == self && std::count(Ports.begin(), Ports.end(), TcpRowPort(Field)) != 0;
    };
    TEndpointTexts texts;
    for (const auto& r : Table.Rows)
        if (wanted(r.dwLocalPort, r.dwOwningPid))
            texts.push_back(TcpRowAddressText(r.dwLocalAddr) + ":" + std::to_string(TcpRowPort(r.dwLocalPort)) + " " +
                            TcpRowAddressText(r.dwRemoteAddr) + ":" + std::to_string(TcpRowPort(r.dwRemotePort)) +
                            " " + StateText(r.dwState) + " " + std::to_string(r.dwOwningPid));
    for (const auto& r : Table.Rows6)
        if (wanted(r.dwLocalPort, r.dwOwningPid))
            texts.push_back(TcpRow6AddressText(r.ucLocalAddr) + ":" + std::to_string(TcpRowPort(r.dwLocalPort)) +
                            " " + TcpRow6AddressText(r.ucRemoteAddr) + ":" +
                            std::to_string(TcpRowPort(r.dwRemotePort)) + " " + StateText(r.dwState) + " " +
                            std::to_string(r.dwOwningPid));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// ss's endpoint "[::ffff:127.0.0.1]:80", "*:80", "[::]:*" in the table's terms: a mapped
// address is IPv4, the dual-stack wildcard "*" is 0.0.0.0, a port "*" is 0.
std::pair<std::string, std::uint16_t> SsEndpoint(const std::string& Text)
{
    const auto colon = Text.rfind(':');
    std::string address = Text.substr(0, colon);
    const std::string port = Text.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[') {
        address = address.substr(1, address.find(']') - 1);
    }
    if (address == "*")
        address = "0.0.0.0";
    if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos)
        address = address.substr(7);
    return {address, port == "*" ? 0 : static_cast<std::uint16_t>(std::stoi(port))};
}

// The same endpoints as `ss -tanp` lists them, read in the same test.
TEndpointTexts SsEndpoints(const std::vector<std::uint16_t>& Ports)
{
    TEndpointTexts texts;
    FILE* ss = ::popen("ss -tanpH 2>/dev/null", "r");
    if (!ss)
        return texts;
    char line[1024];
    while (std::fgets(line, sizeof line, ss)) {
        std::istringstream fields(line);
        std::string state, recvQ, sendQ, local, remote, process;
        if (!(fields >> state >> recvQ >> sendQ >> local >> remote))
            continue;
        std::getline(fields, process);
        const auto [lAddr, lPort] = SsEndpoint(local);
        const auto [rAddr, rPort] = SsEndpoint(remote);
        std::string pid = "0";
        if (auto at = process.find("pid="); at != std::string::npos)
            pid = process.substr(at + 4, process.find_first_not_of("0123456789", at + 4) - at - 4);
        if (pid != std::to_string(::getpid()) || std::count(Ports.begin(), Ports.end(), lPort) == 0)
            continue;
        texts.push_back(lAddr + ":" + std::to_string(lPort) + " " + rAddr + ":" + std::to_string(rPort) + " " +
                        (state == "LISTEN" ? "LISTEN" : state == "ESTAB" ? "ESTAB" : "OTHER") + " " + pid);
    }
    ::pclose(ss);
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

// A dual-stack listener on [::] takes IPv4 connections, so it is an IPv4 row on 0.0.0.0 and
// its IPv4 connections are IPv4 rows; v6-only listeners and real IPv6 endpoints are IPv6
// rows in RFC 5952 text. The netlink table, the table files and ss agree.
TEST(TcpTable, DualStackAndIPv6Endpoints)
{
    TLoopbackSockets sockets;
    const int dualStack = sockets.Listen6("::", false);
    const std::uint16_t dualPort = TLoopbackSockets::LocalPort(dualStack);
    const std::uint16_t v4Client = TLoopbackSockets::LocalPort(sockets.ConnectTo(dualStack, "127.0.0.1").first);
    // A v6-only listener beside an IPv4 listener on the same port, as a server with one
    // socket per family has them.
    const int v6Only = sockets.Listen6("::", true);
    const std::uint16_t v6OnlyPort = TLoopbackSockets::LocalPort(v6Only);
    sockets.Listen("127.0.0.1", v6OnlyPort);
    const int loopback6 = sockets.Listen6("::1", true);
    const std::uint16_t loopback6Port = TLoopbackSockets::LocalPort(loopback6);
    const std::uint16_t v6Client = TLoopbackSockets::LocalPort(sockets.ConnectTo(loopback6, "::1").first);
    const std::vector<std::uint16_t> ports = {dualPort, v4Client, v6OnlyPort, loopback6Port, v6Client};
    const std::string pid = std::to_string(::getpid());
    auto port = [](std::uint16_t P) { return std::to_string(P); };

    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, TTcpTableSource::Netlink)) << "the kernel refused the netlink socket table";
    TEndpointTexts expected = {
        "0.0.0.0:" + port(dualPort) + " 0.0.0.0:0 LISTEN " + pid,
        "127.0.0.1:" + port(dualPort) + " 127.0.0.1:" + port(v4Client) + " ESTAB " + pid,
        "127.0.0.1:" + port(v4Client) + " 127.0.0.1:" + port(dualPort) + " ESTAB " + pid,
        ":::" + port(v6OnlyPort) + " :::0 LISTEN " + pid,
        "127.0.0.1:" + port(v6OnlyPort) + " 0.0.0.0:0 LISTEN " + pid,
        "::1:" + port(loopback6Port) + " :::0 LISTEN " + pid,
        "::1:" + port(loopback6Port) + " ::1:" + port(v6Client) + " ESTAB " + pid,
        "::1:" + port(v6Client) + " ::1:" + port(loopback6Port) + " ESTAB " + pid,
    };
    std::sort(expected.begin(), expected.end());
    const TEndpointTexts fromNetlink = TableEndpoints(table, ports);
    EXPECT_EQ(fromNetlink, expected);
    EXPECT_EQ(SsEndpoints(ports), fromNetlink);

    TTcpTable files;
    ASSERT_TRUE(ReadTcpTable(files, TTcpTableSource::ProcFiles));
    EXPECT_EQ(TableEndpoints(files, ports), fromNetlink);

    // The lists and Find show the IPv6 rows like any other.
    const std::string own = OwnProgramName();
    int listed6 = 0;
    for (const auto& r : ListAllTcpPorts(table))
        if (r.LPort == port(loopback6Port) && r.LAdd == "::1") {
            EXPECT_EQ(r.Name, own);
            ++listed6;
        }
    EXPECT_EQ(listed6, 2);
    const std::string found = FindProgramPorts(table, own);
    for (const std::string& line : {"Loc " + port(dualPort) + " - Rem 0\r\n",
                                    "Loc " + port(v6OnlyPort) + " - Rem 0\r\n",
                                    "Loc " + port(loopback6Port) + " - Rem " + port(v6Client) + "\r\n",
                                    "Loc " + port(v6Client) + " - Rem " + port(loopback6Port) + "\r\n"})
        EXPECT_NE(found.find(line), std::string::npos) << line << " in\n" << found;
}

// A v6-only listener with no IPv4 socket on its port: netlink carries the flag, the table
// files do not, so the files fall back on the system's default for new sockets.
TEST(TcpTable, LoneV6OnlyListener)
{
    TLoopbackSockets sockets;
    const std::uint16_t lonePort = TLoopbackSockets::LocalPort(sockets.Listen6("::", true));
    const std::vector<std::uint16_t> ports = {lonePort};
    const std::string pid = std::to_string(::getpid());
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, TTcpTableSource::Netlink));
    const TEndpointTexts fromNetlink = TableEndpoints(table, ports);
    EXPECT_EQ(fromNetlink, TEndpointTexts{":::" + std::to_string(lonePort) + " :::0 LISTEN " + pid});
    EXPECT_EQ(SsEndpoints(ports), fromNetlink);

    std::ifstream defaultFile("/proc/sys/net/ipv6/bindv6only");
    int systemDefault = 0;
    defaultFile >> systemDefault;
    TTcpTable files;
    ASSERT_TRUE(ReadTcpTable(files, TTcpTableSource::ProcFiles));
    EXPECT_EQ(TableEndpoints(files, ports),
              TEndpointTexts{(systemDefault ? ":::" : "0.0.0.0:") + std::to_string(lonePort) +
                             (systemDefault ? " :::0 LISTEN " : " 0.0.0.0:0 LISTEN ") + pid});
}

// The table files of both families: mapped endpoints and dual-stack listeners become IPv4
// rows; a [::] listener whose port an IPv4 socket also holds is v6-only.
TEST_F(TFakeProc, IPv6TableFile)
{
    WriteTable("   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1 0 100 0 0 10 0\n");
    std::ofstream(Root / "net" / "tcp6")
        << "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        // [::]:22, v6-only (0.0.0.0:22 is an IPv4 listener)
        << "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 101 1 0 100 0 0 10 0\n"
        // [::]:3000, dual-stack
        << "   1: 00000000000000000000000000000000:0BB8 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 102 1 0 100 0 0 10 0\n"
        // ::ffff:127.0.0.1:3000 <- ::ffff:127.0.0.1:40000
        << "   2: 0000000000000000FFFF00000100007F:0BB8 0000000000000000FFFF00000100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 103 1 0 20 4 30 10 -1\n"
        // 2001:db8::1:443 <- 2001:db8:0:0:1:0:0:2 (one zero run of two, one of three)
        << "   3: B80D0120000000000000000001000000:01BB B80D0120000000000000010002000000:D431 01 00000000:00000000 00:00000000 00000000  1000        0 104 1 0 20 4 30 10 -1\n";
    AddProcess(4242, "node", {101, 102, 103, 104});
    AddProcess(1, "sshd", {100});
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    auto text = [](const TcpPortRow& r) { return r.Name + "|" + r.LAdd + ":" + r.LPort + "|" + r.RAdd + ":" + r.RPort; };
    std::vector<std::string> rows;
    for (const auto& r : ListAllTcpPorts(table))
        rows.push_back(text(r));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "sshd|0.0.0.0:22|0.0.0.0:0",
                        "node|0.0.0.0:3000|0.0.0.0:0",
                        "node|127.0.0.1:3000|127.0.0.1:40000",
                        "node|:::22|:::0",
                        "node|2001:db8::1:443|2001:db8::1:0:0:2:54321",
                    }));
    EXPECT_EQ(FindProgramPorts(table, "NODE"), "Loc 3000 - Rem 0\r\nLoc 3000 - Rem 40000\r\nLoc 22 - Rem 0\r\n"
                                               "Loc 443 - Rem 54321\r\n");
}

TEST(TcpTable, IPv6AddressTextIsRfc5952)
{
    struct TCase {
        std::uint8_t Bytes[16];
        const char* Text;
    };
    const TCase cases[] = {
        {{}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"}, // first of equal runs
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"}, // one zero group stays
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0x0E}, "fe80::abcd:0:0:e"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "::ffff:192.0.2.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcpRow6AddressText(c.Bytes), c.Text);
}
