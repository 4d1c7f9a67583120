// The ICMP helper: its request reader, and the program itself as Quillo drives it.
#include "Testbed.h"
#include "net/IcmpHelperRequest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::uint32_t Address(int A, int B, int C, int D)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(A), static_cast<std::uint8_t>(B),
                               static_cast<std::uint8_t>(C), static_cast<std::uint8_t>(D)};
    std::uint32_t a;
    std::memcpy(&a, b, 4);
    return a;
}

struct THelperRun {
    std::string Output;
    int ExitCode = -1; // -1: killed after the time limit
};

// Runs the helper with Input on standard input (closed after it) and collects what it
// writes until it ends. Bounded: a helper that runs on is killed by its pid.
// The helper as a child of ours: its standard input and output are pipes, nothing else
// is passed on. Pid -1 when it could not be started (nothing is left open then).
struct THelperChild {
    pid_t Pid = -1;
    int In = -1, Out = -1; // our ends: its standard input and its standard output
};

THelperChild StartHelper()
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return {};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char path[] = QUILLO_ICMP_HELPER_PATH;
    char* argv[] = {path, nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return {};
    }
    return {pid, in[1], out[0]};
}

THelperRun RunHelper(const std::string& Input)
{
    const THelperChild child = StartHelper();
    THelperRun run;
    if (child.Pid < 0) {
        run.Output = "cannot start the helper";
        return run;
    }
    const pid_t pid = child.Pid;
    std::signal(SIGPIPE, SIG_IGN); // a helper that ended early must not end the test
    [[maybe_unused]] const ssize_t written = write(child.In, Input.data(), Input.size());
    close(child.In);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{child.Out, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[512];
        const ssize_t n = read(child.Out, chunk, sizeof chunk);
        if (n <= 0)
            break;
        run.Output.append(chunk, static_cast<std::size_t>(n));
    }
    close(child.Out);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
    }
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = Text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(Text.substr(start, end - start));
    return lines;
}
} // namespace

TEST(IcmpHelperRequest, AcceptedLinesAndTheirCanonicalForm)
{
    TIcmpHelperRequest quit;
    quit.Kind = TIcmpHelperRequest::TKind::Quit;
    struct TCase {
        const char* Line;
        TIcmpHelperRequest Expected;
    };
    using K = TIcmpHelperRequest::TKind;
    const TCase cases[] = {
        {"quit", quit},
        {"echo 0 127.0.0.1 300 0 0 0 0", {K::Echo, 0, Address(127, 0, 0, 1), 300, 0, 0, 0, 0}},
        {"echo 65535 255.255.255.255 60000 65499 255 255 2",
         {K::Echo, 65535, Address(255, 255, 255, 255), 60000, 65499, 255, 255, 2}},
        {"echo 7 10.0.0.1 1 56 64 0 2", {K::Echo, 7, Address(10, 0, 0, 1), 1, 56, 64, 0, 2}},
        {"echo 300 0.0.0.0 4000 32 1 16 0", {K::Echo, 300, Address(0, 0, 0, 0), 4000, 32, 1, 16, 0}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto request = ParseIcmpHelperRequest(c.Line, error);
        ASSERT_TRUE(request) << c.Line << ": " << error;
        EXPECT_EQ(*request, c.Expected) << c.Line;
        // One spelling per request: what Quillo writes is what was read.
        EXPECT_EQ(FormatIcmpHelperRequest(*request), c.Line);
    }
    // 10.0.0.1 goes out as the bytes 10, 0, 0, 1 in that order.
    std::string error;
    const auto request = ParseIcmpHelperRequest("echo 1 10.0.0.1 300 0 0 0 0", error);
    ASSERT_TRUE(request);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &request->Destination, 4);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{10, 0, 0, 1}));
}

