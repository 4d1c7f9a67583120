#include "connections/ConnectionsDiff.h"

#include "net/TcpTable.h"

#include <cstring>

namespace
{

std::string KeyOf(const TEndpoint& E)
{
    std::string key(2 + 16 + 16 + 2 + 2 + 8, '\0');
    char* at = key.data();
    *at++ = static_cast<char>(E.Protocol);
    *at++ = static_cast<char>(E.Family);
    std::memcpy(at, E.LocalAddress, 16);
    std::memcpy(at + 16, E.RemoteAddress, 16);
    std::memcpy(at + 32, &E.LocalPort, 2);
    std::memcpy(at + 34, &E.RemotePort, 2);
    std::memcpy(at + 36, &E.Inode, 8);
    return key;
}

bool SameShownFields(const TEndpoint& A, const TEndpoint& B)
{
    return A.State == B.State && A.Pid == B.Pid && A.Uid == B.Uid && A.Program == B.Program &&
           A.User == B.User;
}

} // namespace

QString ConnectionsColumnTitle(int Column)
{
    static const char* const Titles[ConnectionsColumnCount] = {
        "Protocol",    "Family", "Local address", "Local port", "Remote address",
        "Remote port", "State",  "Program",       "PID",        "User"};
    return Column >= 0 && Column < ConnectionsColumnCount ? QString::fromLatin1(Titles[Column]) : QString();
}

TConnectionRow MakeConnectionRow(const TEndpoint& E)
{
    TConnectionRow r;
    r.Key = KeyOf(E);
    r.Endpoint = E;
    r.Cells[ColProtocol] =
        E.Protocol == TEndpointProtocol::Udp ? QStringLiteral("UDP") : QStringLiteral("TCP");
    r.Cells[ColFamily] = E.Family == TEndpointFamily::Ipv6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
    r.Cells[ColLocalAddress] = QString::fromStdString(EndpointAddressText(E, false));
    r.Cells[ColLocalPort] = QString::number(E.LocalPort);
    r.Cells[ColRemoteAddress] = QString::fromStdString(EndpointAddressText(E, true));
    // A listener or an unconnected UDP socket has no peer port.
    r.Cells[ColRemotePort] = E.RemotePort == 0 ? QStringLiteral("*") : QString::number(E.RemotePort);
    r.Cells[ColState] = QString::fromStdString(EndpointStateText(E));
    // A connection the kernel keeps after both ends closed it (TIME_WAIT) has no socket
    // file, so no process at all; "(unknown)" is for an owner that cannot be seen.
    r.Cells[ColProgram] = E.Inode == 0 ? QStringLiteral("(no process)")
                          : E.Pid == 0 ? QString::fromLatin1(UnknownOwnerName)
                                       : QString::fromStdString(E.Program);
    r.Cells[ColPid] = E.Pid == 0 ? QString() : QString::number(E.Pid);
    r.Cells[ColUser] = QString::fromStdString(E.User);
    return r;
}

TConnectionsDiff TConnectionsDiffer::Next(const TEndpointTable& Table)
{
    TConnectionsDiff diff;
    diff.First = FFirst;
    FFirst = false;
    diff.Owners = Table.Owners;
    std::unordered_map<std::string, TEndpoint> now;
    now.reserve(Table.Endpoints.size());
    for (const auto& e : Table.Endpoints) {
        auto [at, added] = now.emplace(KeyOf(e), e);
        if (!added)
            continue; // one row per key, whatever the source lists twice
        auto last = FLast.find(at->first);
        if (last == FLast.end()) {
            diff.Appeared.push_back(MakeConnectionRow(e));
            continue;
        }
        // A socket closed between the kernel's list and the walk over the descriptors shows
        // without an owner once; it keeps the owner it had (the same inode is the same socket).
        if (at->second.Pid == 0 && last->second.Pid != 0 && at->second.Inode != 0) {
            at->second.Pid = last->second.Pid;
            at->second.Program = last->second.Program;
        }
        if (!SameShownFields(last->second, at->second))
            diff.Changed.push_back(MakeConnectionRow(at->second));
    }
    for (const auto& [key, e] : FLast)
        if (!now.count(key))
            diff.Gone.push_back(key);
    FLast = std::move(now);
    return diff;
}

TConnectionsDiff TConnectionsDiffer::Failed() const
{
    TConnectionsDiff diff;
    diff.ReadFailed = true;
    return diff;
}
