// quillo-cli --json, run as a user runs it: every verb's document checked against
// docs/quillo-cli.schema.json and against what the test set up (loopback, a child holding
// endpoints, a private network namespace for names and addresses), and the exit code of
// each class of outcome.
#include "Testbed.h"
#include "support/CliRun.h"
#include "support/EndpointHolderChild.h"
#include "support/Isolated.h"
#include "support/LocalHttpsServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

const char* const HolderProgram = "quillo-endpoint-holder";

// The schema's complaints about a document ("" when it is valid for the verb it names).
std::string SchemaProblems(const std::string& Document)
{
    char path[] = "/tmp/quillo-json-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "cannot make a temporary file";
    const bool written = write(fd, Document.data(), Document.size()) == static_cast<ssize_t>(Document.size());
    close(fd);
    const TCliRun check = written ? RunProgram({"python3", CHECK_JSON_PATH, SCHEMA_PATH, path}) : TCliRun{};
    unlink(path);
    if (!written)
        return "cannot write the temporary file";
    return check.ExitCode == 0 ? std::string()
                               : "exit " + std::to_string(check.ExitCode) + ": " + check.Out + check.Err;
}

QJsonObject Parse(const std::string& Document)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Document)).object();
}

// quillo-cli ARGS --json: its document, checked against the schema on the way.
struct TJsonRun {
    int ExitCode = -1;
    QJsonObject Doc;
    std::string Text, Err;
};

TJsonRun RunJson(std::vector<std::string> Args, const TCliRunOptions& Options = {})
{
    Args.push_back("--json");
    const TCliRun run = RunCli(Args, Options);
    EXPECT_EQ(SchemaProblems(run.Out), "") << run.Out;
    return {run.ExitCode, Parse(run.Out), run.Out, run.Err};
}

// The endpoints of a document whose pid is Pid.
std::vector<QJsonObject> EndpointsOf(const QJsonArray& Endpoints, qint64 Pid)
{
    std::vector<QJsonObject> mine;
    for (const QJsonValue& e : Endpoints)
        if (e.toObject()["pid"].toInteger() == Pid)
            mine.push_back(e.toObject());
    return mine;
}

} // namespace

