#pragma once
// A host on a loopback address that answers ICMP echo itself, each reply sent a set delay
// after its request came in: a slow host, without any traffic shaping in the kernel.
// Only for a network namespace of the test's own (TOwnNetwork), where the kernel's own
// echo answers are switched off first (IgnoreKernelEcho), so this is the only answer.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Writes a value under /proc/sys/net of the calling thread's network namespace. Only ever
// called inside a namespace the test made.
inline bool SetNamespaceSysctl(const std::string& Name, const std::string& Value)
{
    std::ofstream file("/proc/sys/net/" + Name);
    file << Value;
    file.flush();
    return static_cast<bool>(file);
}

class TSlowHost
{
  public:
    TSlowHost(const std::string& Address, std::chrono::milliseconds Delay) : FDelay(Delay)
    {
        FFd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        // Bound to its address, the socket sees only requests to it and answers from it.
        if (FFd < 0 || ::inet_pton(AF_INET, Address.c_str(), &self.sin_addr) != 1 ||
            ::bind(FFd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
            FWhy = "no raw ICMP socket on " + Address + ": " + std::strerror(errno);
            return;
        }
        FThread = std::thread([this] { Run(); });
    }
    ~TSlowHost()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FFd >= 0)
            ::close(FFd);
    }
    TSlowHost(const TSlowHost&) = delete;
    TSlowHost& operator=(const TSlowHost&) = delete;

    bool Ready() const { return FThread.joinable(); }
    const std::string& Why() const { return FWhy; }
    int RepliesSent() const { return FSent; }

    // Waits (bounded) until Count replies have gone out.
    bool WaitForReplies(int Count, std::chrono::seconds Limit = std::chrono::seconds(10)) const
    {
        const auto end = std::chrono::steady_clock::now() + Limit;
        while (FSent < Count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FSent >= Count;
    }

  private:
    struct TPending {
        std::chrono::steady_clock::time_point Due;
        sockaddr_in To{};
        std::vector<std::uint8_t> Reply; // the ICMP message, checksum set
    };

    static std::uint16_t Checksum(const std::uint8_t* Data, std::size_t Size)
    {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i + 1 < Size; i += 2)
            sum += static_cast<std::uint32_t>(Data[i] << 8 | Data[i + 1]);
        if (Size % 2)
            sum += static_cast<std::uint32_t>(Data[Size - 1] << 8);
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        return static_cast<std::uint16_t>(~sum);
    }

    void Run()
    {
        // Bounded: a test that forgets to end it still sees it stop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::deque<TPending> pending;
        while (!FStop && std::chrono::steady_clock::now() < end) {
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, 2) > 0) {
                std::uint8_t packet[2048];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(FFd, packet, sizeof packet, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &fromLength);
                const std::size_t ihl = n > 0 ? (packet[0] & 0x0fu) * 4u : 0;
                if (n > 0 && ihl >= 20 && static_cast<std::size_t>(n) >= ihl + 8 &&
                    packet[ihl] == 8 /* echo request */) {
                    TPending answer;
                    answer.Due = std::chrono::steady_clock::now() + FDelay;
                    answer.To = from;
                    answer.Reply.assign(packet + ihl, packet + n);
                    answer.Reply[0] = 0; // echo reply
                    answer.Reply[2] = answer.Reply[3] = 0;
                    const std::uint16_t sum = Checksum(answer.Reply.data(), answer.Reply.size());
                    answer.Reply[2] = static_cast<std::uint8_t>(sum >> 8);
                    answer.Reply[3] = static_cast<std::uint8_t>(sum & 0xff);
                    pending.push_back(std::move(answer));
                }
            }
            while (!pending.empty() && pending.front().Due <= std::chrono::steady_clock::now()) {
                const TPending& answer = pending.front();
                if (::sendto(FFd, answer.Reply.data(), answer.Reply.size(), 0,
                             reinterpret_cast<const sockaddr*>(&answer.To), sizeof answer.To) >= 0)
                    ++FSent;
                pending.pop_front();
            }
        }
    }

    std::chrono::milliseconds FDelay; // from request to reply, ms
    int FFd = -1;
    std::string FWhy;
    std::atomic<bool> FStop{false};
    std::atomic<int> FSent{0};
    std::thread FThread;
};
