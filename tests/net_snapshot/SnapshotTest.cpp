// The snapshot's findings and lines, from snapshots built by hand.
#include "net/Snapshot.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{

class TLines : public TLogSink
{
  public:
    std::vector<std::string> Lines;
    std::vector<double> TabStops;
    void AppendLogLine(const std::string& Text) override { Lines.push_back(Text); }
    void AppendHighlightedLogLine(const std::string& Text) override { Lines.push_back("!" + Text); }
    void SetLogTabStops(const std::vector<double>& Stops) override { TabStops = Stops; }
    void ClearLog() override { Lines.clear(); }
    std::vector<std::string> Highlighted() const
    {
        std::vector<std::string> h;
        for (const auto& l : Lines)
            if (!l.empty() && l[0] == '!')
                h.push_back(l.substr(1));
        return h;
    }
    bool Has(const std::string& Line) const
    {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    }
};

// A machine where everything is fine.
TSnapshot Healthy()
{
    TSnapshot s;
    s.Taken = "2026-12-13 12:00:00";
    s.ComputerName = "desk7";
    s.UserName = "ann";
    TSnapshotInterface lo{"lo", 1, true, true, true, "", 65536, {{"127.0.0.1", 8}}, {{"::1", 128}}};
    TSnapshotInterface eth{"eth0",
                           2,
                           true,
                           true,
                           false,
                           "52:54:00:12:34:56",
                           1500,
                           {{"192.168.1.20", 24}},
                           {{"fe80::5054:ff:fe12:3456", 64}}};
    TSnapshotInterface wifi{"wlan0", 3, false, false, false, "02:00:00:00:00:01", 1500, {}, {}};
    s.Interfaces = {lo, eth, wifi};
    s.Routes = {{false, "0.0.0.0", 0, "192.168.1.1", "eth0", 100},
                {false, "192.168.1.0", 24, "", "eth0", 100}};
    s.Gateways = {{false, "192.168.1.1", "eth0", TGatewayAnswer::Answered, 2, ""}};
    s.DnsSource = "/etc/resolv.conf";
    s.DnsServers = {{"192.168.1.1", ""}};
    s.LookupName = "address.example";
    s.LookupWorked = true;
    s.LookupAddresses = {"198.51.100.7"};
    s.PublicAddressUrl = "https://address.example/";
    s.PublicAddress = "203.0.113.9";
    s.EndpointsRead = true;
    s.Listeners = {{false, "0.0.0.0", 22, "sshd", 812}, {true, "127.0.0.1", 323, "", 0}};
    s.Established = {{"firefox", 12}, {"sshd", 1}};
    s.OperatingSystem = "Debian GNU/Linux 12 (bookworm)";
    s.Kernel = "Linux 6.1.0-18-amd64 x86_64";
    s.Version = "1.0.0.7";
    return s;
}

} // namespace

