#pragma once
// The endpoint holder (support/EndpointHolder.cpp) as a child process of the test: started
// with the arguments given, its four ports read, ended when the object goes.
#include "support/PipedChild.h"

#include <array>
#include <cstdint>
#include <cstdio>

class TEndpointHolderChild
{
  public:
    TEndpointHolderChild(const std::string& Path, std::vector<std::string> Argv)
        : FChild(Path, std::move(Argv))
    {
        unsigned p[4] = {};
        if (std::sscanf(FChild.FirstLine.c_str(), "%u %u %u %u", &p[0], &p[1], &p[2], &p[3]) != 4)
            throw std::runtime_error("the endpoint holder said nothing");
        for (int i = 0; i < 4; ++i)
            Ports[i] = static_cast<std::uint16_t>(p[i]);
    }

    pid_t Pid() const { return FChild.Pid(); }
    // TCP on 127.0.0.1, TCP on ::1, UDP on 127.0.0.1, UDP on ::1; 0 where it failed.
    std::array<std::uint16_t, 4> Ports{};

  private:
    TPipedChild FChild;
};
