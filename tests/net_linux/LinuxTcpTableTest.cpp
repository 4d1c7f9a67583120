#include "net/TcpTable.h"
#include "net/linux/ProcTcp.h"
#include "net/linux/TcpTableSource.h"
#include "net_tcp/LoopbackSockets.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

// The Linux source of the TCP table: its two ways of reading endpoints (netlink and the
// table files) against each other and against ss, and the files of a fixture proc tree.

namespace
{

std::string OwnProgramName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

} // namespace

// A small proc tree: the table file, a process whose socket link names an inode, and a
// second process sharing it (after a fork). Rows come sorted, owners resolved, the name
// falls back to comm when there is no exe link.
class TFakeProc : public ::testing::Test
{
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
        std::ofstream(Root / "net" / "tcp") << "  sl  local_address rem_address   st tx_queue rx_queue tr "
                                               "tm->when retrnsmt   uid  timeout inode\n"
                                            << Rows;
    }
    void AddProcess(int Pid, const std::string& Comm, std::vector<std::uint64_t> Inodes)
    {
        auto dir = Root / std::to_string(Pid);
        std::filesystem::create_directories(dir / "fd");
        std::ofstream(dir / "comm") << Comm << "\n";
        int fd = 3;
        for (auto inode : Inodes)
            std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]",
                                            dir / "fd" / std::to_string(fd++));
        std::filesystem::create_symlink("/dev/null", dir / "fd" / "0");
    }
    std::filesystem::path Root;
};

TEST_F(TFakeProc, RowsSortedOwnersAndNamesResolved)
{
    WriteTable(
        "   0: 0100007F:1F90 0200007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 555 1 0 "
        "20 4 30 10 -1\n"
        "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 777 1 0 "
        "100 0 0 10 0\n"
        "   2: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 556 1 0 "
        "100 0 0 10 0\n"
        "   3: 0100007F:D431 0100007F:1F90 06 00000000:00000000 03:00001234 00000000     0        0 0 3 0\n");
    AddProcess(4242, "SkyPe.exe", {555, 556});
    AddProcess(4300, "forked", {555});
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    const auto rows = ListAllTcpPorts(table);
    ASSERT_EQ(rows.size(), 4u);
    auto text = [](const TcpPortRow& r) {
        return r.Name + "|" + r.LAdd + ":" + r.LPort + "|" + r.RAdd + ":" + r.RPort;
    };
    EXPECT_EQ(text(rows[0]), "(unknown)|0.0.0.0:22|0.0.0.0:0");
    EXPECT_EQ(text(rows[1]), "SkyPe.exe|127.0.0.1:8080|0.0.0.0:0");
    EXPECT_EQ(text(rows[2]), "SkyPe.exe|127.0.0.1:8080|127.0.0.2:50000");
    EXPECT_EQ(text(rows[3]), "(unknown)|127.0.0.1:54321|127.0.0.1:8080");
    EXPECT_EQ(table.Rows[3].dwState, TcpStateTimeWait);
    EXPECT_EQ(table.Rows[2].dwOwningPid, 4242u);
    EXPECT_EQ(FindProgramPorts(table, "skype.EXE"), "Loc 8080 - Rem 0\r\nLoc 8080 - Rem 50000\r\n");
}

// The walk over every process's descriptors: a process with thousands of sockets (read by
// two threads), descriptors that are no socket or name one badly, a socket shared with a
// lower pid (it owns it), a process that ended before its descriptors could be listed,
// entries that are no process, and a socket nobody holds.
TEST_F(TFakeProc, DescriptorWalkFindsEveryOwner)
{
    const std::filesystem::path big = Root / "100" / "fd";
    std::filesystem::create_directories(big);
    const char* notSockets[] = {"pipe:[1500]",          "/dev/null",  "socket:[12x]", "socket:[]",
                                "anon_inode:[eventfd]", "socket:1501"};
    int fd = 0;
    for (std::uint64_t inode = 1000; inode < 3500; ++inode) {
        if (inode % 7 == 0)
            std::filesystem::create_symlink(notSockets[inode % 6], big / std::to_string(fd++));
        std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]", big / std::to_string(fd++));
    }
    AddProcess(50, "lower", {1000});
    AddProcess(200, "other", {4000, 1001});
    std::filesystem::create_directories(Root / "300"); // ended: no fd folder
    std::filesystem::create_directories(Root / "self" / "fd");
    std::filesystem::create_symlink("socket:[1002]", Root / "self" / "fd" / "3");

    std::unordered_map<std::uint64_t, std::uint32_t> owners{{4000, 0}, {9999, 0}, {5000, 0}, {5001, 0}};
    for (std::uint64_t inode = 1000; inode < 3500; ++inode)
        owners.emplace(inode, 0);
    ASSERT_TRUE(ReadSocketOwners(Root.string(), owners));
    EXPECT_EQ(owners[1000], 50u);
    EXPECT_EQ(owners[4000], 200u);
    EXPECT_EQ(owners[9999], 0u);
    EXPECT_EQ(owners[5000], 0u); // a pipe of that number
    EXPECT_EQ(owners[5001], 0u); // no socket link
    for (std::uint64_t inode = 1001; inode < 3500; ++inode)
        ASSERT_EQ(owners[inode], 100u) << inode;

    std::unordered_map<std::uint64_t, std::uint32_t> none{{1000, 0}};
    EXPECT_FALSE(ReadSocketOwners((Root / "missing").string(), none));
}

