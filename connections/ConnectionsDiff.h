#pragma once
// What changed in the endpoint table between two reads, with each row's texts made ready,
// so that the window thread only applies it. The worker reads and diffs; the model applies.
#include "net/EndpointTable.h"

#include <QString>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

enum TConnectionsColumn : int {
    ColProtocol,
    ColFamily,
    ColLocalAddress,
    ColLocalPort,
    ColRemoteAddress,
    ColRemotePort,
    ColState,
    ColProgram,
    ColPid,
    ColUser,
    ConnectionsColumnCount
};

// The column captions, in column order.
QString ConnectionsColumnTitle(int Column);

// One endpoint as a row: its identity and its cell texts.
struct TConnectionRow {
    // Protocol, family, both endpoints and the socket's inode: a socket closed and another
    // opened on the same ports is a new row.
    std::string Key;
    TEndpoint Endpoint;
    std::array<QString, ConnectionsColumnCount> Cells;
};

TConnectionRow MakeConnectionRow(const TEndpoint& Endpoint);

struct TConnectionsDiff {
    bool First = false;      // the first read: its rows are what is there, not news
    bool ReadFailed = false; // the table could not be read; nothing else is set
    std::vector<TConnectionRow> Appeared;
    std::vector<std::string> Gone;       // keys
    std::vector<TConnectionRow> Changed; // same key, other state, owner or user
    TOwnerVisibility Owners;
};

// Keeps the last read's endpoints by key and diffs each new read against them.
class TConnectionsDiffer
{
  public:
    TConnectionsDiff Next(const TEndpointTable& Table);
    TConnectionsDiff Failed() const;

  private:
    bool FFirst = true;
    std::unordered_map<std::string, TEndpoint> FLast;
};
