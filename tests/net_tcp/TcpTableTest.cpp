#include "net/TcpTable.h"
#include "LoopbackSockets.h"
#include "common/OwnNetwork.h"
#include "net/CommandFlows.h"
#include "support/PipedChild.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>

namespace
{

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
class TPortHolderChild
{
  public:
    // Started through Path (a symlink may give the program another name) with Arg0 as its
    // first argument.
    explicit TPortHolderChild(const std::string& Path = PORT_HOLDER_PATH,
                              const std::string& Arg0 = PORT_HOLDER_PATH)
        : FChild(Path, {Arg0})
    {
        unsigned a = 0, b = 0, c = 0;
        if (std::sscanf(FChild.FirstLine.c_str(), "%u %u %u", &a, &b, &c) != 3)
            throw std::runtime_error("PortHolder said nothing");
        ListenPort = static_cast<std::uint16_t>(a);
        ClientPorts = {static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c)};
    }
    pid_t Pid() const { return FChild.Pid(); }
    std::uint16_t ListenPort = 0;
    std::vector<std::uint16_t> ClientPorts;

  private:
    TPipedChild FChild;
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
        for (const std::string& name :
             {std::string("qlink"), std::string("server"), dir.string() + "/" + linkName})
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
        {"SkyPe.exe", "skype.exe", true},
        {"SkyPe.exe", "SKYPE.EXE", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"Ärger", "ärger", false},
        {"Ärger", "Ärger", true},
        {"a[", "A{", false} /* [ and { differ by 32 too */,
        {"x@", "X`", false},
        {"abc", "abcd", false},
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

TEST(TcpTable, IPv6AddressTextIsRfc5952)
{
    struct TCase {
        std::uint8_t Bytes[16];
        const char* Text;
    };
    const TCase cases[] = {
        {{}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
         "2001:db8::1:0:0:1"}, // first of equal runs
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
         "2001:db8:0:1:1:1:1:1"}, // one zero group stays
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0x0E}, "fe80::abcd:0:0:e"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "::ffff:192.0.2.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcpRow6AddressText(c.Bytes), c.Text);
}

// The All Ports lines made row by row from the table (quillo-cli ports) are the lines of
// the sorted list the window builds: by name in byte order under the C collation, rows of
// one name in table order, IPv6 rows among them, unknown owners under the placeholder;
// and every row "Unknow" when the process list cannot be read.
TEST(TcpTable, AllPortsLinesRowByRowAreTheSortedList)
{
    struct TLines : TLogSink {
        std::vector<std::string> Lines;
        std::vector<double> TabStops;
        void AppendLogLine(const std::string& Text) override { Lines.push_back(Text); }
        void AppendHighlightedLogLine(const std::string& Text) override { Lines.push_back("!" + Text); }
        void SetLogTabStops(const std::vector<double>& TabStopsPt) override { TabStops = TabStopsPt; }
    };
    ::setenv("LC_ALL", "C", 1);
    TTcpTable table;
    table.Snapshot.Readable = true;
    table.Snapshot.Names = {{10, "beta"}, {20, "alpha"}, {30, "Alpha"}, {40, "beta"}};
    auto row = [](std::uint32_t Pid, std::uint16_t Local, std::uint16_t Remote) {
        return MIB_TCPROW_OWNER_PID{TcpStateEstab,          htonl(INADDR_LOOPBACK), htons(Local),
                                    htonl(INADDR_LOOPBACK), htons(Remote),          Pid};
    };
    table.Rows = {row(10, 1, 2),  row(0, 3, 0),   row(20, 5, 6),  row(40, 7, 8),
                  row(30, 9, 10), row(99, 11, 0), row(10, 13, 14)};
    TTcp6Row v6{};
    v6.dwState = TcpStateListen;
    v6.ucLocalAddr[15] = 1;
    v6.dwLocalPort = htons(15);
    v6.dwOwningPid = 20;
    table.Rows6.push_back(v6);
    v6.dwLocalPort = htons(16);
    v6.dwOwningPid = 0;
    table.Rows6.push_back(v6);

    TLines byRow;
    WriteAllPorts(byRow, table);
    EXPECT_EQ(byRow.Lines, (std::vector<std::string>{
                               "(unknown)\t127.0.0.1\t3\t127.0.0.1\t0",
                               "(unknown)\t127.0.0.1\t11\t127.0.0.1\t0",
                               "(unknown)\t::1\t16\t::\t0",
                               "Alpha\t127.0.0.1\t9\t127.0.0.1\t10",
                               "alpha\t127.0.0.1\t5\t127.0.0.1\t6",
                               "alpha\t::1\t15\t::\t0",
                               "beta\t127.0.0.1\t1\t127.0.0.1\t2",
                               "beta\t127.0.0.1\t7\t127.0.0.1\t8",
                               "beta\t127.0.0.1\t13\t127.0.0.1\t14",
                           }));
    for (bool readable : {true, false}) {
        table.Snapshot.Readable = readable;
        TLines fromRow, fromList;
        WriteAllPorts(fromRow, table);
        std::vector<TcpPortRow> rows = ListAllTcpPorts(table);
        SortTcpPortRowsByName(rows);
        WriteAllPorts(fromList, rows);
        EXPECT_EQ(fromRow.Lines, fromList.Lines) << "readable " << readable;
        EXPECT_EQ(fromRow.TabStops, fromList.TabStops);
        EXPECT_FALSE(fromRow.TabStops.empty());
    }
    EXPECT_EQ(byRow.Lines.size(), TcpPortRowCount(table));
}
