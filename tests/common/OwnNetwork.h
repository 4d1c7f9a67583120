#pragma once
// Moves the calling thread into a network namespace of its own, with only a loopback
// interface, for tests that read the whole TCP table: there the table holds the test's
// own sockets and nothing that tests running beside it open or close. Threads started
// afterwards by this thread (scan workers) and child processes (quillo-cli, ss) share it.
// The destructor moves the thread back to the namespace it came from.
//
// Where no namespace can be made (no root, no user namespaces) the test stays in the
// machine's namespace and Why() says why; the caller decides whether to go on there.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class TOwnNetwork
{
  public:
    TOwnNetwork()
    {
        FOriginal = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (FOriginal < 0) {
            FWhy = std::string("cannot open this thread's network namespace: ") + std::strerror(errno);
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0) {
            FWhy = std::string("no network namespace can be made here: ") + std::strerror(errno);
            return;
        }
        FMade = true;
        if (!LoopbackUp()) {
            FWhy = std::string("the namespace's loopback interface stays down: ") + std::strerror(errno);
            Leave();
        }
    }
    ~TOwnNetwork()
    {
        Leave();
        if (FOriginal >= 0)
            ::close(FOriginal);
    }
    TOwnNetwork(const TOwnNetwork&) = delete;
    TOwnNetwork& operator=(const TOwnNetwork&) = delete;

    bool Made() const { return FMade; }
    const std::string& Why() const { return FWhy; }

  private:
    static bool LoopbackUp()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (up) {
            request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
            up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        ::close(fd);
        return up;
    }
    void Leave()
    {
        if (FMade && FOriginal >= 0)
            ::setns(FOriginal, CLONE_NEWNET);
        FMade = false;
    }

    int FOriginal = -1;
    bool FMade = false;
    std::string FWhy;
};