TEST(IcmpHelperRequest, EverythingElseIsRefusedWithAReason)
{
    struct TCase {
        std::string Line;
        const char* Error;
    };
    const TCase cases[] = {
        {"", "unknown request"},
        {"ping 1 127.0.0.1 300 0 0 0 0", "unknown request"},
        {"ECHO 1 127.0.0.1 300 0 0 0 0", "unknown request"},
        {"quit ", "unknown request"},
        {"echo 1 127.0.0.1 300 0 0 0", "echo takes SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS"},
        {"echo 1 127.0.0.1 300 0 0 0 0 0", "echo takes SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS"},
        {"echo  1 127.0.0.1 300 0 0 0 0", "echo takes SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS"},
        {"echo 1 127.0.0.1 300 0 0 0 0 ", "echo takes SEQ ADDRESS TIMEOUT SIZE TTL TOS FLAGS"},
        {"echo 65536 127.0.0.1 300 0 0 0 0", "bad sequence"},
        {"echo -1 127.0.0.1 300 0 0 0 0", "bad sequence"},
        {"echo +1 127.0.0.1 300 0 0 0 0", "bad sequence"},
        {"echo 01 127.0.0.1 300 0 0 0 0", "bad sequence"},
        {"echo 1 127.0.0.256 300 0 0 0 0", "bad address"},
        {"echo 1 127.0.0.01 300 0 0 0 0", "bad address"},
        {"echo 1 127.0.0 300 0 0 0 0", "bad address"},
        {"echo 1 127.0.0.1. 300 0 0 0 0", "bad address"},
        {"echo 1 127..0.1 300 0 0 0 0", "bad address"},
        {"echo 1 0x7f.0.0.1 300 0 0 0 0", "bad address"},
        {"echo 1 localhost 300 0 0 0 0", "bad address"},
        {"echo 1 127.0.0.1 0 0 0 0 0", "bad timeout"},
        {"echo 1 127.0.0.1 60001 0 0 0 0", "bad timeout"},
        {"echo 1 127.0.0.1 300 65500 0 0 0", "bad size"},
        {"echo 1 127.0.0.1 300 99999999999999999999 0 0 0", "bad size"},
        {"echo 1 127.0.0.1 300 0 256 0 0", "bad ttl or tos"},
        {"echo 1 127.0.0.1 300 0 0 256 0", "bad ttl or tos"},
        {"echo 1 127.0.0.1 300 0 0 0 1", "bad flags"},
        {"echo 1 127.0.0.1 300 0 0 0 3", "bad flags"},
        {"echo 1 127.0.0.1 300 0 0 0 0\r", "bad flags"},
        {std::string("echo 1 127.0.0.1 300 0 0 0 0\0", 29), "bad flags"},
        {std::string(65, 'x'), "line too long"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseIcmpHelperRequest(c.Line, error)) << c.Line;
        EXPECT_EQ(error, c.Error) << c.Line;
    }
}

TEST(IcmpHelperRequest, AnswersAreReadStrictly)
{
    using K = TIcmpHelperAnswer::TKind;
    auto reply = ParseIcmpHelperAnswer("reply 7 127.0.0.1 56 123456789012");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Kind, K::Reply);
    EXPECT_EQ(reply->Sequence, 7);
    EXPECT_EQ(reply->Source, Address(127, 0, 0, 1));
    EXPECT_EQ(reply->DataSize, 56u);
    EXPECT_EQ(reply->Received, 123456789012);
    auto error = ParseIcmpHelperAnswer("error 9 11003 10.0.0.1 5");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Kind, K::Error);
    EXPECT_EQ(error->Status, 11003u);
    EXPECT_EQ(ParseIcmpHelperAnswer("unavailable no cap_net_raw")->Text, "no cap_net_raw");
    EXPECT_EQ(ParseIcmpHelperAnswer("failed 3 11050")->Status, 11050u);
    for (const char* bad : {"", "reply", "reply 7 127.0.0.1 56", "sent", "sent x", "timeout 65536", "ready ",
                            "error 9 11003 10.0.0 5", "reply 1 127.0.0.1 1 99999999999999999999"})
        EXPECT_FALSE(ParseIcmpHelperAnswer(bad)) << bad;
}

