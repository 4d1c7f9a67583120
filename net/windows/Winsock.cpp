#include "net/windows/WideText.h"

#include <winsock2.h>

namespace
{
// WSAStartup at the first socket call, WSACleanup when the process ends.
class TWinsock
{
  public:
    TWinsock()
    {
        WSADATA data{};
        FReady = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~TWinsock()
    {
        if (FReady)
            ::WSACleanup();
    }
    TWinsock(const TWinsock&) = delete;
    TWinsock& operator=(const TWinsock&) = delete;
    bool Ready() const { return FReady; }

  private:
    bool FReady = false;
};
} // namespace

bool WinsockReady()
{
    static const TWinsock winsock;
    return winsock.Ready();
}
