#pragma once
// A test suite whose fetches go to one local HTTPS server for the whole suite, trusted
// through the server's own CA (QUILLO_CA_FILE).
#include "support/LocalHttpsServer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

class TLocalHttpsTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { Server = std::make_unique<TLocalHttpsServer>(); }
    static void TearDownTestSuite() { Server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(Server->Ready()) << Server->StartError();
        setenv("QUILLO_CA_FILE", Server->CaFile().c_str(), 1);
        unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
    }

    static inline std::unique_ptr<TLocalHttpsServer> Server;
};