TEST(CliJson, EndpointVerbsGiveTheChildsEndpointsAsData)
{
    TEndpointHolderChild child(ENDPOINT_HOLDER_PATH, {HolderProgram, "--cli", "two words"});
    const qint64 pid = child.Pid();
    const int tcp4 = child.Ports[0], tcp6 = child.Ports[1], udp4 = child.Ports[2];

    // ports: the child's two TCP listeners, with every field of the row.
    const TJsonRun ports = RunJson({"ports"});
    EXPECT_EQ(ports.ExitCode, 0) << ports.Err;
    auto mine = EndpointsOf(ports.Doc["endpoints"].toArray(), pid);
    ASSERT_EQ(mine.size(), 2u) << ports.Text;
    EXPECT_EQ(mine[0]["program"].toString(), HolderProgram);
    EXPECT_EQ(mine[0]["family"].toString(), "ipv4");
    EXPECT_EQ(mine[0]["local_address"].toString(), "127.0.0.1");
    EXPECT_EQ(mine[0]["local_port"].toInt(), tcp4);
    EXPECT_EQ(mine[0]["remote_address"].toString(), "0.0.0.0");
    EXPECT_EQ(mine[0]["remote_port"].toInt(), 0);
    EXPECT_EQ(mine[0]["state"].toString(), "LISTEN");
    EXPECT_EQ(mine[1]["family"].toString(), "ipv6");
    EXPECT_EQ(mine[1]["local_address"].toString(), "::1");
    EXPECT_EQ(mine[1]["local_port"].toInt(), tcp6);

    // find: the same two rows, by the program's name; a name nobody runs is a negative answer.
    const TJsonRun find = RunJson({"find", HolderProgram});
    EXPECT_EQ(find.ExitCode, 0) << find.Err;
    EXPECT_EQ(find.Doc["program"].toString(), HolderProgram);
    mine = EndpointsOf(find.Doc["endpoints"].toArray(), pid);
    ASSERT_EQ(mine.size(), 2u) << find.Text;
    EXPECT_EQ(mine[0]["local_port"].toInt(), tcp4);
    EXPECT_EQ(mine[1]["local_port"].toInt(), tcp6);
    const TJsonRun nobody = RunJson({"find", "quillo-no-such-program"});
    EXPECT_EQ(nobody.ExitCode, 1);
    EXPECT_TRUE(nobody.Doc["endpoints"].toArray().isEmpty()) << nobody.Text;

    // holder: the holder with its command line, TCP and UDP.
    for (const auto& [args, protocol, port] :
         {std::tuple{std::vector<std::string>{"holder", std::to_string(tcp4)}, "tcp", tcp4},
          std::tuple{std::vector<std::string>{"holder", std::to_string(udp4), "--udp"}, "udp", udp4}}) {
        const TJsonRun holder = RunJson(args);
        EXPECT_EQ(holder.ExitCode, 0) << holder.Err;
        EXPECT_EQ(holder.Doc["protocol"].toString(), protocol);
        EXPECT_EQ(holder.Doc["port"].toInt(), port);
        EXPECT_TRUE(holder.Doc["probe"].isNull());
        const auto holders = EndpointsOf(holder.Doc["holders"].toArray(), pid);
        ASSERT_EQ(holders.size(), 1u) << holder.Text;
        EXPECT_EQ(holders[0]["command_line"].toString(), "quillo-endpoint-holder --cli two words");
        EXPECT_EQ(holders[0]["local_port"].toInt(), port);
    }

    // portscan --explain: the child's port cannot be listened on, and why.
    const std::string p = std::to_string(tcp4);
    const TJsonRun scan = RunJson({"portscan", "--from", p, "--to", p, "--choice", "close", "--explain"});
    EXPECT_EQ(scan.ExitCode, 0) << scan.Err;
    EXPECT_EQ(scan.Doc["first_port"].toInt(), tcp4);
    EXPECT_EQ(scan.Doc["choice"].toString(), "close");
    EXPECT_EQ(scan.Doc["address"].toString(), "127.0.0.1");
    bool seen = false;
    for (const QJsonValue& v : scan.Doc["ports"].toArray()) {
        const QJsonObject row = v.toObject();
        if (row["program"].toString() != HolderProgram)
            continue;
        seen = true;
        EXPECT_EQ(row["local_port"].toInt(), tcp4);
        EXPECT_FALSE(row["open"].toBool());
        EXPECT_TRUE(row["reason"].toString().startsWith("in use by " + QString(HolderProgram))) << scan.Text;
    }
    EXPECT_TRUE(seen) << scan.Text;
}

