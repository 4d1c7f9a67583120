#include "connections/ConnectionsFilter.h"

#include "connections/ConnectionsModel.h"

#include <array>
#include <cstring>
#include <utility>

TConnectionsFilter::TConnectionsFilter(QObject* Parent) : QSortFilterProxyModel(Parent)
{
    // Rows that appear or change take their place at once.
    setDynamicSortFilter(true);
}

void TConnectionsFilter::SetConnectionsModel(TConnectionsModel* Model)
{
    FModel = Model;
    setSourceModel(Model);
}

QString TConnectionsFilter::PortFilterText(int Port)
{
    return QStringLiteral(":") + QString::number(Port);
}

void TConnectionsFilter::SetText(const QString& Text)
{
    FText = Text.trimmed();
    FPort = -1;
    if (FText.size() > 1 && FText.startsWith(QLatin1Char(':'))) {
        bool number = false;
        const int port = FText.mid(1).toInt(&number);
        if (number && port >= 0 && port <= 65535)
            FPort = port;
    }
    invalidateRowsFilter();
}

void TConnectionsFilter::SetProtocols(bool Tcp, bool Udp)
{
    FTcp = Tcp;
    FUdp = Udp;
    invalidateRowsFilter();
}

void TConnectionsFilter::SetFamilies(bool Ipv4, bool Ipv6)
{
    FIpv4 = Ipv4;
    FIpv6 = Ipv6;
    invalidateRowsFilter();
}

void TConnectionsFilter::SetListeningOnly(bool On)
{
    FListeningOnly = On;
    invalidateRowsFilter();
}

bool TConnectionsFilter::filterAcceptsRow(int SourceRow, const QModelIndex&) const
{
    if (!FModel)
        return true;
    const TConnectionRow& r = FModel->RowAt(SourceRow);
    const TEndpoint& e = r.Endpoint;
    if (!(e.Protocol == TEndpointProtocol::Tcp ? FTcp : FUdp))
        return false;
    if (!(e.Family == TEndpointFamily::Ipv4 ? FIpv4 : FIpv6))
        return false;
    if (FListeningOnly && !IsListeningEndpoint(e))
        return false;
    if (FPort >= 0)
        return e.LocalPort == FPort || e.RemotePort == FPort;
    if (FText.isEmpty())
        return true;
    for (int c :
         {ColProgram, ColLocalAddress, ColLocalPort, ColRemoteAddress, ColRemotePort, ColState, ColUser})
        if (r.Cells[static_cast<std::size_t>(c)].contains(FText, Qt::CaseInsensitive))
            return true;
    // An address with its port as ss prints it: "127.0.0.1:631", "[::1]:631".
    auto joined = [&](int Address, int Port, bool Brackets) {
        const QString& a = r.Cells[static_cast<std::size_t>(Address)];
        return (Brackets ? QLatin1Char('[') + a + QLatin1Char(']') : a) + QLatin1Char(':') +
               r.Cells[static_cast<std::size_t>(Port)];
    };
    const bool v6 = e.Family == TEndpointFamily::Ipv6;
    for (auto [address, port] :
         {std::pair{ColLocalAddress, ColLocalPort}, std::pair{ColRemoteAddress, ColRemotePort}})
        if (joined(address, port, v6).contains(FText, Qt::CaseInsensitive) ||
            (v6 && joined(address, port, false).contains(FText, Qt::CaseInsensitive)))
            return true;
    return false;
}

bool TConnectionsFilter::lessThan(const QModelIndex& Left, const QModelIndex& Right) const
{
    if (!FModel)
        return QSortFilterProxyModel::lessThan(Left, Right);
    const TEndpoint& a = FModel->RowAt(Left.row()).Endpoint;
    const TEndpoint& b = FModel->RowAt(Right.row()).Endpoint;
    auto address = [](const TEndpoint& E, bool Remote) {
        // IPv4 before IPv6, each by its bytes in network order.
        std::array<std::uint8_t, 17> key{};
        key[0] = static_cast<std::uint8_t>(E.Family);
        std::memcpy(key.data() + 1, Remote ? E.RemoteAddress : E.LocalAddress, 16);
        return key;
    };
    switch (Left.column()) {
    case ColLocalAddress:
        return address(a, false) < address(b, false);
    case ColRemoteAddress:
        return address(a, true) < address(b, true);
    case ColLocalPort:
        return a.LocalPort < b.LocalPort;
    case ColRemotePort:
        return a.RemotePort < b.RemotePort;
    case ColPid:
        return a.Pid < b.Pid;
    default:
        return QString::localeAwareCompare(
                   FModel->RowAt(Left.row()).Cells[static_cast<std::size_t>(Left.column())],
                   FModel->RowAt(Right.row()).Cells[static_cast<std::size_t>(Right.column())]) < 0;
    }
}
