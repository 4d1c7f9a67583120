// Every verb that can refuse its input does so the same way: exit code 2, the message on
// standard error and nothing at all on standard output. A real child process each time.
#include "support/CliRun.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

std::string Shown(const std::vector<std::string>& Args)
{
    std::string text = "quillo-cli";
    for (const auto& a : Args)
        text += " '" + a + "'";
    return text;
}
} // namespace

TEST(CliRefusedInput, EveryVerbExits2WithTheMessageOnStandardErrorOnly)
{
    struct TCase {
        std::vector<std::string> Args;
        // The window's message where the window has one; otherwise any text will do.
        std::optional<std::string> Err;
    };
    const TCase cases[] = {
        {{"portscan", "--from", "x"}, "First Port To Scan: \"x\" is not a whole number.\n"},
        {{"portscan", "--from", "1", "--to", "8O"},
         "Up to this Port to Scan: \"8O\" is not a whole number.\n"},
        {{"portscan", "--from", "1.5"}, "First Port To Scan: \"1.5\" is not a whole number.\n"},
        {{"portscan", "--choice", "most"}, std::nullopt},
        {{"portscan", "--from"}, std::nullopt},
        // One port rule: decimal digits from 0 to 65535, nothing else, each option once.
        {{"portscan", "--from", "65536"},
         "First Port To Scan: Port 65536 is not a port: ports go from 0 to 65535.\n"},
        {{"portscan", "--to", "-0"},
         "Up to this Port to Scan: Port -0 is not a port: ports go from 0 to 65535.\n"},
        {{"portscan", "--from", "-1"},
         "First Port To Scan: Port -1 is not a port: ports go from 0 to 65535.\n"},
        {{"portscan", "--from", "0x1F90"}, "First Port To Scan: \"0x1F90\" is not a whole number.\n"},
        {{"portscan", "--to", " 80"}, "Up to this Port to Scan: \" 80\" is not a whole number.\n"},
        {{"portscan", "--from", "99999999999999999999999"}, std::nullopt},
        {{"portscan", "--from", "1", "--from", "2"}, "portscan: --from is given twice\n"},
        {{"portscan", "--remote=yes"}, std::nullopt},
        {{"holder", "0x50"}, "\"0x50\" is not a whole number.\n"},
        {{"holder", "-0"}, "Port -0 is not a port: ports go from 1 to 65535.\n"},
        {{"holder", "80", "--udp=1"}, std::nullopt},
        // One address rule: a literal IPv4 or IPv6 address.
        {{"portscan", "--address", "300.1.1.1"}, std::nullopt},
        {{"portscan", "--address", ""}, std::nullopt},
        {{"portscan", "--address", "localhost"}, std::nullopt},
        {{"portscan", "--address", std::string(100000, '1')}, std::nullopt},
        {{"portscan", "--address", "127.0.0.1", "--address", "::1"}, std::nullopt},
        {{"ping", ""}, "There is no site to PING.\n"},
        {{"ping", "1.2.3"}, "Ping Ip Not Legal \n"},
        {{"ping", "127.0.0.256"}, "Ping Ip Not Legal \n"},
        {{"ping"}, std::nullopt},
        {{"range", "1.2.3", "1.2.3.4"}, "First Ping Ip Not Legal \n"},
        {{"range", "127.0.0.1", "127.0.0.x"}, "Second Ping Ip Not Legal \n"},
        {{"range", "127.0.0.1"}, std::nullopt},
        // The window writes its heading before this refusal; the command line writes nothing.
        {{"range", "10.50.0.9", "10.50.0.7"}, std::nullopt},
        {{"range", "10.0.0.5/16"}, "\"10.0.0.5/16\" has host bits set; the block is 10.0.0.0/16\n"},
        {{"range", "10.0.0.0/15"},
         "\"10.0.0.0/15\" holds 131072 addresses; one sweep takes at most 65536 (a /16)\n"},
        {{"range", "10.0.9.200-10.0.3.7"}, "The start 10.0.9.200 comes after the end 10.0.3.7\n"},
        {{"range", "--from", "10.0.0.0", "--to", "10.1.0.0"},
         "10.0.0.0-10.1.0.0 holds 65537 addresses; one sweep takes at most 65536 (a /16)\n"},
        {{"range", "--from", "10.0.0.1"}, std::nullopt},
        {{"range", "10.0.0.0/24", "--rate", "0"}, std::nullopt},
        {{"range", "10.0.0.0/24", "--retries", "11"}, std::nullopt},
        {{"range", "10.0.0.0/24", "10.0.1.0/24"}, std::nullopt},
        {{"range", "127.0.0.1", "127.0.0.3", "--rate", "5"}, std::nullopt},
        {{"range", "--list", "/nonexistent/quillo-list"},
         "Cannot read /nonexistent/quillo-list: No such file or directory\n"},
        {{"lookup", ""}, "There is no name or address to look up.\n"},
        {{"lookup"}, std::nullopt},
        {{"find"}, std::nullopt},
        {{"ports", "extra"}, std::nullopt},
        {{"info", "extra"}, std::nullopt},
        {{"ipconfig", "extra"}, std::nullopt},
        {{"check-ip"}, std::nullopt},
        {{"--version", "extra"}, std::nullopt},
        {{"no-such-verb"}, std::nullopt},
        {{}, std::nullopt},
        {{"ping", "127.0.0.1", "--rtf"}, std::nullopt},
        // A report option twice, or two reports in one file, would lose one silently.
        {{"--rtf", "/nonexistent/a", "--rtf", "/nonexistent/b", "ping", "127.0.0.1"},
         "--rtf is given twice\n"},
        {{"ping", "127.0.0.1", "--rtf", "/nonexistent/r", "--html", "/nonexistent/../nonexistent/r"},
         "--rtf and --html name the same file, /nonexistent/r\n"},
        {{"snapshot", "--json", "/nonexistent/a", "--json", "/nonexistent/b"}, std::nullopt},
        {{"snapshot", "--json="}, std::nullopt},
        {{"snapshot", "--json", ""}, std::nullopt},
        // No verb at all: only --json and a report option.
        {{"--rtf", "/nonexistent/r"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.Args));
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        if (c.Err)
            EXPECT_EQ(run.Err, *c.Err);
        else
            EXPECT_NE(run.Err, "");
    }
}