TEST(Snapshot, FindingsSayWhatLooksWrong)
{
    struct TCase {
        const char* What;
        std::function<void(TSnapshot&)> Break;
        std::vector<std::string> Findings;
        // Headings of the sections this case empties, each with the line that follows it.
        std::vector<std::pair<std::string, std::string>> Under = {};
    };
    const TCase cases[] = {
        {"healthy", [](TSnapshot&) {}, {}},
        {"no default route",
         [](TSnapshot& s) {
             s.Routes.erase(s.Routes.begin());
             s.Gateways.clear();
         },
         {"No default route: nothing beyond the local networks can be reached."}},
        {"silent gateway",
         [](TSnapshot& s) { s.Gateways[0].Answer = TGatewayAnswer::Silent; },
         {"The default gateway 192.168.1.1 on eth0 does not answer a ping."}},
        // A gateway that could not be pinged is no finding: nothing is known about it.
        {"gateway not checked", [](TSnapshot& s) { s.Gateways[0].Answer = TGatewayAnswer::NotChecked; }, {}},
        {"no DNS server",
         [](TSnapshot& s) { s.DnsServers.clear(); },
         {"No DNS server is configured (/etc/resolv.conf): names cannot be looked up."}},
        {"lookup fails",
         [](TSnapshot& s) {
             s.LookupWorked = false;
             s.LookupAddresses.clear();
             s.LookupError = "Name or service not known";
         },
         {"The lookup of address.example failed: Name or service not known."}},
        {"no public address",
         [](TSnapshot& s) {
             s.PublicAddress.clear();
             s.PublicAddressError = "the fetch failed";
         },
         {"No public address: the fetch failed."}},
        {"link without address",
         [](TSnapshot& s) {
             s.Interfaces[1].Ipv4.clear();
             s.Interfaces[1].Ipv6.clear();
         },
         {"Interface eth0 has a link but no address."}},
        // Either family's addresses alone are an address: a link that only has IPv6 ones
        // (an IPv6-only network) or only IPv4 ones is no finding.
        {"link with only IPv6 addresses", [](TSnapshot& s) { s.Interfaces[1].Ipv4.clear(); }, {}},
        {"link with only IPv4 addresses", [](TSnapshot& s) { s.Interfaces[1].Ipv6.clear(); }, {}},
        // Down, or up without a link: no address is expected.
        {"down without address", [](TSnapshot& s) { s.Interfaces[2].Up = false; }, {}},
        {"offline",
         [](TSnapshot& s) {
             s.Interfaces[1].Carrier = false;
             s.Interfaces[1].Ipv4.clear();
             s.Interfaces[1].Ipv6.clear();
             s.Routes.clear();
             s.Gateways.clear();
             s.DnsServers.clear();
             s.LookupWorked = false;
             s.LookupError = "no answer within 2000 ms";
             s.PublicAddress.clear();
             s.PublicAddressError = "the fetch failed";
         },
         {"No default route: nothing beyond the local networks can be reached.",
          "No DNS server is configured (/etc/resolv.conf): names cannot be looked up.",
          "The lookup of address.example failed: no answer within 2000 ms.",
          "No public address: the fetch failed."},
         {{"Default gateways:", "none"}, {"Routes:", "none"}, {"DNS servers (/etc/resolv.conf):", "!none"}}},
        // An empty table that was read says so; one that could not be read says why.
        {"nothing listening or connected",
         [](TSnapshot& s) {
             s.Listeners.clear();
             s.Established.clear();
         },
         {},
         {{"Listening endpoints:", "none"}, {"Established connections per program:", "none"}}},
        {"endpoint table unreadable",
         [](TSnapshot& s) {
             s.EndpointsRead = false;
             s.Listeners.clear();
             s.Established.clear();
         },
         {},
         {{"Listening endpoints:", "!The endpoint table cannot be read."}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TSnapshot s = Healthy();
        c.Break(s);
        EXPECT_EQ(SnapshotFindings(s), c.Findings);
        // The findings lead the report in red; the sections then repeat the red for what
        // they show wrong.
        TLines lines;
        WriteSnapshot(lines, s);
        ASSERT_GE(lines.Lines.size(), 2u);
        EXPECT_EQ(lines.Lines[0], "Support snapshot of desk7 taken 2026-12-13 12:00:00");
        const std::vector<std::string> lead(
            lines.Lines.begin() + 1, lines.Lines.begin() + 1 + std::max<std::size_t>(1, c.Findings.size()));
        std::vector<std::string> expected;
        for (const auto& f : c.Findings)
            expected.push_back("!" + f);
        if (expected.empty())
            expected.push_back("Nothing looks wrong.");
        EXPECT_EQ(lead, expected);
        for (const auto& [heading, next] : c.Under) {
            const auto at = std::find(lines.Lines.begin(), lines.Lines.end(), heading);
            ASSERT_NE(at, lines.Lines.end()) << heading;
            ASSERT_NE(at + 1, lines.Lines.end()) << heading;
            EXPECT_EQ(*(at + 1), next) << heading;
        }
    }
}

TEST(Snapshot, SectionsShowEveryPart)
{
    TSnapshot s = Healthy();
    s.Gateways.push_back({true, "fe80::1", "eth0", TGatewayAnswer::Answered, 1, ""});
    s.Gateways.push_back({true, "fd00::1", "eth1", TGatewayAnswer::NotChecked, 0,
                          "not checked: ICMPv6 echo is not available: the ICMP helper sends IPv4 echo only"});
    s.DnsServers.push_back({"fe80::1%eth0", "eth0"});
    // A name from a file cannot break the log's lines.
    s.Interfaces[2].Name = "wl\nan0";
    s.Interfaces[1].Mac = "80:00:00:48:fe:80:00:00:00:00:00:00:52:54:00:ff:fe:12:34:56"; // InfiniBand
    TLines lines;
    WriteSnapshot(lines, s);
    EXPECT_FALSE(lines.TabStops.empty());
    for (const char* line :
         {"Computer:\tdesk7",
          "User:\tann",
          "Operating system:\tDebian GNU/Linux 12 (bookworm)",
          "Kernel:\tLinux 6.1.0-18-amd64 x86_64",
          "Quillo:\t1.0.0.7",
          "lo\tup, carrier\tMTU 65536\tno MAC",
          "\tIPv4 127.0.0.1/8",
          "\tIPv6 ::1/128",
          "eth0\tup, carrier\tMTU 1500\t80:00:00:48:fe:80:00:00:00:00:00:00:52:54:00:ff:fe:12:34:56",
          "\tIPv4 192.168.1.20/24",
          "\tIPv6 fe80::5054:ff:fe12:3456/64",
          "wl\\nan0\tdown\tMTU 1500\t02:00:00:00:00:01",
          "192.168.1.1\teth0\tanswers (2 ms)",
          "fe80::1\teth0\tanswers (1 ms)",
          "fd00::1\teth1\tnot checked: ICMPv6 echo is not available: the ICMP helper "
          "sends IPv4 echo only",
          "DNS servers (/etc/resolv.conf):",
          "192.168.1.1\tglobal",
          "fe80::1%eth0\teth0",
          "Lookup of address.example:\t198.51.100.7",
          "Public address:\t203.0.113.9",
          "IPv4 default\tvia 192.168.1.1\teth0\tmetric 100",
          "IPv4 192.168.1.0/24\ton link\teth0\tmetric 100",
          "TCP\t0.0.0.0\t22\tsshd (pid 812)",
          "UDP\t127.0.0.1\t323\t(unknown)",
          "firefox\t12",
          "sshd\t1"})
        EXPECT_TRUE(lines.Has(line)) << line;

    s.Gateways[0].Answer = TGatewayAnswer::Silent;
    s.Gateways[0].Note = "Request timed out";
    s.PublicAddress.clear();
    s.PublicAddressError = "the fetch failed";
    WriteSnapshot(lines, s);
    EXPECT_TRUE(lines.Has("!192.168.1.1\teth0\tno answer: Request timed out"));
    EXPECT_TRUE(lines.Has("!Public address:\tnone (the fetch failed)"));
}

TEST(Snapshot, ResolverFilesAndUrls)
{
    // Bad lines are left out, never passed on.
    EXPECT_EQ(ResolvConfServers("# comment\nnameserver 10.0.0.1\nnameserver  ::1 \nnameserver bogus\n"
                                "nameserver 10.0.0.1;rm\nsearch lan\n nameserver 192.0.2.53 # trailing\n"
                                "nameserver fe80::1%eth0\nnameserver\n"),
              (std::vector<std::string>{"10.0.0.1", "::1", "192.0.2.53", "fe80::1%eth0"}));
    EXPECT_TRUE(ResolvConfServers(std::string("\0\0\n", 3)).empty());
    const std::pair<const char*, const char*> urls[] = {
        {"https://address.example/", "address.example"},
        {"http://a.example:8080/x?y", "a.example"},
        {"https://user@b.example", "b.example"},
        {"https://[::1]:8443/", "::1"},
        {"ftp://c.example/", ""},
        {"address.example", ""},
    };
    for (const auto& [url, host] : urls)
        EXPECT_EQ(UrlHost(url), host) << url;
}
