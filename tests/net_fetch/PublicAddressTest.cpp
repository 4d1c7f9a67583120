#include "net/PublicAddress.h"
#include "support/LocalHttpsFixture.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>

// Every fetch here goes to the local server on 127.0.0.1, trusted through its own CA.
class PublicAddressFetch : public TLocalHttpsTest
{
  public:
    using TLocalHttpsTest::Server;
};

// The request carries the request line and exactly three headers, in this order; the
// host name goes out as the TLS server name.
TEST_F(PublicAddressFetch, SendsExactlyTheRequestLineAndThreeHeaders)
{
    EXPECT_EQ(GetPublicAddress(Server->Url("ok", "localhost")), "1.2.3.4\n");
    const auto requests = Server->Requests("ok");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(),
              "GET / HTTP/1.1\r\n"
              "Host: localhost:" +
                  std::to_string(Server->Port("ok")) +
                  "\r\n"
                  "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; Quillo)\r\n"
                  "\r\n");
    const auto names = Server->ServerNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "localhost");
}

// A 2xx body comes back as sent, line break included; other answers are failures; a
// declared 8-bit character set is read into UTF-8.
TEST_F(PublicAddressFetch, AnswersByStatusAndCharacterSet)
{
    EXPECT_EQ(GetPublicAddress(Server->Url("ok")), "1.2.3.4\n");
    EXPECT_EQ(GetPublicAddress(Server->Url("notfound")), "error");
    EXPECT_EQ(GetPublicAddress(Server->Url("latin1")), "caf\xC3\xA9 \xC3\xBF\n");
}

// Without the test CA the server's certificate has no trusted issuer; with a CA file that
// does not exist nothing can be trusted either.
TEST_F(PublicAddressFetch, RejectsACertificateWithoutItsAuthority)
{
    const auto before = Server->Requests("ok").size();
    unsetenv("QUILLO_CA_FILE");
    EXPECT_EQ(GetPublicAddress(Server->Url("ok")), "error");
    setenv("QUILLO_CA_FILE", "/nonexistent/quillo-ca.pem", 1);
    EXPECT_EQ(GetPublicAddress(Server->Url("ok")), "error");
    EXPECT_EQ(Server->Requests("ok").size(), before) << "a request went out over an untrusted connection";
}

// Nine redirects are followed to the answer; the tenth redirect response ends the call
// with an empty result.
TEST_F(PublicAddressFetch, FollowsNineRedirectsAndStopsAtTheTenth)
{
    const auto before9 = Server->Requests("redirect9").size();
    const auto before10 = Server->Requests("redirect10").size();
    EXPECT_EQ(GetPublicAddress(Server->Url("redirect9")), "end of chain\n");
    EXPECT_EQ(Server->Requests("redirect9").size() - before9, 10u);
    EXPECT_EQ(GetPublicAddress(Server->Url("redirect10")), "");
    const auto requests = Server->Requests("redirect10");
    ASSERT_EQ(requests.size() - before10, 10u);
    EXPECT_EQ(requests.back().substr(0, 20), "GET /r/9 HTTP/1.1\r\nH");
}

// A cookie set by a redirect goes back on the next request of the same call, and is
// forgotten when the call ends.
TEST_F(PublicAddressFetch, ReplaysACookieWithinOneCallOnly)
{
    const auto before = Server->Requests("cookie").size();
    EXPECT_EQ(GetPublicAddress(Server->Url("cookie")), "5.6.7.8\n");
    EXPECT_EQ(GetPublicAddress(Server->Url("cookie")), "5.6.7.8\n");
    const auto requests = Server->Requests("cookie");
    ASSERT_EQ(requests.size() - before, 4u);
    for (std::size_t call = 0; call < 2; ++call) {
        const auto& first = requests[before + 2 * call];
        const auto& second = requests[before + 2 * call + 1];
        EXPECT_EQ(first.find("Cookie:"), std::string::npos) << first;
        EXPECT_EQ(second.substr(0, 20), "GET /next HTTP/1.1\r\n");
        EXPECT_NE(second.find("\r\nCookie: quillo=crumb\r\n"), std::string::npos) << second;
        // The three headers keep their order around the cookie.
        EXPECT_LT(second.find("\r\nHost: "), second.find("\r\nAccept: "));
        EXPECT_LT(second.find("\r\nAccept: "), second.find("\r\nUser-Agent: "));
    }
}

