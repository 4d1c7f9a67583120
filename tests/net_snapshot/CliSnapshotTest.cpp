// quillo-cli snapshot as a user runs it, in a network namespace of its own (no route, no
// gateway: nothing leaves it), and the input it refuses.
#include "support/CliRun.h"
#include "support/Isolated.h"
#include "support/LocalHttpsServer.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

TEST(CliSnapshot, OfflineFindingsAndReports)
{
    setenv("QUILLO_PUBLIC_ADDRESS_URL", "https://127.0.0.1:1/", 1);
    const std::string html = "/tmp/quillo-snapshot-" + std::to_string(getpid()) + ".html";
    const TCliRun run = RunCli({"snapshot", "--lookup", "localhost", "--html", html}, TIcmpPermission::None);
    unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
    if (run.ExitCode == 77)
        GTEST_SKIP() << "no network namespace can be made here";
    // Findings: exit code 1.
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    for (const char* line : {"No default route: nothing beyond the local networks can be reached.",
                             "No public address: the fetch failed.", "Lookup of localhost:\t",
                             "Interfaces:", "Listening endpoints:", "Quillo:\t"})
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
    EXPECT_EQ(run.Out.find("Nothing looks wrong."), std::string::npos);
    std::ifstream in(html);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("No default route"), std::string::npos);
    std::remove(html.c_str());
}

// The document saved with --json FILE, and the one a bare --json prints, hold to the
// schema docs/snapshot.md describes.
TEST(CliSnapshot, JsonHoldsToTheSchema)
{
    setenv("QUILLO_PUBLIC_ADDRESS_URL", "https://127.0.0.1:1/", 1);
    const std::string file = "/tmp/quillo-snapshot-" + std::to_string(getpid()) + ".json";
    const TCliRun saved =
        RunCli({"snapshot", "--lookup", "localhost", "--json", file}, TIcmpPermission::None);
    const TCliRun printed = RunCli({"snapshot", "--json", "--lookup", "localhost"}, TIcmpPermission::None);
    unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
    if (saved.ExitCode == 77)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(saved.ExitCode, 1) << saved.Err;
    EXPECT_EQ(printed.ExitCode, 1) << printed.Err;
    const std::string stdoutFile = file + ".out";
    {
        std::ofstream out(stdoutFile);
        out << printed.Out;
    }
    for (const std::string& document : {file, stdoutFile}) {
        const TCliRun check = RunProgram({"python3", CHECK_SCHEMA, SNAPSHOT_SCHEMA, document});
        if (check.ExitCode == 77)
            GTEST_SKIP() << check.Out;
        EXPECT_EQ(check.ExitCode, 0) << document << "\n" << check.Out << check.Err;
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"No default route: nothing beyond the local networks can be reached.\""),
              std::string::npos)
        << text.str();
    EXPECT_NE(printed.Out.find("\"verb\": \"snapshot\""), std::string::npos) << printed.Out;
    std::remove(file.c_str());
    std::remove(stdoutFile.c_str());
}

// The service's URL carries a user name, a password, a query and a fragment, and answers
// with a redirect to plain http that carries more: the snapshot's lines and its JSON show
// the URL and the refused redirect without any of them.
TEST(CliSnapshot, ShowsUrlsWithoutTheirSecrets)
{
    std::string why;
    const auto output = RunIsolated(
        ConnectedBox(),
        [] {
            TLocalHttpsServer server;
            if (!server.Ready())
                return "server: " + server.StartError();
            setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
            const std::string port = std::to_string(server.Port("goto"));
            const std::string plain = std::to_string(server.Port("plain"));
            setenv("QUILLO_PUBLIC_ADDRESS_URL",
                   ("https://quillo:hunter2@127.0.0.1:" + port +
                    "/?to=http%3A%2F%2Fquillo%3Ahunter2%40127.0.0.1%3A" + plain +
                    "%2Fsteal%3Ftoken%3Ds3cret%23frag&token=s3cret#frag")
                       .c_str(),
                   1);
            const std::string file = "/tmp/quillo-snapshot-secrets-" + std::to_string(getpid()) + ".json";
            const TCliRun run = RunCli({"snapshot", "--lookup", "localhost", "--json", file});
            std::ifstream in(file);
            std::stringstream json;
            json << in.rdbuf();
            std::remove(file.c_str());
            return port + " " + plain + "\n" + run.Out + run.Err + "\n----\n" + json.str();
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    std::istringstream ports(*output);
    std::string port, plain;
    ports >> port >> plain;
    const std::string refusal = "a redirect to http://127.0.0.1:" + plain +
                                "/steal was refused: redirects are followed to https only";
    EXPECT_NE(output->find("\nPublic address:\tnone (" + refusal + ")\n"), std::string::npos) << *output;
    EXPECT_NE(output->find("No public address: " + refusal + "."), std::string::npos) << *output;
    const auto json = output->find("\n----\n");
    ASSERT_NE(json, std::string::npos);
    EXPECT_NE(output->find("\"url\": \"https://127.0.0.1:" + port + "/\"", json), std::string::npos)
        << *output;
    EXPECT_NE(output->find("\"error\": \"" + refusal + "\"", json), std::string::npos) << *output;
    for (const char* secret : {"hunter2", "s3cret", "frag", "quillo:", "token"})
        EXPECT_EQ(output->find(secret), std::string::npos) << secret << "\n" << *output;
}

TEST(CliSnapshot, RefusesBadInput)
{
    const std::vector<std::vector<std::string>> refused = {
        {"snapshot", "--lookup"},
        {"snapshot", "--bogus"},
        {"snapshot", "--lookup", "two words"},
        {"snapshot", "--lookup", "a\x1b[2Jb"},
        {"snapshot", "--lookup", std::string(300, 'a')},
    };
    for (const auto& args : refused) {
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitCode, 2) << args.back();
        EXPECT_TRUE(run.Out.empty()) << run.Out;
        EXPECT_FALSE(run.Err.empty());
        EXPECT_EQ(run.Err.find('\x1b'), std::string::npos);
    }
    // With a bare --json the refusal is the document's error.
    const TCliRun json = RunCli({"snapshot", "--json", "--lookup"});
    EXPECT_EQ(json.ExitCode, 2);
    EXPECT_NE(json.Out.find("\"error\""), std::string::npos) << json.Out;
}