// A table file read while sockets come and go can name a socket twice (the kernel resumes
// its walk in a shifted hash chain): one row per inode, while rows without an inode (a
// closed connection the kernel still keeps) all stay.
TEST_F(TFakeProc, SocketWrittenTwiceIsOneRow)
{
    const std::string listener =
        "0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 555 1 0 "
        "100 0 0 10 0\n";
    const std::string timeWait =
        "0100007F:D431 0100007F:1F90 06 00000000:00000000 03:00001234 00000000     0 "
        "       0 0 3 0\n";
    const std::string timeWait2 =
        "0100007F:D432 0100007F:1F90 06 00000000:00000000 03:00001234 00000000     0 "
        "       0 0 3 0\n";
    WriteTable("   0: " + listener + "   1: " + timeWait + "   2: " + timeWait2 + "   3: " + listener);
    AddProcess(4242, "server", {555});
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    EXPECT_EQ(table.Rows.size(), 3u);
    EXPECT_EQ(FindProgramPorts(table, "server"), "Loc 8080 - Rem 0\r\n");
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

namespace
{

// One endpoint as text, "local:port remote:port state pid", for comparing tables.
using TEndpointTexts = std::vector<std::string>;

std::string StateText(std::uint32_t State)
{
    return State == TcpStateListen ? "LISTEN" : State == TcpStateEstab ? "ESTAB" : "OTHER";
}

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
            texts.push_back(
                TcpRowAddressText(r.dwLocalAddr) + ":" + std::to_string(TcpRowPort(r.dwLocalPort)) + " " +
                TcpRowAddressText(r.dwRemoteAddr) + ":" + std::to_string(TcpRowPort(r.dwRemotePort)) + " " +
                StateText(r.dwState) + " " + std::to_string(r.dwOwningPid));
    for (const auto& r : Table.Rows6)
        if (wanted(r.dwLocalPort, r.dwOwningPid))
            texts.push_back(
                TcpRow6AddressText(r.ucLocalAddr) + ":" + std::to_string(TcpRowPort(r.dwLocalPort)) + " " +
                TcpRow6AddressText(r.ucRemoteAddr) + ":" + std::to_string(TcpRowPort(r.dwRemotePort)) + " " +
                StateText(r.dwState) + " " + std::to_string(r.dwOwningPid));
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
        texts.push_back(lAddr + ":" + std::to_string(lPort) + " " + rAddr + ":" + std::to_string(rPort) +
                        " " +
                        (state == "LISTEN"  ? "LISTEN"
                         : state == "ESTAB" ? "ESTAB"
                                            : "OTHER") +
                        " " + pid);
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
    const std::uint16_t v4Client =
        TLoopbackSockets::LocalPort(sockets.ConnectTo(dualStack, "127.0.0.1").first);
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
    ASSERT_TRUE(ReadTcpTable(table, TTcpTableSource::Netlink))
        << "the kernel refused the netlink socket table";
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
    for (const std::string& line :
         {"Loc " + port(dualPort) + " - Rem 0\r\n", "Loc " + port(v6OnlyPort) + " - Rem 0\r\n",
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
    WriteTable("   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
               "100 1 0 100 0 0 10 0\n");
    std::ofstream(Root / "net" / "tcp6")
        << "  sl  local_address                         remote_address                        st tx_queue "
           "rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        // [::]:22, v6-only (0.0.0.0:22 is an IPv4 listener)
        << "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A "
           "00000000:00000000 00:00000000 00000000     0        0 101 1 0 100 0 0 10 0\n"
        // [::]:3000, dual-stack
        << "   1: 00000000000000000000000000000000:0BB8 00000000000000000000000000000000:0000 0A "
           "00000000:00000000 00:00000000 00000000  1000        0 102 1 0 100 0 0 10 0\n"
        // ::ffff:127.0.0.1:3000 <- ::ffff:127.0.0.1:40000
        << "   2: 0000000000000000FFFF00000100007F:0BB8 0000000000000000FFFF00000100007F:9C40 01 "
           "00000000:00000000 00:00000000 00000000  1000        0 103 1 0 20 4 30 10 -1\n"
        // 2001:db8::1:443 <- 2001:db8:0:0:1:0:0:2 (one zero run of two, one of three)
        << "   3: B80D0120000000000000000001000000:01BB B80D0120000000000000010002000000:D431 01 "
           "00000000:00000000 00:00000000 00000000  1000        0 104 1 0 20 4 30 10 -1\n";
    AddProcess(4242, "node", {101, 102, 103, 104});
    AddProcess(1, "sshd", {100});
    TTcpTable table;
    ASSERT_TRUE(ReadTcpTable(table, Root.string()));
    auto text = [](const TcpPortRow& r) {
        return r.Name + "|" + r.LAdd + ":" + r.LPort + "|" + r.RAdd + ":" + r.RPort;
    };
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
    EXPECT_EQ(FindProgramPorts(table, "NODE"),
              "Loc 3000 - Rem 0\r\nLoc 3000 - Rem 40000\r\nLoc 22 - Rem 0\r\n"
              "Loc 443 - Rem 54321\r\n");
}