// Nothing listens, or the URL is no URL at all: "error", quickly.
TEST_F(PublicAddressFetch, FailsWithoutAServer)
{
    // Nothing listens on port 1 of the loopback address: the connection is refused.
    EXPECT_EQ(GetPublicAddress("https://127.0.0.1:1"), "error");
    EXPECT_EQ(GetPublicAddress(""), "error");
    EXPECT_EQ(GetPublicAddress("not a url"), "error");
    EXPECT_EQ(GetPublicAddress("file:///etc/hostname"), "error");
}

// Silence ends the call about 3 s after the last byte: a server that never answers,
// one that stalls the TLS handshake, and one that stops halfway through the body. Gaps
// shorter than that are waited out, however long the whole answer takes. The four run
// side by side to keep the test short.
TEST_F(PublicAddressFetch, SilenceOfThreeSecondsEndsTheCall)
{
    using TClock = std::chrono::steady_clock;
    struct TOutcome {
        std::string Result;
        double Seconds;
    };
    auto fetch = [](std::string Url) {
        const auto start = TClock::now();
        std::string result = GetPublicAddress(Url);
        return TOutcome{result, std::chrono::duration<double>(TClock::now() - start).count()};
    };
    auto silent = std::async(std::launch::async, fetch, Server->Url("silent"));
    auto handshake = std::async(std::launch::async, fetch, Server->Url("handshake"));
    auto burst = std::async(std::launch::async, fetch, Server->Url("burst"));
    auto trickle = std::async(std::launch::async, fetch, Server->Url("trickle"));

    for (auto* outcome : {&silent, &handshake, &burst}) {
        const TOutcome o = outcome->get();
        EXPECT_EQ(o.Result, "error");
        EXPECT_GT(o.Seconds, 2.5);
        EXPECT_LT(o.Seconds, 10.0);
        std::printf("silence ended the call after %.2f s\n", o.Seconds);
    }
    const TOutcome slow = trickle.get();
    EXPECT_EQ(slow.Result, "1.2.3.4\n");
    EXPECT_GT(slow.Seconds, 3.5);
}

// Through a relay that delays every chunk by more than a second the handshake alone takes
// over 3 s, yet the peer is never silent that long: the fetch succeeds. An answer that
// comes one byte every 2 s is never silent either, and the call ends at its 10 s cap:
// whether the bytes are the server's body or the relay's TLS stream.
TEST_F(PublicAddressFetch, SlowLinksSucceedAndTricklesEndAtTheCap)
{
    using TClock = std::chrono::steady_clock;
    struct TOutcome {
        std::string Result;
        double Seconds;
    };
    auto fetch = [](std::string Url) {
        const auto start = TClock::now();
        std::string result = GetPublicAddress(Url);
        return TOutcome{result, std::chrono::duration<double>(TClock::now() - start).count()};
    };
    auto slowLink = std::async(std::launch::async, fetch, Server->Url("slowlink"));
    auto byteTrickle = std::async(std::launch::async, fetch, Server->Url("bytetrickle"));
    auto drip = std::async(std::launch::async, fetch, Server->Url("drip"));

    const TOutcome slow = slowLink.get();
    EXPECT_EQ(slow.Result, "1.2.3.4\n");
    EXPECT_GT(slow.Seconds, 3.0); // the relay did delay it
    std::printf("the slow link answered after %.2f s\n", slow.Seconds);
    for (auto* outcome : {&byteTrickle, &drip}) {
        const TOutcome trickled = outcome->get();
        EXPECT_EQ(trickled.Result, "error");
        EXPECT_GT(trickled.Seconds, 9.5);
        EXPECT_LT(trickled.Seconds, 12.0);
        std::printf("the trickle ended after %.2f s\n", trickled.Seconds);
    }
}

namespace
{

// The goto port's URL that redirects to Target.
std::string RedirectTo(const std::string& Target)
{
    std::string encoded;
    for (const unsigned char c : Target) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return PublicAddressFetch::Server->Url("goto") + "/?to=" + encoded;
}

} // namespace

