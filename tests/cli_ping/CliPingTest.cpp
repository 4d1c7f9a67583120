// quillo-cli check-ip, ping and range as a user runs them: a real child process, its
// exit code, standard output and standard error. Loopback only.
#include "Testbed.h"
#include "net/PingCommand.h"
#include "support/CliRun.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// quillo-cli as an ordinary user (nobody, no capabilities) in a network namespace of its
// own: only loopback, and ping_group_range at the kernel's default "1 0", as on a Debian
// 12 desktop. Helper is the ICMP helper it is to use. Needs root to set up.
TCliRun RunCliAsOrdinaryUser(const std::string& Helper, const std::vector<std::string>& Args)
{
    std::vector<std::string> argv{"unshare",
                                  "--net",
                                  "--",
                                  "sh",
                                  "-c",
                                  "ip link set lo up || exit 77\n"
                                  "exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "
                                  "env QUILLO_ICMP_HELPER=\"$0\" \"$@\"",
                                  Helper,
                                  CliPath()};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return RunProgram(argv);
}

std::string WithoutTimes(const std::string& Out)
{
    return std::regex_replace(Out, std::regex(" in \\d+ msecs"), " in N msecs");
}
} // namespace

TEST(CliPing, CheckIpAnswersByExitCodeOnly)
{
    struct TCase {
        std::string Text;
        int ExitCode;
    };
    for (const TCase& c : {TCase{"10.0.0.1", 0}, TCase{" 1 . 2 . 3 . 4 ", 0}, TCase{"1.2.3", 1},
                           TCase{"256.1.1.1", 1}, TCase{"", 1}}) {
        const TCliRun run = RunCli({"check-ip", c.Text});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << '"' << c.Text << '"';
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
    }
}

// Blanks around the parts pass the validity rule; the lines and the lookup use the parts
// without them, as the window's four fields hold them.
TEST(CliPing, PingWritesTheCommandsLines)
{
    QUILLO_ICMP_TEST();
    for (const char* given : {"127.0.0.1", " 127.0.0.1", "127.0.0.1 ", " 127 . 0 . 0 . 1 "}) {
        const TCliRun run = RunCli({"ping", given});
        EXPECT_EQ(run.ExitCode, 0) << '"' << given << "\" " << run.Err;
        EXPECT_TRUE(
            std::regex_match(run.Out, std::regex("Resolving host '127\\.0\\.0\\.1'\n"
                                                 "Host '127\\.0\\.0\\.1' is 127\\.0\\.0\\.1\n"
                                                 "Sending 56 bytes to 127\\.0\\.0\\.1 \\(127\\.0\\.0\\.1\\)\n"
                                                 "Received 56 bytes from 127\\.0\\.0\\.1 in \\d+ msecs\n")))
            << '"' << given << "\"\n"
            << run.Out;
    }
}

// 0.0.0.0 (what the public address field shows after a failed fetch) is no host: the
// ping is refused with a status code and the range counts it as silent.
TEST(CliPing, ThisNetworkAddressIsNeverReachable)
{
    QUILLO_ICMP_TEST();
    const TCliRun ping = RunCli({"ping", "0.0.0.0"});
    EXPECT_EQ(ping.ExitCode, 1);
    EXPECT_EQ(ping.Out, "Resolving host '0.0.0.0'\nHost '0.0.0.0' is 0.0.0.0\nBad Destination\n"
                        "Cannot ping host (0.0.0.0) : Bad Destination. Status = 0\n");
    const TCliRun range = RunCli({"range", "0.0.0.0", "0.0.0.0"});
    EXPECT_EQ(range.ExitCode, 1); // nothing answered
    EXPECT_EQ(range.Out, "Testing For Range of IP\n\n");
}

