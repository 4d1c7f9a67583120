// quillo-cli check-ip, ping and range as a user runs them: a real child process, its
// exit code, standard output and standard error. Loopback only.
#include "Testbed.h"
#include "net/PingCommand.h"
#include "support/CliRun.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Command as an ordinary user (nobody, no capabilities). OwnNetwork: in a network namespace
// of its own with only loopback, and ping_group_range at the kernel's default "1 0", as on
// a Debian 12 desktop; else in this process's namespace (the testbed's). Needs root.
TCliRun RunAsNobody(const std::vector<std::string>& Command, bool OwnNetwork = true,
                    const TCliRunOptions& Options = {})
{
    std::vector<std::string> argv;
    if (OwnNetwork)
        argv = {"unshare", "--net", "--", "sh", "-c", "ip link set lo up || exit 77\nexec \"$@\"", "sh"};
    for (const char* word :
         {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all"})
        argv.push_back(word);
    argv.insert(argv.end(), Command.begin(), Command.end());
    return RunProgram(argv, Options);
}

// quillo-cli and, when asked, the ICMP helper copied into a folder of the test's own, laid
// out as installed: DIR/bin/quillo-cli and the helper where it looks, beside itself
// (../libexec/quillo/ as in the build tree). Capable: the helper's copy gets cap_net_raw.
// Owner: who owns the folder and everything in it. Removed at the end.
struct TInstalledCopy {
    std::string Dir, Cli, Helper;
    std::string Why; // why it could not be made; empty when it was
    TInstalledCopy(bool WithHelper, bool Capable, uid_t Owner = 0)
    {
        char dir[] = "/tmp/quillo-install-XXXXXX";
        if (!mkdtemp(dir)) {
            Why = "mkdtemp failed";
            return;
        }
        Dir = dir;
        chmod(dir, 0755);
        const std::filesystem::path cli(CliPath());
        const auto fromBin = std::filesystem::relative(QUILLO_ICMP_HELPER_PATH, cli.parent_path());
        Cli = Dir + "/bin/quillo-cli";
        Helper = (std::filesystem::path(Dir + "/bin") / fromBin).lexically_normal().string();
        std::filesystem::create_directories(Dir + "/bin");
        std::filesystem::copy_file(cli, Cli);
        if (WithHelper) {
            std::filesystem::create_directories(std::filesystem::path(Helper).parent_path());
            std::filesystem::copy_file(QUILLO_ICMP_HELPER_PATH, Helper);
        }
        RunProgram({"chmod", "-R", "u=rwX,go=rX", Dir});
        if (Owner != 0)
            RunProgram({"chown", "-R", std::to_string(Owner) + ":" + std::to_string(Owner), Dir});
        if (WithHelper && Capable) {
            const TCliRun setcap = RunProgram({"setcap", "cap_net_raw+ep", Helper});
            if (setcap.ExitCode != 0)
                Why = "cannot give the helper cap_net_raw here: " + setcap.Err;
        }
    }
    ~TInstalledCopy()
    {
        if (!Dir.empty())
            std::filesystem::remove_all(Dir);
    }
};

#define QUILLO_NEEDS_ROOT_FOR_NOBODY()                                                                       \
    do {                                                                                                     \
        if (geteuid() != 0 || Testbed::InsideIcmpNamespace())                                                \
            GTEST_SKIP() << "needs root: copies quillo-cli and the ICMP helper into a folder of its own, "   \
                            "gives the helper cap_net_raw and runs quillo-cli as nobody";                    \
    } while (0)

std::string Compact(std::string Text)
{
    Text.erase(std::remove_if(Text.begin(), Text.end(), [](char c) { return c == ' ' || c == '\n'; }),
               Text.end());
    return Text;
}

// The whole number a compact JSON document holds for Member, -1 when it has none.
long long JsonNumber(const std::string& Json, const std::string& Member)
{
    const std::string key = "\"" + Member + "\":";
    const std::size_t at = Json.find(key);
    if (at == std::string::npos)
        return -1;
    return std::atoll(Json.c_str() + at + key.size());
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
        // a refused range writes nothing on standard output, not even its heading
        {{"range", "127.0.0.9", "127.0.0.8"}, "", "Second Ip is smaller the first Ip \n"},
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
// packaged helper (a copy given cap_net_raw, installed beside quillo-cli) ping and range
// work and write exactly the lines of a direct socket; --verbose names the way. Without
// the capability, the reason is plain, and names the setcap that would mend it.
TEST(CliPing, OrdinaryUserPingsThroughTheHelperWithTheSameLines)
{
    QUILLO_NEEDS_ROOT_FOR_NOBODY();
    const TInstalledCopy installed(true, true);
    if (!installed.Why.empty())
        GTEST_SKIP() << installed.Why;

    const TCliRun direct = RunCli({"ping", "127.0.0.1"});
    ASSERT_EQ(direct.ExitCode, 0) << direct.Err;
    const TCliRun ping = RunAsNobody({installed.Cli, "--verbose", "ping", "127.0.0.1"});
    if (ping.ExitCode == 77 || ping.Err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no network namespace can be made here: " << ping.Err;
    EXPECT_EQ(ping.ExitCode, 0) << ping.Err;
    EXPECT_EQ(ping.Err, "quillo-cli: ICMP echo through the ICMP helper " + installed.Helper + "\n");
    EXPECT_EQ(WithoutTimes(ping.Out), WithoutTimes(direct.Out));

    const TCliRun range = RunAsNobody({installed.Cli, "range", "127.0.0.1", "1.1.1.4"});
    EXPECT_EQ(range.ExitCode, 0) << range.Err;
    EXPECT_EQ(range.Err, "");
    EXPECT_EQ(range.Out, "Testing For Range of IP\n\nTest Ip  127.0.0.1  Ok\nTest Ip  127.0.0.2  Ok\n"
                         "Test Ip  127.0.0.3  Ok\nTest Ip  127.0.0.4  Ok\n");

    // A helper without the capability: no way is left, and quillo-cli says why.
    const TInstalledCopy incapable(true, false);
    const std::string reason =
        "quillo-cli: ICMP echo is not available: net.ipv4.ping_group_range is \"1 0\", which "
        "leaves out this user's groups; this process has no cap_net_raw for a raw ICMP "
        "socket; the ICMP helper " +
        incapable.Helper + " cannot send either (it needs cap_net_raw: setcap cap_net_raw+ep " +
        incapable.Helper + ")\n";
    const TCliRun noPing = RunAsNobody({incapable.Cli, "ping", "127.0.0.1"});
    EXPECT_EQ(noPing.ExitCode, 3); // not permitted
    EXPECT_EQ(noPing.Out, "Resolving host '127.0.0.1'\nHost '127.0.0.1' is 127.0.0.1\n"
                          "Unable to get IPv4 ICMP handle\n"
                          "Cannot ping host (127.0.0.1) : General failure. Status = 0\n");
    EXPECT_EQ(noPing.Err, reason);
    const TCliRun noRange = RunAsNobody({incapable.Cli, "range", "127.0.0.1", "1.1.1.4"});
    EXPECT_EQ(noRange.ExitCode, 3);
    EXPECT_EQ(noRange.Out, "Testing For Range of IP\n\n" + std::string(PingText::PingNotPermitted) + "\n");
    EXPECT_EQ(noRange.Err, reason);
}

// An installed quillo-cli starts no helper but the one beside it: not one an environment
// variable names, not the build tree's. And it advises giving a helper cap_net_raw only
// where nobody but root could have put that file there.
TEST(CliPing, InstalledProgramsTakeOnlyTheHelperBesideThem)
{
    QUILLO_NEEDS_ROOT_FOR_NOBODY();
    const TInstalledCopy capable(true, true);
    if (!capable.Why.empty())
        GTEST_SKIP() << capable.Why;
    const std::string helperFromBin =
        std::filesystem::relative(QUILLO_ICMP_HELPER_PATH, std::filesystem::path(CliPath()).parent_path());
    struct TCase {
        const char* What;
        bool WithHelper;
        uid_t Owner;
        bool NameCapableHelper; // QUILLO_ICMP_HELPER names the capable copy
        std::string ErrTail;    // how the reason ends, after the helper's path
    };
    const TCase cases[] = {
        {"no helper beside it, another named", false, 0, true,
         " cannot be started: No such file or directory\n"},
        {"no helper beside it", false, 0, false, " cannot be started: No such file or directory\n"},
        {"a helper in a folder nobody owns", true, 65534, false,
         " cannot send either (it needs cap_net_raw; it is not root-owned all the way up to /, so it must "
         "not "
         "be given that)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TInstalledCopy installed(c.WithHelper, false, c.Owner);
        std::vector<std::string> command{installed.Cli, "ping", "127.0.0.1"};
        if (c.NameCapableHelper)
            command.insert(command.begin(), {"env", "QUILLO_ICMP_HELPER=" + capable.Helper});
        const TCliRun run = RunAsNobody(command);
        if (run.ExitCode == 77 || run.Err.find("unshare:") != std::string::npos)
            GTEST_SKIP() << "no network namespace can be made here: " << run.Err;
        EXPECT_EQ(run.ExitCode, 3) << run.Err;
        const std::string own =
            installed.Dir + "/" + (std::filesystem::path("bin") / helperFromBin).lexically_normal().string();
        EXPECT_NE(run.Err.find("the ICMP helper " + own + c.ErrTail), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find(QUILLO_ICMP_HELPER_PATH), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find(capable.Dir), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find("setcap"), std::string::npos) << run.Err;
    }
}

// A program beside quillo-cli that writes lines but not the helper's ("y" forever) is no
// helper: ping ends with the reason instead of reading it for ever.
TEST(CliPing, AHelperThatDoesNotSpeakTheProtocolEndsThePing)
{
    QUILLO_NEEDS_ROOT_FOR_NOBODY();
    const TInstalledCopy installed(true, false);
    if (!installed.Why.empty())
        GTEST_SKIP() << installed.Why;
    std::filesystem::copy_file("/usr/bin/yes", installed.Helper,
                               std::filesystem::copy_options::overwrite_existing);
    const TCliRun run = RunAsNobody({installed.Cli, "ping", "127.0.0.1"});
    if (run.ExitCode == 77 || run.Err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no network namespace can be made here: " << run.Err;
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_NE(run.Err.find("the ICMP helper " + installed.Helper + " did not say it was ready within 5 s"),
              std::string::npos)
        << run.Err;
}

// Through the helper a sweep keeps to its budget: it says before it starts how long the
// range takes at the helper's rate, takes at least the time that rate gives, and loses no
// address on the way.
TEST(CliPing, SweepThroughTheHelperKeepsToItsRate)
{
    QUILLO_NEEDS_ROOT_FOR_NOBODY();
    const TInstalledCopy installed(true, true);
    if (!installed.Why.empty())
        GTEST_SKIP() << installed.Why;
    // 1022 addresses; all but the first burst of 256 wait for the rate of 1000 a second.
    const TCliRun run = RunAsNobody({installed.Cli, "--json", "range", "127.0.4.0/22", "--rate", "1000000"});
    if (run.ExitCode == 77 || run.Err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no network namespace can be made here: " << run.Err;
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err,
              "quillo-cli: the ICMP helper sends at most 1000 echo requests a second: 1022 addresses "
              "take up to 1 s\n");
    const std::string json = Compact(run.Out);
    EXPECT_EQ(JsonNumber(json, "answering_count"), 1022) << run.Out;
    EXPECT_EQ(JsonNumber(json, "send_errors"), 0) << run.Out;
    EXPECT_EQ(JsonNumber(json, "unsent_count"), 0) << run.Out;
    EXPECT_EQ(JsonNumber(json, "helper_rate"), 1000) << run.Out;
    EXPECT_EQ(JsonNumber(json, "expected_ms"), 1022 + 300) << run.Out;
    EXPECT_GE(JsonNumber(json, "elapsed_ms"), (1022 - 256) * 1000 / 1000 - 50) << run.Out;
}

// An ordinary user sweeps more of the testbed's routed block through the helper than it
// has entries: the helper frees each entry when its time-out passes and the sweep keeps to
// the helper's pace, so no request fails and every answering address is found.
TEST(CliPing, WideSweepThroughTheHelperLosesNoAddress)
{
    QUILLO_NEEDS_ROOT_FOR_NOBODY();
    QUILLO_TESTBED_TEST();
    const TInstalledCopy installed(true, true);
    if (!installed.Why.empty())
        GTEST_SKIP() << installed.Why;
    const TCliRun run =
        RunAsNobody({installed.Cli, "--json", "range", "10.214.0.0/19"}, false, {.TimeoutSeconds = 60});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err,
              "quillo-cli: the ICMP helper sends at most 1000 echo requests a second: 8190 addresses "
              "take up to 8 s\n");
    std::string expected; // those of the testbed's answering addresses inside the /19
    for (int k = 0; k * 211 + 7 < 8191; ++k)
        expected += "\"" + Testbed::RoutedAnswering()[static_cast<std::size_t>(k)] + "\",";
    const std::string json = Compact(run.Out);
    EXPECT_NE(json.find("\"answering\":[" + expected.substr(0, expected.size() - 1) + "]"), std::string::npos)
        << run.Out;
    EXPECT_EQ(JsonNumber(json, "send_errors"), 0) << run.Out;
    EXPECT_EQ(JsonNumber(json, "unsent_count"), 0) << run.Out;
    EXPECT_EQ(JsonNumber(json, "requests_sent"), 8190) << run.Out;
}

// Addresses no request could be sent to (no route to them) make an incomplete sweep: exit
// code 4 whatever answered, counted apart from the silent ones.
TEST(CliPing, SweepWithUnsentAddressesIsNoSuccess)
{
    QUILLO_TESTBED_TEST();
    char listName[] = "/tmp/quillo-range-list-XXXXXX";
    const int fd = mkstemp(listName);
    ASSERT_GE(fd, 0);
    // 10.214.0.7 answers, 10.214.0.8 is silent, 10.216.0.0/24 has no route in the testbed.
    const std::string list = "10.214.0.7\n10.214.0.8\n10.216.0.1\n10.216.0.2\n";
    ASSERT_EQ(write(fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    close(fd);
    const TCliRun run = RunCli({"--json", "range", "--list", listName});
    unlink(listName);
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    EXPECT_NE(run.Err.find("quillo-cli: the sweep is incomplete: 2 of 4 addresses could not be sent an echo "
                           "request (IP status 11002)\n"),
              std::string::npos)
        << run.Err;
    const std::string json = Compact(run.Out);
    EXPECT_EQ(JsonNumber(json, "answering_count"), 1) << run.Out;
    EXPECT_EQ(JsonNumber(json, "silent_count"), 1) << run.Out;
    EXPECT_EQ(JsonNumber(json, "unsent_count"), 2) << run.Out;
    EXPECT_NE(json.find("\"code\":4"), std::string::npos) << run.Out;
}

// --rate paces the requests: a sweep of 200 addresses at 100 a second cannot be over
// before 199 intervals of 10 ms have passed, whatever answers.
TEST(CliPing, RateSetsTheSweepsPace)
{
    QUILLO_TESTBED_TEST();
    const auto start = std::chrono::steady_clock::now();
    const TCliRun run = RunCli({"range", "10.214.0.1-10.214.0.200", "--rate", "100", "--timeout", "50"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Testing For Range of IP\n\nTest Ip  10.214.0.7  Ok\n");
    EXPECT_GE(took, std::chrono::milliseconds(1990 - 5)); // the pace lets 5 ms go at once
}
// A request that failed carries the IP status code of the failure its text names, in the
// testbed: a silent host times out, the unreachable one is answered "host unreachable".
TEST(CliPing, PingJsonNamesTheStatusOfItsFailure)
{
    QUILLO_TESTBED_TEST();
    const std::pair<int, unsigned> cases[] = {{Testbed::SilentHost, 11010u},
                                              {Testbed::UnreachableHost, 11003u}};
    for (const auto& [host, status] : cases) {
        const std::string address = Testbed::Net + std::to_string(host);
        const TCliRun run = RunCli({"--json", "ping", address});
        EXPECT_EQ(run.ExitCode, 1) << address << "\n" << run.Err;
        EXPECT_NE(run.Out.find("\"replied\": false"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("\"status\": " + std::to_string(status) + ","), std::string::npos)
            << address << "\n"
            << run.Out;
    }
}