// A redirect is followed to https only. One to plain http (whose answer anyone on the path
// could write) or any other scheme ends the call with "error" before anything is asked
// there, and says why, showing no secret of the target; https targets on the same local
// address are followed. Why is left as it was when nothing was refused.
TEST_F(PublicAddressFetch, FollowsRedirectsToHttpsOnly)
{
    const std::string plain = "127.0.0.1:" + std::to_string(Server->Port("plain"));
    const std::string refused = " was refused: redirects are followed to https only";
    const struct {
        std::string Target;
        std::string Result;
        std::string Why;
    } cases[] = {
        {"http://" + plain + "/", "error", "a redirect to http://" + plain + "/" + refused},
        {"http://quillo:hunter2@" + plain + "/steal?token=s3cret#here", "error",
         "a redirect to http://" + plain + "/steal" + refused},
        {"ftp://" + plain + "/", "error", "a redirect to ftp://" + plain + "/" + refused},
        {Server->Url("ok") + "/", "1.2.3.4\n", "untouched"},
        {Server->Url("ok", "localhost") + "/", "1.2.3.4\n", "untouched"},
        {"/elsewhere", "9.9.9.9\n", "untouched"},
    };
    const auto plainAsked = Server->Requests("plain").size();
    for (const auto& c : cases) {
        std::string why = "untouched";
        const std::atomic<bool> never{false};
        EXPECT_EQ(GetPublicAddress(RedirectTo(c.Target), never, why), c.Result) << c.Target;
        EXPECT_EQ(why, c.Why) << c.Target;
    }
    EXPECT_EQ(Server->Requests("plain").size(), plainAsked) << "a request went out over plain http";
}

// A URL as snapshots and reports show it: no user name, password, query or fragment, in
// whichever combination and whatever characters the secrets hold.
TEST(PublicAddressUrl, ShownWithoutSecrets)
{
    const struct {
        const char* Url;
        const char* Shown;
    } cases[] = {
        {"https://api.example.net", "https://api.example.net"},
        {"https://user:pass@api.example.net:8443/ip?key=s3cret#frag", "https://api.example.net:8443/ip"},
        {"https://user@api.example.net", "https://api.example.net"},
        {"https://a@b:p@ss@api.example.net/x", "https://api.example.net/x"},
        {"https://api.example.net/path@not-user", "https://api.example.net/path@not-user"},
        {"https://api.example.net?u=a@b.c/d", "https://api.example.net"},
        {"https://api.example.net#u@h/x", "https://api.example.net"},
        {"https://[::1]:8443/?t=1", "https://[::1]:8443/"},
        {"/relative?token=1", "/relative"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlWithoutSecrets(c.Url), c.Shown) << c.Url;
}

// Which addresses a redirect from a public one may not lead to.
TEST(PublicAddressUrl, LocalAndPrivateAddresses)
{
    for (const char* local : {"127.0.0.1",
                              "127.255.0.9",
                              "10.1.2.3",
                              "172.16.0.1",
                              "172.31.255.255",
                              "192.168.1.1",
                              "169.254.169.254",
                              "100.64.0.1",
                              "100.127.255.254",
                              "0.0.0.0",
                              "224.0.0.1",
                              "255.255.255.255",
                              "::1",
                              "::",
                              "fe80::1",
                              "FEBF::1",
                              "fc00::5",
                              "fd12:3456::1",
                              "::ffff:127.0.0.1",
                              "::ffff:10.0.0.1",
                              "",
                              "not an address",
                              "1.2.3",
                              "1.2.3.4.5",
                              "256.1.1.1"})
        EXPECT_TRUE(IsLocalOrPrivateAddress(local)) << local;
    for (const char* open : {"1.2.3.4", "8.8.8.8", "172.15.255.255", "172.32.0.1", "192.169.0.1",
                             "100.63.255.255", "100.128.0.0", "169.253.0.1", "11.0.0.1", "223.255.255.255",
                             "2001:db8::1", "fec0::1", "::ffff:8.8.8.8"})
        EXPECT_FALSE(IsLocalOrPrivateAddress(open)) << open;
}

TEST(PublicAddressUrl, EnvironmentOverridesTheBuiltInService)
{
    unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
    const std::string builtIn = PublicAddressUrl();
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u) << builtIn;
    setenv("QUILLO_PUBLIC_ADDRESS_URL", "https://127.0.0.1:8443", 1);
    EXPECT_EQ(PublicAddressUrl(), "https://127.0.0.1:8443");
    setenv("QUILLO_PUBLIC_ADDRESS_URL", "", 1);
    EXPECT_EQ(PublicAddressUrl(), builtIn);
    unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
}

// A fetch that is asked to stop ends with "error" long before silence would end it, and
// a stop that comes after the answer changes nothing.
TEST_F(PublicAddressFetch, StopEndsAWaitingFetch)
{
    std::atomic<bool> stop{false};
    auto silent =
        std::async(std::launch::async, [&] { return GetPublicAddress(Server->Url("silent"), stop); });
    // Give it time to connect and send its request.
    EXPECT_EQ(silent.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    stop = true;
    ASSERT_EQ(silent.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(silent.get(), "error");

    std::atomic<bool> notStopped{false};
    EXPECT_EQ(GetPublicAddress(Server->Url("ok"), notStopped), "1.2.3.4\n");
}