TEST(CliJson, PingAndRangeOnLoopback)
{
    QUILLO_ICMP_TEST();
    const TJsonRun ping = RunJson({"ping", "127.0.0.1"});
    EXPECT_EQ(ping.ExitCode, 0) << ping.Err;
    EXPECT_EQ(ping.Doc["host"].toString(), "127.0.0.1");
    EXPECT_EQ(ping.Doc["address"].toString(), "127.0.0.1");
    EXPECT_TRUE(ping.Doc["replied"].toBool());
    EXPECT_GE(ping.Doc["round_trip_ms"].toInteger(-1), 0);
    EXPECT_GT(ping.Doc["bytes"].toInt(), 0);

    // 0.0.0.0 is no host: the failure text, and a negative answer.
    const TJsonRun none = RunJson({"ping", "0.0.0.0"});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_FALSE(none.Doc["replied"].toBool());
    EXPECT_EQ(none.Doc["failure"].toString(), "Bad Destination");

    const TJsonRun range = RunJson({"range", "127.0.0.1", "1.1.1.3"});
    EXPECT_EQ(range.ExitCode, 0) << range.Err;
    EXPECT_EQ(range.Doc["form"].toString(), "window");
    EXPECT_EQ(range.Doc["first"].toString(), "127.0.0.1");
    EXPECT_EQ(range.Doc["last"].toString(), "127.0.0.3");
    EXPECT_EQ(range.Doc["address_count"].toInt(), 3);
    EXPECT_TRUE(range.Doc["icmp_permitted"].toBool());
    EXPECT_EQ(range.Doc["answering"].toArray(), (QJsonArray{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));

    const TJsonRun silent = RunJson({"range", "0.0.0.0", "0.0.0.0"});
    EXPECT_EQ(silent.ExitCode, 1);
    EXPECT_TRUE(silent.Doc["answering"].toArray().isEmpty());

    // The wider forms carry their pace as well; the schema holds for them too.
    const TJsonRun block = RunJson({"range", "127.0.0.0/30", "--rate", "100"});
    EXPECT_EQ(block.ExitCode, 0) << block.Err;
    EXPECT_EQ(block.Doc["form"].toString(), "cidr");
    EXPECT_EQ(block.Doc["answering"].toArray(), (QJsonArray{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(block.Doc["rate"].toInt(), 100);
}

TEST(CliJson, InfoLookupAndIpconfigInAPrivateNetwork)
{
    // The address service is the local HTTPS server inside the same namespace.
    const TIsolation isolation = ConnectedBox();
    std::string why;
    const auto output = RunIsolated(
        isolation,
        [] {
            TLocalHttpsServer server;
            if (!server.Ready())
                return "server: " + server.StartError();
            setenv("QUILLO_CA_FILE", server.CaFile().c_str(), 1);
            setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("ok").c_str(), 1);
            // Each run: its exit code on a line, then its document, then a record separator.
            std::string all;
            for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "--json"},
                                                         {"lookup", "quillo-box", "--json"},
                                                         {"lookup", "127.0.0.1", "--json"},
                                                         {"lookup", "no-such-name.quillo", "--json"},
                                                         {"ipconfig", "--json"}}) {
                const TCliRun run = RunCli(args);
                all += std::to_string(run.ExitCode) + "\n" + run.Out + "\x1e";
            }
            setenv("QUILLO_PUBLIC_ADDRESS_URL", server.Url("notfound").c_str(), 1);
            const TCliRun failed = RunCli({"info", "--json"});
            all += std::to_string(failed.ExitCode) + "\n" + failed.Out + "\x1e";
            return all;
        },
        why);
    if (!output)
        GTEST_SKIP() << why;
    std::vector<std::pair<int, std::string>> runs;
    for (std::size_t start = 0, end; (end = output->find('\x1e', start)) != std::string::npos;
         start = end + 1) {
        const std::string one = output->substr(start, end - start);
        const auto nl = one.find('\n');
        runs.emplace_back(std::atoi(one.substr(0, nl).c_str()), one.substr(nl + 1));
    }
    ASSERT_EQ(runs.size(), 6u) << *output;
    for (const auto& [code, doc] : runs)
        EXPECT_EQ(SchemaProblems(doc), "") << doc;

    const QJsonObject info = Parse(runs[0].second);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(info["host_name"].toString(), "quillo-box");
    EXPECT_EQ(info["local_address"].toString(), "10.0.0.5");
    EXPECT_EQ(info["public_address"].toString(), "1.2.3.4");
    // A fetch that failed is no address (the line shows 0.0.0.0).
    EXPECT_EQ(runs[5].first, 0);
    EXPECT_TRUE(Parse(runs[5].second)["public_address"].isNull()) << runs[5].second;

    const QJsonObject forward = Parse(runs[1].second);
    EXPECT_EQ(runs[1].first, 0);
    EXPECT_FALSE(forward["reverse"].toBool());
    EXPECT_EQ(forward["answer"].toString(), "127.0.1.1");
    const QJsonObject reverse = Parse(runs[2].second);
    EXPECT_EQ(runs[2].first, 0);
    EXPECT_TRUE(reverse["reverse"].toBool());
    EXPECT_EQ(reverse["answer"].toString(), "localhost");
    const QJsonObject unknown = Parse(runs[3].second);
    EXPECT_EQ(runs[3].first, 1);
    EXPECT_FALSE(unknown["found"].toBool());
    EXPECT_TRUE(unknown["answer"].isNull());

    const QJsonObject ipconfig = Parse(runs[4].second);
    EXPECT_EQ(runs[4].first, 0);
    const QJsonArray parts = ipconfig["parts"].toArray();
    ASSERT_EQ(parts.size(), 2) << runs[4].second;
    EXPECT_EQ(parts[0].toObject()["command"].toString(), "ip address show");
    EXPECT_EQ(parts[1].toObject()["command"].toString(), "ip route show");
    auto holds = [](const QJsonValue& Part, const QString& Text) {
        for (const QJsonValue& l : Part.toObject()["lines"].toArray())
            if (l.toString().contains(Text))
                return true;
        return false;
    };
    EXPECT_TRUE(holds(parts[0], "inet 10.0.0.5/24")) << runs[4].second;
    EXPECT_TRUE(holds(parts[1], "default via 10.0.0.1 dev v0")) << runs[4].second;
}