// A list of addresses, then the end of input: every request is confirmed, every reply
// written, and the helper ends by itself.
TEST(IcmpHelperProgram, AnswersAListOfAddressesAndEndsWithItsInput)
{
    QUILLO_ICMP_TEST();
    const auto run = RunHelper("echo 1 127.0.0.1 2000 8 0 0 0\necho 2 127.0.0.2 2000 0 64 0 2\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    auto lines = Lines(run.Output);
    ASSERT_EQ(lines.size(), 5u) << run.Output;
    EXPECT_EQ(lines[0], "ready");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
              (std::vector<std::string>{"sent 1", "sent 2"}));
    std::vector<TIcmpHelperAnswer> replies;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        auto answer = ParseIcmpHelperAnswer(lines[i]);
        ASSERT_TRUE(answer) << lines[i];
        EXPECT_EQ(answer->Kind, TIcmpHelperAnswer::TKind::Reply) << lines[i];
        replies.push_back(*answer);
    }
    std::sort(replies.begin(), replies.end(), [](auto& a, auto& b) { return a.Sequence < b.Sequence; });
    EXPECT_EQ(replies[0].Source, Address(127, 0, 0, 1));
    EXPECT_EQ(replies[0].DataSize, 8u);
    EXPECT_EQ(replies[1].Source, Address(127, 0, 0, 2));
    EXPECT_EQ(replies[1].DataSize, 0u);
    // Stamped with the clock this process reads too.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(replies[0].Received, now);
    EXPECT_GT(replies[0].Received, now - std::int64_t{20'000'000'000});
}

// A bad line ends the helper before it sends anything more: what came before it is done,
// nothing after it is.
TEST(IcmpHelperProgram, RefusesABadLineAndEnds)
{
    QUILLO_ICMP_TEST();
    struct TCase {
        std::string Input;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"echo 1 127.0.0.300 300 0 0 0 0\necho 2 127.0.0.1 300 0 0 0 0\n", {"ready", "refused bad address"}},
        {"hello\n", {"ready", "refused unknown request"}},
        {std::string(100, '1'), {"ready", "refused line too long"}},
        {"quit\necho 2 127.0.0.1 300 0 0 0 0\n", {"ready"}},
    };
    for (const auto& c : cases) {
        const auto run = RunHelper(c.Input);
        EXPECT_EQ(Lines(run.Output), c.Expected) << c.Input;
        EXPECT_EQ(run.ExitCode, c.Expected.size() == 1 ? 0 : 2) << c.Input;
    }
}

// The budget the helper keeps: a burst of 256 requests, then one a millisecond; bytes
// likewise, the largest echo every 2 ms after a burst of 1 MiB. An idle spell never
// earns more than the burst.
TEST(IcmpHelperBudget, BurstThenTheSustainedRate)
{
    using namespace std::chrono;
    const auto t0 = steady_clock::time_point() + hours(1);
    const std::uint64_t small = IcmpHelperDatagramBytes(0),
                        largest = IcmpHelperDatagramBytes(IcmpHelperMaxSize);
    struct TCase {
        const char* What;
        std::uint64_t Bytes;
        int Burst;                 // requests that go at once
        nanoseconds SteadySpacing; // between requests after the burst
    };
    const TCase cases[] = {
        {"small requests", small, 256, milliseconds(1)},
        {"the largest requests", largest, 16, nanoseconds(largest * 1'000'000'000 / (500 * 65536))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TIcmpHelperBudget budget(t0);
        for (int i = 0; i < c.Burst; ++i) {
            ASSERT_EQ(budget.When(c.Bytes, t0), t0) << i;
            budget.Take(c.Bytes, t0);
        }
        // After the burst, requests go at the sustained rate only: 1,000 of them take
        // 1,000 spacings, give or take one.
        auto at = t0;
        for (int i = 0; i < 1000; ++i) {
            const auto when = budget.When(c.Bytes, at);
            ASSERT_GT(when, at) << i;
            at = when;
            budget.Take(c.Bytes, at);
        }
        EXPECT_GE(at - t0, 999 * c.SteadySpacing);
        EXPECT_LE(at - t0, 1001 * c.SteadySpacing);
        // A long pause refills the burst, and no more than it.
        const auto later = at + hours(1);
        for (int i = 0; i < c.Burst; ++i) {
            ASSERT_EQ(budget.When(c.Bytes, later), later) << i;
            budget.Take(c.Bytes, later);
        }
        EXPECT_GT(budget.When(c.Bytes, later), later);
    }
}

// The helper itself keeps the budget whatever its caller writes: requests written all at
// once go out no faster than it allows, and every one of them is answered or times out.
TEST(IcmpHelperProgram, KeepsItsBudgetAndAnswersEveryRequest)
{
    QUILLO_ICMP_TEST();
    struct TCase {
        const char* What;
        int Count;
        std::uint32_t Size;
        std::chrono::milliseconds AtLeast; // what the budget makes the requests take
    };
    const TCase cases[] = {
        // 600 - 256 requests beyond the burst at 1,000 a second.
        {"many small requests", 600, 0, std::chrono::milliseconds(344 - 20)},
        // 120 x 65,527 bytes less the burst of 1 MiB, at 32,768,000 bytes a second.
        {"the largest requests", 120, IcmpHelperMaxSize, std::chrono::milliseconds(208 - 20)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string input;
        for (int i = 0; i < c.Count; ++i)
            input += "echo " + std::to_string(i) + " 127.0.0." + std::to_string(1 + i % 200) + " 5000 " +
                     std::to_string(c.Size) + " 0 0 0\n";
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunHelper(input);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.ExitCode, 0) << run.Output.substr(0, 500);
        EXPECT_GE(took, c.AtLeast);
        std::vector<int> sent(static_cast<std::size_t>(c.Count)), ended(static_cast<std::size_t>(c.Count));
        for (const std::string& line : Lines(run.Output)) {
            const auto answer = ParseIcmpHelperAnswer(line);
            ASSERT_TRUE(answer) << line;
            using K = TIcmpHelperAnswer::TKind;
            ASSERT_TRUE(answer->Kind == K::Ready || answer->Sequence < c.Count) << line;
            if (answer->Kind == K::Sent)
                ++sent[answer->Sequence];
            if (answer->Kind == K::Reply || answer->Kind == K::Error || answer->Kind == K::Timeout)
                ++ended[answer->Sequence];
        }
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 1), c.Count);
        EXPECT_EQ(std::count(ended.begin(), ended.end(), 1), c.Count);
    }
}

