#include "cli/CliJson.h"

namespace
{
// A pid of 0 is an owner nobody knows.
void PidMember(TJsonWriter& Json, std::uint32_t Pid)
{
    Json.Key("pid");
    if (Pid == 0)
        Json.Null();
    else
        Json.Unsigned(Pid);
}
} // namespace

void WriteTcpEndpointJson(TJsonWriter& Json, const TTcpEndpointRow& Row)
{
    Json.BeginObject().Member("program", Row.Program);
    PidMember(Json, Row.Pid);
    Json.Member("family", Row.Ipv6 ? "ipv6" : "ipv4")
        .Member("local_address", Row.LocalAddress)
        .Member("local_port", Row.LocalPort)
        .Member("remote_address", Row.RemoteAddress)
        .Member("remote_port", Row.RemotePort)
        .Member("state", TcpStateText(Row.State))
        .EndObject();
}

void WriteTcpEndpointsJson(TJsonWriter& Json, const TTcpTable& Table, const std::vector<std::size_t>& Indexes)
{
    Json.BeginArray();
    TTcpEndpointRow row;
    for (const std::size_t i : Indexes) {
        TcpEndpointAt(Table, i, row);
        WriteTcpEndpointJson(Json, row);
    }
    Json.EndArray();
}

void WriteEndpointMembers(TJsonWriter& Json, const TEndpoint& Endpoint)
{
    Json.Member("protocol", Endpoint.Protocol == TEndpointProtocol::Udp ? "udp" : "tcp")
        .Member("program", Endpoint.Program.empty() ? std::string(UnknownOwnerName) : Endpoint.Program);
    PidMember(Json, Endpoint.Pid);
    Json.Member("family", Endpoint.Family == TEndpointFamily::Ipv6 ? "ipv6" : "ipv4")
        .Member("local_address", EndpointAddressText(Endpoint, false))
        .Member("local_port", Endpoint.LocalPort)
        .Member("remote_address", EndpointAddressText(Endpoint, true))
        .Member("remote_port", Endpoint.RemotePort)
        .Member("state", EndpointStateText(Endpoint))
        .Member("uid", Endpoint.Uid)
        .Member("user", Endpoint.User);
}
