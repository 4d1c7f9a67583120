#include "net/CheckPort.h"
#include "LoopbackSockets.h"
#include "common/OwnNetwork.h"

#include <gtest/gtest.h>

// Every probe binds locally and sends nothing. Names are chosen so the resolver refuses them
// without asking a name server (a label longer than 63 characters). In a network of its
// own, no test running beside it can take the free port, or the one held only on 127.0.0.2.
TEST(CheckPort, PortIsOpenCases)
{
    const TOwnNetwork network;
    TLoopbackSockets sockets;
    const std::uint16_t held = TLoopbackSockets::LocalPort(sockets.Listen("0.0.0.0"));
    const std::uint16_t heldOnLoopback = TLoopbackSockets::LocalPort(sockets.Listen("127.0.0.1"));
    const int connectedListener = sockets.Listen("127.0.0.1");
    const std::uint16_t connectedClient =
        TLoopbackSockets::LocalPort(sockets.Connect(connectedListener).first);
    const std::uint16_t onlyOn2 = TLoopbackSockets::LocalPort(sockets.Listen("127.0.0.2"));
    const std::uint16_t free = TLoopbackSockets::FreePort();
    const std::string tooLongLabel = std::string(70, 'q') + ".invalid";

    struct TCase {
        const char* What;
        std::uint16_t Port;
        std::string Address;
        bool Open;
    };
    const TCase cases[] = {
        {"free port on loopback", free, "127.0.0.1", true},
        {"free port on all addresses", free, "0.0.0.0", true},
        {"held on all addresses, probed on loopback", held, "127.0.0.1", false},
        {"held on all addresses, probed on all", held, "0.0.0.0", false},
        {"held on loopback", heldOnLoopback, "127.0.0.1", false},
        {"held on loopback, probed on all", heldOnLoopback, "0.0.0.0", false},
        {"local end of a connection", connectedClient, "127.0.0.1", false},
        {"held only on 127.0.0.2, probed on 127.0.0.1", onlyOn2, "127.0.0.1", true},
        {"port 0 on all addresses: no socket is made", 0, "0.0.0.0", false},
        {"port 0 on loopback: the system picks a port", 0, "127.0.0.1", true},
        {"address not on this machine", free, "192.0.2.1", false},
        {"name that does not resolve", free, tooLongLabel, false},
        {"empty address", free, "", false},
        {"free port on loopback after refused probes", free, "127.0.0.1", true},
    };
    // A scan's probe answers every case in turn: the address it keeps and the socket a
    // refused bind leaves for the next port must never change a verdict.
    TPortProbe probe;
    for (const auto& c : cases) {
        EXPECT_EQ(PortIsOpen(c.Port, c.Address), c.Open) << c.What;
        EXPECT_EQ(probe.IsOpen(c.Port, c.Address), c.Open) << c.What << ", one probe for all";
        EXPECT_EQ(probe.ListenError(c.Port, c.Address), ListenError(c.Port, c.Address)) << c.What;
    }
}

// Both steps count: port 0 on the wildcard makes no socket, so neither bind nor listen
// happen, although Linux would let listen bind an unbound socket by itself.
TEST(CheckPort, SocketStepsAfterRefusedBind)
{
    TBlockingTcpSocket socket;
    socket.Bind("0.0.0.0", "0");
    EXPECT_EQ(socket.LastError(), 0);
    EXPECT_FALSE(socket.Bound());
    socket.Listen();
    EXPECT_NE(socket.LastError(), 0);
    EXPECT_FALSE(socket.Listening());

    // A failed bind is followed by no listen: Linux would bind the socket to the wildcard
    // address on a port of its own and listen there. The socket holds no port afterwards.
    TLoopbackSockets sockets;
    const std::uint16_t held = TLoopbackSockets::LocalPort(sockets.Listen("127.0.0.1"));
    struct TCase {
        const char* Address;
        std::uint16_t Port;
        int BindError;
    };
    const TCase failedBinds[] = {
        {"192.0.2.1", 80, EADDRNOTAVAIL}, // not an address of this machine
        {"127.0.0.1", held, EADDRINUSE},  // held by another socket
    };
    for (const auto& c : failedBinds) {
        TBlockingTcpSocket other;
        other.Bind(c.Address, std::to_string(c.Port));
        EXPECT_EQ(other.LastError(), c.BindError) << c.Address;
        EXPECT_FALSE(other.Bound()) << c.Address;
        other.Listen();
        EXPECT_EQ(other.LastError(), c.BindError) << c.Address;
        EXPECT_FALSE(other.Listening()) << c.Address;
        EXPECT_EQ(other.LocalPort(), 0) << c.Address << ": listen bound the socket by itself";
        other.CloseSocket();
        EXPECT_FALSE(PortIsOpen(c.Port, c.Address)) << c.Address;
    }

    // A successful probe's socket holds the port it was given.
    const std::uint16_t free = TLoopbackSockets::FreePort();
    TBlockingTcpSocket good;
    good.Bind("127.0.0.1", std::to_string(free));
    good.Listen();
    EXPECT_TRUE(good.Bound() && good.Listening());
    EXPECT_EQ(good.LocalPort(), free);
}

TEST(CheckPort, NumericIPv4Text)
{
    for (const char* yes : {"0.0.0.0", "127.0.0.1", "255.255.255.255", "010.1.1.1"})
        EXPECT_TRUE(IsNumericIPv4(yes)) << yes;
    for (const char* no : {"1.2.3.256", "1.2.3", "1.2.3.4.5", "1..2.3", "a.b.c.d", "", "1.2.3.4 ", "::1"})
        EXPECT_FALSE(IsNumericIPv4(no)) << no;
}