TEST(CliPing, RangeWritesHeadingAndOkLinesInOrder)
{
    QUILLO_ICMP_TEST();
    const TCliRun run = RunCli({"range", "127.0.0.253", "1.1.1.255"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Testing For Range of IP\n\n"
                       "Test Ip  127.0.0.253  Ok\nTest Ip  127.0.0.254  Ok\nTest Ip  127.0.0.255  Ok\n");
}

// The wider forms sweep loopback as the window's form does: the same heading and lines,
// ascending whatever order a list gives.
TEST(CliPing, RangeTakesBlocksSpansAndLists)
{
    QUILLO_ICMP_TEST();
    char listName[] = "/tmp/quillo-range-list-XXXXXX";
    const int fd = mkstemp(listName);
    ASSERT_GE(fd, 0);
    const std::string list = "# lab\n127.0.3.9\n\n  127.0.3.4/31  # pair\n127.0.3.9\n";
    ASSERT_EQ(write(fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    close(fd);
    struct TCase {
        std::vector<std::string> Args;
        std::string Lines;
    };
    const std::vector<TCase> cases = {
        {{"range", "127.0.3.0/30"}, "127.0.3.1 127.0.3.2"},
        {{"range", "127.0.3.254-127.0.4.1", "--retries", "1"}, "127.0.3.254 127.0.3.255 127.0.4.0 127.0.4.1"},
        {{"range", "--from", "127.0.3.7", "--to", "127.0.3.8", "--rate", "50"}, "127.0.3.7 127.0.3.8"},
        {{"range", "--list", listName, "--timeout", "500"}, "127.0.3.4 127.0.3.5 127.0.3.9"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[1]);
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        std::string expected = "Testing For Range of IP\n\n";
        std::size_t at = 0;
        while (at < c.Lines.size()) {
            const std::size_t blank = std::min(c.Lines.find(' ', at), c.Lines.size());
            expected += "Test Ip  " + c.Lines.substr(at, blank - at) + "  Ok\n";
            at = blank + 1;
        }
        EXPECT_EQ(run.Out, expected);
    }
    unlink(listName);
}

// --json: one document with what was asked, what answered and the counts, and the exit
// status says whether anything answered.
TEST(CliPing, RangeJsonNamesTheAskedAndAnsweringAddresses)
{
    QUILLO_ICMP_TEST();
    const auto compact = [](std::string Text) {
        Text.erase(std::remove_if(Text.begin(), Text.end(), [](char c) { return c == ' ' || c == '\n'; }),
                   Text.end());
        return Text;
    };
    const TCliRun run = RunCli({"--json", "range", "127.0.3.0/30", "--retries", "1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string json = compact(run.Out);
    for (const char* member : {"\"verb\":\"range\"", "\"form\":\"cidr\"", "\"asked\":[\"127.0.3.0/30\"]",
                               "\"first\":\"127.0.3.1\"", "\"last\":\"127.0.3.2\"", "\"address_count\":2",
                               "\"answering\":[\"127.0.3.1\",\"127.0.3.2\"]", "\"answering_count\":2",
                               "\"silent_count\":0", "\"icmp_permitted\":true", "\"send_errors\":0",
                               "\"retries\":1", "\"timeout_ms\":300", "\"elapsed_ms\":"})
        EXPECT_NE(json.find(member), std::string::npos) << member << " in " << run.Out;
    EXPECT_EQ(run.Out.find("Test Ip"), std::string::npos);

    // 0.0.0.0/8 is never reachable: nothing answers, exit status 1, an empty set.
    const TCliRun none = RunCli({"--json", "range", "0.0.0.1-0.0.0.3"});
    EXPECT_EQ(none.ExitCode, 1) << none.Err;
    const std::string noneJson = compact(none.Out);
    EXPECT_NE(noneJson.find("\"asked\":[\"0.0.0.1\",\"0.0.0.3\"]"), std::string::npos) << none.Out;
    EXPECT_NE(noneJson.find("\"answering\":[]"), std::string::npos) << none.Out;
    EXPECT_NE(noneJson.find("\"silent_count\":3"), std::string::npos) << none.Out;

    // The window's form carries the same members, without the pace.
    const TCliRun window = RunCli({"--json", "range", "127.0.3.7", "1.1.1.8"});
    EXPECT_EQ(window.ExitCode, 0) << window.Err;
    const std::string windowJson = compact(window.Out);
    EXPECT_NE(windowJson.find("\"form\":\"window\""), std::string::npos) << window.Out;
    EXPECT_NE(windowJson.find("\"answering\":[\"127.0.3.7\",\"127.0.3.8\"]"), std::string::npos)
        << window.Out;
    EXPECT_EQ(windowJson.find("\"rate\""), std::string::npos) << window.Out;
}

TEST(CliPing, RefusedInputGoesToStandardErrorWithExitCode2)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Out, Err;
    };
    const TCase cases[] = {
        {{"ping", ""}, "", "There is no site to PING.\n"},
        {{"ping", "1.2.3"}, "", "Ping Ip Not Legal \n"},
        {{"range", "1.2.3", "1.2.3.4"}, "", "First Ping Ip Not Legal \n"},
        {{"range", "1.2.3.4", "x"}, "", "Second Ping Ip Not Legal \n"},
        // the order is checked after the heading, as in the window
        {{"range", "127.0.0.9", "127.0.0.8"},
         "Testing For Range of IP\n\n",
         "Second Ip is smaller the first Ip \n"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Err;
        EXPECT_EQ(run.Out, c.Out) << c.Err;
        EXPECT_EQ(run.Err, c.Err);
    }
}

// Where no ICMP socket may be opened the range says so once, after its heading, instead of
// listing nothing; the window writes the same line.
TEST(CliPing, RangeSaysSoWhenPingingIsNotPermitted)
{
    const TCliRun run = RunCli({"range", "127.0.0.1", "127.0.0.3"}, TIcmpPermission::None);
    if (run.ExitCode == 77)
        GTEST_SKIP() << "no network namespace may be made here";
    EXPECT_EQ(run.ExitCode, 3) << run.Err; // not permitted
    EXPECT_EQ(run.Out, "Testing For Range of IP\n\n" + std::string(PingText::PingNotPermitted) + "\n");
    EXPECT_NE(std::string(PingText::PingNotPermitted).find("net.ipv4.ping_group_range"), std::string::npos);
    EXPECT_NE(std::string(PingText::PingNotPermitted).find("cap_net_raw"), std::string::npos);
}

// The Debian 12 case: an ordinary user whose groups ping_group_range leaves out. With the
// packaged helper (a copy given cap_net_raw) ping and range work and write exactly the
// lines of a direct socket; --verbose names the way. Without it, the reason is plain.
TEST(CliPing, OrdinaryUserPingsThroughTheHelperWithTheSameLines)
{
    if (geteuid() != 0 || Testbed::InsideIcmpNamespace())
        GTEST_SKIP()
            << "needs root: gives a copy of the ICMP helper cap_net_raw and runs quillo-cli as nobody "
               "in a network namespace of its own";
    char dir[] = "/tmp/quillo-helper-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    chmod(dir, 0755);
    const std::string helper = std::string(dir) + "/quillo-icmp-helper";
    {
        std::ifstream from(QUILLO_ICMP_HELPER_PATH, std::ios::binary);
        std::ofstream to(helper, std::ios::binary);
        to << from.rdbuf();
    }
    chmod(helper.c_str(), 0755);
    struct TCleanup {
        std::string Helper, Dir;
        ~TCleanup()
        {
            unlink(Helper.c_str());
            rmdir(Dir.c_str());
        }
    } cleanup{helper, dir};
    const TCliRun setcap = RunProgram({"setcap", "cap_net_raw+ep", helper});
    if (setcap.ExitCode != 0)
        GTEST_SKIP() << "cannot give the helper cap_net_raw here: " << setcap.Err;

    const TCliRun direct = RunCli({"ping", "127.0.0.1"});
    ASSERT_EQ(direct.ExitCode, 0) << direct.Err;
    const TCliRun ping = RunCliAsOrdinaryUser(helper, {"--verbose", "ping", "127.0.0.1"});
    if (ping.ExitCode == 77 || ping.Err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no network namespace can be made here: " << ping.Err;
    EXPECT_EQ(ping.ExitCode, 0) << ping.Err;
    EXPECT_EQ(ping.Err, "quillo-cli: ICMP echo through the ICMP helper " + helper + "\n");
    EXPECT_EQ(WithoutTimes(ping.Out), WithoutTimes(direct.Out));

    const TCliRun range = RunCliAsOrdinaryUser(helper, {"range", "127.0.0.1", "1.1.1.4"});
    EXPECT_EQ(range.ExitCode, 0) << range.Err;
    EXPECT_EQ(range.Err, "");
    EXPECT_EQ(range.Out, "Testing For Range of IP\n\nTest Ip  127.0.0.1  Ok\nTest Ip  127.0.0.2  Ok\n"
                         "Test Ip  127.0.0.3  Ok\nTest Ip  127.0.0.4  Ok\n");

    // The build tree's helper has no capability: no way is left, and quillo-cli says why.
    const std::string reason =
        "quillo-cli: ICMP echo is not available: net.ipv4.ping_group_range is \"1 0\", which "
        "leaves out this user's groups; this process has no cap_net_raw for a raw ICMP "
        "socket; the ICMP helper " QUILLO_ICMP_HELPER_PATH " cannot send either (it needs "
        "cap_net_raw: setcap cap_net_raw+ep " QUILLO_ICMP_HELPER_PATH ")\n";
    const TCliRun noPing = RunCliAsOrdinaryUser(QUILLO_ICMP_HELPER_PATH, {"ping", "127.0.0.1"});
    EXPECT_EQ(noPing.ExitCode, 3); // not permitted
    EXPECT_EQ(noPing.Out, "Resolving host '127.0.0.1'\nHost '127.0.0.1' is 127.0.0.1\n"
                          "Unable to get IPv4 ICMP handle\n"
                          "Cannot ping host (127.0.0.1) : General failure. Status = 0\n");
    EXPECT_EQ(noPing.Err, reason);
    const TCliRun noRange = RunCliAsOrdinaryUser(QUILLO_ICMP_HELPER_PATH, {"range", "127.0.0.1", "1.1.1.4"});
    EXPECT_EQ(noRange.ExitCode, 3);
    EXPECT_EQ(noRange.Out, "Testing For Range of IP\n\n" + std::string(PingText::PingNotPermitted) + "\n");
    EXPECT_EQ(noRange.Err, reason);
}
