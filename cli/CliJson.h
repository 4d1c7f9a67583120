#pragma once
// Pieces of quillo-cli's --json documents that several verbs write alike (docs/json.md).
#include "net/EndpointTable.h"
#include "net/TcpTable.h"
#include "report/Json.h"

#include <cstddef>
#include <string>
#include <vector>

// A TCP table row as an object: program, pid, family, local_address, local_port,
// remote_address, remote_port, state.
void WriteTcpEndpointJson(TJsonWriter& Json, const TTcpEndpointRow& Row);
// The rows Indexes of Table (as TcpPortRowAt takes them) as an array of those objects.
void WriteTcpEndpointsJson(TJsonWriter& Json, const TTcpTable& Table,
                           const std::vector<std::size_t>& Indexes);

// The members of an endpoint of the endpoint table (inside an object the caller opens): those
// of a TCP row plus protocol, uid and user.
void WriteEndpointMembers(TJsonWriter& Json, const TEndpoint& Endpoint);