TEST(CliJson, CheckIpAndVersion)
{
    const TJsonRun legal = RunJson({"check-ip", "10.0.0.1"});
    EXPECT_EQ(legal.ExitCode, 0);
    EXPECT_EQ(legal.Doc["text"].toString(), "10.0.0.1");
    EXPECT_TRUE(legal.Doc["legal"].toBool());
    const TJsonRun version = RunJson({"--version"});
    EXPECT_EQ(version.ExitCode, 0) << version.Err;
    EXPECT_EQ("quillo-cli " + version.Doc["version"].toString().toStdString() + "\n",
              RunCli({"--version"}).Out);
}

// The exit code of each class of outcome, the same with and without --json; with --json a
// refusal or failure is also the document's error object with that code.
TEST(CliJson, ExitCodesByClassOfOutcome)
{
    const int devFull = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(devFull, 0);
    struct TCase {
        const char* What;
        std::vector<std::string> Args;
        int Code;
        TIcmpPermission Icmp = TIcmpPermission::AsIs;
        bool ToDevFull = false;
    };
    const TCase cases[] = {
        {"success", {"check-ip", "127.0.0.1"}, 0},
        {"negative: not an address", {"check-ip", "127.0.0.256"}, 1},
        {"negative: no ports found", {"find", "quillo-no-such-program"}, 1},
        // A network namespace of its own holds no TCP endpoint at all.
        {"negative: no row in the port scan's range", {"portscan"}, 1, TIcmpPermission::None},
        {"refused: an address that is not legal", {"ping", "1.2.3"}, 2},
        {"refused: range in the wrong order", {"range", "127.0.0.9", "1.1.1.2"}, 2},
        {"refused: no such port", {"holder", "70000"}, 2},
        {"refused: no such verb", {"no-such-verb"}, 2},
        {"not permitted: ping without ICMP", {"ping", "127.0.0.1"}, 3, TIcmpPermission::None},
        {"not permitted: range without ICMP", {"range", "127.0.0.1", "1.1.1.2"}, 3, TIcmpPermission::None},
        {"other failure: output to /dev/full", {"--version"}, 4, TIcmpPermission::AsIs, true},
        {"other failure: a list to /dev/full", {"ports"}, 4, TIcmpPermission::AsIs, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TCliRunOptions options;
        options.Icmp = c.Icmp;
        options.OutFd = c.ToDevFull ? devFull : -1;
        const TCliRun lines = RunCli(c.Args, options);
        if (lines.ExitCode == 77 && c.Icmp == TIcmpPermission::None) {
            std::cerr << "skipped, no private network namespace here: " << c.What << "\n";
            continue;
        }
        EXPECT_EQ(lines.ExitCode, c.Code) << lines.Err;
        std::vector<std::string> args = c.Args;
        args.push_back("--json");
        const TCliRun json = RunCli(args, options);
        EXPECT_EQ(json.ExitCode, c.Code) << json.Err;
        if (c.ToDevFull) {
            EXPECT_NE(json.Err.find("No space left on device"), std::string::npos) << json.Err;
            continue;
        }
        EXPECT_EQ(SchemaProblems(json.Out), "") << json.Out;
        const QJsonObject error = Parse(json.Out)["error"].toObject();
        if (c.Code >= 2) {
            EXPECT_EQ(error["code"].toInt(), c.Code) << json.Out;
            EXPECT_FALSE(error["message"].toString().isEmpty()) << json.Out;
        }
    }
    close(devFull);
}

// --json goes on either side of the verb, and a lone --json is still one document; the
// verb is never taken for anything else.
TEST(CliJson, JsonOnEitherSideOfTheVerb)
{
    struct TCase {
        std::vector<std::string> Args;
        const char* Verb;
        int Code;
    };
    const TCase cases[] = {
        {{"--json", "check-ip", "10.0.0.1"}, "check-ip", 0},
        {{"check-ip", "--json", "10.0.0.1"}, "check-ip", 0},
        {{"--json", "check-ip", "10.0.0.1", "--json"}, "check-ip", 0},
        {{"--json", "--version"}, "--version", 0},
        {{"--json", "--verbose", "check-ip", "1.2.3"}, "check-ip", 1},
        {{"--json", "holder", "0x50"}, "holder", 2},
        {{"--json", "portscan", "--from", "65536"}, "portscan", 2},
        {{"--json", "no-such-verb"}, "no-such-verb", 2},
        {{"--json"}, "", 2},
        {{"--json", "--rtf", "/nonexistent/a", "--rtf", "/nonexistent/b", "--version"}, "--version", 2},
    };
    for (const TCase& c : cases) {
        std::string shown;
        for (const auto& a : c.Args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        const TCliRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.Code) << run.Err;
        EXPECT_EQ(SchemaProblems(run.Out), "") << run.Out;
        const QJsonObject doc = Parse(run.Out);
        EXPECT_EQ(doc["verb"].toString().toStdString(), c.Verb) << run.Out;
        if (c.Code == 2)
            EXPECT_EQ(doc["error"].toObject()["code"].toInt(), 2) << run.Out;
        else
            EXPECT_FALSE(doc.contains("error")) << run.Out;
    }
}

// The snapshot's document is one of the command line's, on standard output or in the file
// of --json FILE, with --json before or after the verb. Each run is offline (a network
// namespace of its own; the address service is a closed local port).
TEST(CliJson, SnapshotDocumentsOnEitherSide)
{
    setenv("QUILLO_PUBLIC_ADDRESS_URL", "https://127.0.0.1:1/", 1);
    const std::string file = "/tmp/quillo-cli-json-" + std::to_string(getpid()) + ".json";
    struct TCase {
        std::vector<std::string> Args;
        bool Printed, Saved;
    };
    const TCase cases[] = {
        {{"--json", "snapshot", "--lookup", "localhost"}, true, false},
        {{"snapshot", "--lookup", "localhost", "--json"}, true, false},
        {{"--json", "snapshot", "--json", file, "--lookup", "localhost"}, true, true},
        {{"snapshot", "--json", file, "--lookup", "localhost"}, false, true},
        {{"snapshot", "--lookup", "localhost", "--json=" + file}, false, true},
    };
    for (const TCase& c : cases) {
        std::string shown;
        for (const auto& a : c.Args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        std::remove(file.c_str());
        const TCliRun run = RunCli(c.Args, TIcmpPermission::None);
        if (run.ExitCode == 77)
            GTEST_SKIP() << "no network namespace can be made here";
        EXPECT_EQ(run.ExitCode, 1) << run.Err; // offline: findings
        if (c.Printed) {
            EXPECT_EQ(SchemaProblems(run.Out), "") << run.Out;
            EXPECT_EQ(Parse(run.Out)["verb"].toString(), "snapshot");
            EXPECT_FALSE(Parse(run.Out)["findings"].toArray().isEmpty()) << run.Out;
        } else {
            EXPECT_NE(run.Out.find("Support snapshot of "), std::string::npos) << run.Out;
        }
        std::ifstream in(file);
        EXPECT_EQ(in.good(), c.Saved);
        if (c.Saved) {
            std::stringstream saved;
            saved << in.rdbuf();
            EXPECT_EQ(SchemaProblems(saved.str()), "") << saved.str();
        }
    }
    std::remove(file.c_str());
    unsetenv("QUILLO_PUBLIC_ADDRESS_URL");
}

// A connection in a listener's accept queue has no process yet: the holder says so, and
// its command line is null with that reason, not an empty text.
TEST(CliJson, HolderOfAConnectionNotYetAccepted)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const char* const Waiting = "no process yet (a connection waiting in a listener's accept queue)";

    const TJsonRun holder = RunJson({"holder", port});
    EXPECT_EQ(holder.ExitCode, 0) << holder.Err;
    bool queued = false;
    for (const QJsonValue& v : holder.Doc["holders"].toArray()) {
        const QJsonObject h = v.toObject();
        if (h["state"].toString() != "ESTABLISHED")
            continue;
        queued = true;
        EXPECT_TRUE(h["pid"].isNull()) << holder.Text;
        EXPECT_TRUE(h["command_line"].isNull()) << holder.Text;
        EXPECT_EQ(h["command_line_problem"].toString(), Waiting) << holder.Text;
    }
    EXPECT_TRUE(queued) << holder.Text;
    const TCliRun lines = RunCli({"holder", port});
    EXPECT_NE(lines.Out.find(std::string(Waiting) + " on 127.0.0.1, ESTABLISHED"), std::string::npos)
        << lines.Out;
    EXPECT_EQ(lines.Out.find("closed connection"), std::string::npos) << lines.Out;
    close(client);
    close(listener);
}

// One socket, one description: a dual-stack listener on [::] and the IPv4 connection it
// accepted are the same endpoints (family, addresses, ports, state) in ports and holder.
TEST(CliJson, ADualStackSocketIsDescribedAlikeByEveryVerb)
{
    const int listener = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const int off = 0;
    ASSERT_EQ(setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    socklen_t size = sizeof any;
    if (bind(listener, reinterpret_cast<sockaddr*>(&any), size) != 0 || listen(listener, 4) != 0) {
        close(listener);
        GTEST_SKIP() << "no IPv6 here";
    }
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&any), &size), 0);
    const int port = ntohs(any.sin6_port);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = any.sin6_port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    // Each endpoint on the port as "family local_address remote_address state", sorted.
    auto described = [&](const QJsonArray& Endpoints) {
        std::vector<std::string> all;
        for (const QJsonValue& v : Endpoints) {
            const QJsonObject e = v.toObject();
            if (e["local_port"].toInt() == port)
                all.push_back((e["family"].toString() + " " + e["local_address"].toString() + " " +
                               e["remote_address"].toString() + " " + e["state"].toString())
                                  .toStdString());
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    const TJsonRun ports = RunJson({"ports"});
    const TJsonRun holder = RunJson({"holder", std::to_string(port)});
    const std::vector<std::string> expected{"ipv4 0.0.0.0 0.0.0.0 LISTEN",
                                            "ipv4 127.0.0.1 127.0.0.1 ESTABLISHED"};
    EXPECT_EQ(described(ports.Doc["endpoints"].toArray()), expected) << ports.Text;
    EXPECT_EQ(described(holder.Doc["holders"].toArray()), expected) << holder.Text;
    close(accepted);
    close(client);
    close(listener);
}

// A TCP socket that is only bound is listed nowhere, yet holds its port: the holder says so
// without contradicting itself, and it is no negative answer.
TEST(CliJson, APortHeldByABoundSocketIsHeld)
{
    const int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bound, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const TJsonRun holder = RunJson({"holder", port});
    EXPECT_EQ(holder.ExitCode, 0) << holder.Text;
    EXPECT_EQ(holder.Doc["probe"].toObject()["verdict"].toString(), "in_use") << holder.Text;
    const TCliRun lines = RunCli({"holder", port});
    EXPECT_EQ(lines.ExitCode, 0);
    EXPECT_EQ(lines.Out.find("Nothing holds"), std::string::npos) << lines.Out;
    EXPECT_NE(lines.Out.find("bound but neither listening nor connected"), std::string::npos) << lines.Out;
    close(bound);
}
