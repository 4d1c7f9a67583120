// The kernel's TCP table as text: whatever the file holds, a table that reads at all
// reads the same again once written back in the kernel's layout, and the rows come out
// sorted by their endpoints.
#include "FuzzSupport.h"
#include "net/TcpTable.h"
#include "net/linux/TcpTableSource.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
const char* const Header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A proc tree of our own holding only the table files: no processes, so no owners.
const std::string& ProcRoot()
{
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string& root = *[] {
        // Memory-backed where there is one: every input is written there twice.
        char pattern[] = "/dev/shm/quillo-fuzz-proc-XXXXXX";
        if (::access("/dev/shm", W_OK) != 0)
            std::strcpy(pattern, "/tmp/quillo-fuzz-proc-XXXXXX");
        const char* dir = ::mkdtemp(pattern);
        if (!dir)
            std::abort();
        auto* r = new std::string(dir);
        ::mkdir((*r + "/net").c_str(), 0700);
        std::atexit([] {
            ::unlink((ProcRoot() + "/net/tcp").c_str());
            ::unlink((ProcRoot() + "/net/tcp6").c_str());
            ::rmdir((ProcRoot() + "/net").c_str());
            ::rmdir(ProcRoot().c_str());
        });
        return r;
    }();
    return root;
}

// Our state back to one kernel state that reads as it.
unsigned KernelState(std::uint32_t State)
{
    switch (State) {
    case TcpStateEstab:
        return 1;
    case TcpStateSynSent:
        return 2;
    case TcpStateSynRcvd:
        return 3;
    case TcpStateFinWait1:
        return 4;
    case TcpStateFinWait2:
        return 5;
    case TcpStateTimeWait:
        return 6;
    case TcpStateClosed:
        return 7;
    case TcpStateCloseWait:
        return 8;
    case TcpStateLastAck:
        return 9;
    case TcpStateListen:
        return 10;
    case TcpStateClosing:
        return 11;
    default:
        return 0;
    }
}

std::string Written(const std::vector<MIB_TCPROW_OWNER_PID>& Rows)
{
    std::string text = Header;
    char line[256];
    int n = 0;
    for (const auto& r : Rows) {
        std::snprintf(
            line, sizeof line,
            "%4d: %08X:%04X %08X:%04X %02X 00000000:00000000 00:00000000 00000000     0        0 0 1 "
            "0000000000000000 100 0 0 10 0\n",
            n++, unsigned(r.dwLocalAddr), unsigned(TcpRowPort(r.dwLocalPort)), unsigned(r.dwRemoteAddr),
            unsigned(TcpRowPort(r.dwRemotePort)), KernelState(r.dwState));
        text += line;
    }
    return text;
}

void WriteFile(const std::string& Name, const std::string& Text)
{
    std::ofstream(ProcRoot() + "/net/" + Name, std::ios::binary | std::ios::trunc) << Text;
}

bool SameRows(const std::vector<MIB_TCPROW_OWNER_PID>& A, const std::vector<MIB_TCPROW_OWNER_PID>& B)
{
    return A.size() == B.size() &&
           (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(A[0])) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    WriteFile("tcp", std::string(reinterpret_cast<const char*>(Data), Size));
    WriteFile("tcp6", Header);
    TTcpTable table;
    if (!ReadTcpTable(table, ProcRoot())) {
        FUZZ_CHECK(table.Rows.empty());
        return 0;
    }
    // Rows sorted numerically by their endpoints, with states and ports in range.
    auto key = [](const MIB_TCPROW_OWNER_PID& R) {
        return std::make_tuple(ntohl(R.dwLocalAddr), TcpRowPort(R.dwLocalPort), ntohl(R.dwRemoteAddr),
                               TcpRowPort(R.dwRemotePort));
    };
    for (std::size_t i = 0; i < table.Rows.size(); ++i) {
        const auto& r = table.Rows[i];
        FUZZ_CHECK(r.dwState >= TcpStateClosed && r.dwState <= TcpStateDeleteTcb);
        FUZZ_CHECK(r.dwLocalPort <= 0xFFFF && r.dwRemotePort <= 0xFFFF);
        FUZZ_CHECK(r.dwOwningPid == 0);
        FUZZ_CHECK(i == 0 || !(key(r) < key(table.Rows[i - 1])));
    }
    FUZZ_CHECK(ListAllTcpPorts(table).size() >= table.Rows.size());

    // Written back in the kernel's layout, the table reads as the same rows.
    WriteFile("tcp", Written(table.Rows));
    TTcpTable again;
    FUZZ_CHECK(ReadTcpTable(again, ProcRoot()));
    FUZZ_CHECK(SameRows(table.Rows, again.Rows));
    return 0;
}
