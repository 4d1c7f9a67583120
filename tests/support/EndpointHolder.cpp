// A child program that holds one endpoint of each kind on loopback: a TCP listener on
// 127.0.0.1 and on ::1, a bound UDP socket on each. It prints their four ports in that order
// ("<tcp4> <tcp6> <udp4> <udp6>") and holds them until its standard input ends. Its
// arguments do nothing: tests give it some to find in its command line.
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

unsigned Hold(int Family, int Type)
{
    const int fd = ::socket(Family, Type, 0);
    if (fd < 0)
        return 0;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (Family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return 0;
    if (Type == SOCK_STREAM && ::listen(fd, 4) != 0)
        return 0;
    length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return Family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                             : ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

} // namespace

int main()
{
    const unsigned tcp4 = Hold(AF_INET, SOCK_STREAM);
    const unsigned tcp6 = Hold(AF_INET6, SOCK_STREAM);
    const unsigned udp4 = Hold(AF_INET, SOCK_DGRAM);
    const unsigned udp6 = Hold(AF_INET6, SOCK_DGRAM);
    std::printf("%u %u %u %u\n", tcp4, tcp6, udp4, udp6);
    std::fflush(stdout);
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
