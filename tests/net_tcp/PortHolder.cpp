// A child program for the TCP table tests, built under a name of its own: it listens on
// 127.0.0.1, connects to itself twice, prints "<listen port> <client port> <client port>"
// and holds everything until its standard input ends.
#include "LoopbackSockets.h"

#include <cstdio>

int main()
{
    TLoopbackSockets sockets;
    int listener = sockets.Listen();
    auto first = sockets.Connect(listener);
    auto second = sockets.Connect(listener);
    std::printf("%u %u %u\n", TLoopbackSockets::LocalPort(listener), TLoopbackSockets::LocalPort(first.first),
                TLoopbackSockets::LocalPort(second.first));
    std::fflush(stdout);
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
