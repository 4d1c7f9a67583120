// quillo-cli holder and portscan --explain, run as a user runs them, on endpoints a child
// program holds on loopback.
#include "support/CliRun.h"
#include "support/EndpointHolderChild.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{

const std::vector<std::string> HolderArgv{"quillo-endpoint-holder", "--cli", "two words"};
const std::string HolderCommandLine = "quillo-endpoint-holder --cli two words";

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(CliHolder, NamesTheChildsPidAndCommandLine)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH, HolderArgv);
    const std::string pid = "pid " + std::to_string(child.Pid());
    struct TCase {
        std::vector<std::string> Args;
        const char* Heading;
        const char* Where;
    };
    const TCase cases[] = {
        {{"holder", std::to_string(child.Ports[0])}, "TCP port", " on 127.0.0.1, LISTEN"},
        {{"holder", std::to_string(child.Ports[1])}, "TCP port", " on ::1, LISTEN"},
        {{"holder", std::to_string(child.Ports[2]), "--udp"}, "UDP port", " on 127.0.0.1, listening"},
        {{"holder", "--udp", "+" + std::to_string(child.Ports[3])}, "UDP port", " on ::1, listening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[1]);
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const auto lines = SplitLines(run.Out);
        ASSERT_GE(lines.size(), 3u) << run.Out;
        EXPECT_EQ(lines[0].rfind(c.Heading, 0), 0u) << lines[0];
        EXPECT_NE(lines[1].find(pid), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(c.Where), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2], "    command line: " + HolderCommandLine);
    }
}

TEST(CliHolder, RefusedPortTextsSayWhyAndExitWithTwo)
{
    struct TCase {
        std::vector<std::string> Args;
        const char* Says;
    };
    const TCase cases[] = {
        {{"holder"}, "holder takes a port number"},
        {{"holder", "0"}, "from 1 to 65535"},
        {{"holder", "70000"}, "from 1 to 65535"},
        {{"holder", "http"}, "\"http\" is not a whole number"},
        {{"holder", "80", "81"}, "extra argument \"81\""},
        {{"holder", "8\x1b[2J"}, "\"8\\x1b[2J\" is not a whole number"}, // the terminal is not steered
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Args.back();
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

TEST(CliHolder, ALowPortIsRefusedForPrivilegeToAnOrdinaryUser)
{
    // In a network namespace of its own nothing holds port 80, so only privilege is left.
    TCliRunOptions options;
    options.NoPrivilegedPorts = true;
    const TCliRun run = RunCli({"holder", "80"}, options);
    if (run.ExitCode == 77)
        GTEST_SKIP() << "no private network namespace can be made here";
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    const auto lines = SplitLines(run.Out);
    ASSERT_GE(lines.size(), 2u) << run.Out;
    EXPECT_EQ(lines[0], "Nothing holds TCP port 80.");
    EXPECT_EQ(lines[1], "No listener can be set up on it now: port 80 is below the unprivileged port start "
                        "(1024) and this process lacks the privilege to bind there (CAP_NET_BIND_SERVICE).");
    // A port above the start is free to the same user in the same kind of namespace.
    const TCliRun high = RunCli({"holder", "8080"}, options);
    EXPECT_NE(high.Out.find("A listener could be set up on it now."), std::string::npos) << high.Out;
}

TEST(CliHolder, PortscanExplainAddsAReasonAndKeepsTheLines)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH, HolderArgv);
    const std::string port = std::to_string(child.Ports[0]);
    const std::vector<std::string> scan{"portscan", "--from", port, "--to", port, "--choice", "close"};
    std::vector<std::string> explained = scan;
    explained.push_back("--explain");
    const TCliRun plain = RunCli(scan);
    const TCliRun why = RunCli(explained);
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    ASSERT_EQ(why.ExitCode, 0) << why.Err;

    // Without the reason lines the output is the plain scan's, byte for byte.
    std::string withoutReasons;
    std::vector<std::string> reasons;
    for (const auto& line : SplitLines(why.Out)) {
        if (line.rfind("\treason: ", 0) == 0)
            reasons.push_back(line);
        else
            withoutReasons += line + "\n";
    }
    EXPECT_EQ(withoutReasons, plain.Out);
    const std::string notOpen = "\t  port " + port + "\t Not Open\n";
    EXPECT_NE(plain.Out.find(notOpen), std::string::npos) << plain.Out;
    // One reason after each "Not Open" line, naming the child.
    const auto lines = SplitLines(why.Out);
    std::size_t notOpenLines = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() >= 9 && lines[i].compare(lines[i].size() - 9, 9, " Not Open") == 0) {
            ++notOpenLines;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].rfind("\treason: in use by ", 0), 0u) << lines[i + 1];
            EXPECT_NE(lines[i + 1].find("pid " + std::to_string(child.Pid())), std::string::npos)
                << lines[i + 1];
        }
    EXPECT_GE(notOpenLines, 1u);
    EXPECT_EQ(reasons.size(), notOpenLines);
}