// The input may end without a newline after the last request: it is a request like the
// others.
TEST(IcmpHelperProgram, TakesALastRequestWithoutANewline)
{
    QUILLO_ICMP_TEST();
    const auto run = RunHelper("echo 1 127.0.0.1 2000 0 0 0 0\necho 2 127.0.0.2 2000 24 0 0 0");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    auto lines = Lines(run.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ready");
    lines.erase(lines.begin());
    // Replies may come before the next request is confirmed; their times are left out.
    for (std::string& line : lines)
        if (line.rfind("reply ", 0) == 0)
            line.erase(line.rfind(' '));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"reply 1 127.0.0.1 0", "reply 2 127.0.0.2 24", "sent 1", "sent 2"}));
}

// Once it says it is ready the helper holds no capability, not even one it could regain,
// and nothing it might start could gain one.
TEST(IcmpHelperProgram, HoldsNoPrivilegeOnceReady)
{
    const THelperChild child = StartHelper();
    ASSERT_GE(child.Pid, 0) << "cannot start the helper";
    const pid_t pid = child.Pid;
    std::string said;
    pollfd p{child.Out, POLLIN, 0};
    while (said.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
        char chunk[256];
        const ssize_t n = read(child.Out, chunk, sizeof chunk);
        if (n <= 0)
            break;
        said.append(chunk, static_cast<std::size_t>(n));
    }
    std::ifstream statusFile("/proc/" + std::to_string(pid) + "/status");
    std::string status((std::istreambuf_iterator<char>(statusFile)), std::istreambuf_iterator<char>());
    close(child.In); // the helper ends with its input
    close(child.Out);
    int ended = 0;
    waitpid(pid, &ended, 0);
    if (said.rfind("unavailable", 0) == 0)
        GTEST_SKIP() << "the helper may open no ICMP socket here: " << said;
    ASSERT_EQ(said, "ready\n");
    for (const char* field :
         {"NoNewPrivs:\t1\n", "CapInh:\t0000000000000000\n", "CapPrm:\t0000000000000000\n",
          "CapEff:\t0000000000000000\n", "CapAmb:\t0000000000000000\n"})
        EXPECT_NE(status.find(field), std::string::npos) << field << " in\n" << status;
}
