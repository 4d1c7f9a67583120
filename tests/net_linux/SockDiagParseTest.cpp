#include "net/linux/SockDiag.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

// The reader of one received batch of a socket dump, on batches built by hand: whole
// answers, answers cut short, lying lengths, the kernel's refusals and the closing message.

namespace
{

constexpr std::uint32_t Seq = 1;

// One netlink message: header, then Payload padded to four bytes. Length, when given,
// replaces the true nlmsg_len.
std::string Message(std::uint16_t Type, const std::string& Payload, std::uint32_t Sequence = Seq,
                    std::uint32_t Length = 0)
{
    nlmsghdr h{};
    h.nlmsg_len = Length ? Length : static_cast<std::uint32_t>(NLMSG_LENGTH(Payload.size()));
    h.nlmsg_type = Type;
    h.nlmsg_flags = NLM_F_MULTI;
    h.nlmsg_seq = Sequence;
    std::string m(reinterpret_cast<const char*>(&h), sizeof h);
    m += Payload;
    m.resize(NLMSG_ALIGN(m.size()), '\0');
    return m;
}

std::string Attribute(std::uint16_t Type, const std::string& Data, std::uint16_t Length = 0)
{
    rtattr a{};
    a.rta_len = Length ? Length : static_cast<std::uint16_t>(RTA_LENGTH(Data.size()));
    a.rta_type = Type;
    std::string s(reinterpret_cast<const char*>(&a), sizeof a);
    s += Data;
    s.resize(RTA_ALIGN(s.size()), '\0');
    return s;
}

std::string SocketRecord(std::uint8_t Family, std::uint8_t State, const char* Local, std::uint16_t LocalPort,
                         const char* Remote, std::uint16_t RemotePort, std::uint32_t Inode,
                         const std::string& Attributes = {})
{
    inet_diag_msg m{};
    m.idiag_family = Family;
    m.idiag_state = State;
    m.id.idiag_sport = htons(LocalPort);
    m.id.idiag_dport = htons(RemotePort);
    inet_pton(Family, Local, m.id.idiag_src);
    inet_pton(Family, Remote, m.id.idiag_dst);
    m.idiag_inode = Inode;
    return std::string(reinterpret_cast<const char*>(&m), sizeof m) + Attributes;
}

std::string ErrorCode(int Code)
{
    return std::string(reinterpret_cast<const char*>(&Code), sizeof Code);
}

const std::string Listener =
    Message(SOCK_DIAG_BY_FAMILY, SocketRecord(AF_INET, 10, "127.0.0.1", 8080, "0.0.0.0", 0, 555));
const std::string Connected =
    Message(SOCK_DIAG_BY_FAMILY, SocketRecord(AF_INET6, 1, "::1", 40000, "::1", 8443, 556,
                                              Attribute(INET_DIAG_SKV6ONLY, std::string(1, '\1'))));
const std::string Done = Message(NLMSG_DONE, ErrorCode(0));

struct TCase {
    const char* Name;
    std::string Batch;
    TSockDiagParse Result;
    std::size_t Rows; // appended to the one entry that was there before
};

} // namespace

TEST(SockDiagBatch, CasesReadAtAnyAlignment)
{
    const std::string record = SocketRecord(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2, 7);
    const TCase cases[] = {
        {"two sockets and the end", Listener + Connected + Done, TSockDiagParse::Done, 2},
        {"two sockets, more to come", Listener + Connected, TSockDiagParse::More, 2},
        {"the end alone", Done, TSockDiagParse::Done, 0},
        {"an end without its error code", Message(NLMSG_DONE, ""), TSockDiagParse::Done, 0},
        {"messages after the end are not read", Listener + Done + "junk", TSockDiagParse::Done, 1},
        {"another request's messages are skipped", Message(SOCK_DIAG_BY_FAMILY, record, 9) + Connected,
         TSockDiagParse::More, 1},
        {"an empty batch", "", TSockDiagParse::More, 0},
        {"last message cut off", Listener + Connected.substr(0, Connected.size() - 8),
         TSockDiagParse::Malformed, 0},
        {"length past the batch", Listener + Message(SOCK_DIAG_BY_FAMILY, record, Seq, 4096),
         TSockDiagParse::Malformed, 0},
        {"length shorter than a header", Listener + Message(SOCK_DIAG_BY_FAMILY, record, Seq, 8),
         TSockDiagParse::Malformed, 0},
        {"length zero", Message(SOCK_DIAG_BY_FAMILY, "", Seq, 0).replace(0, 4, 4, '\0'),
         TSockDiagParse::Malformed, 0},
        {"a few bytes after the last message", Listener + "abc", TSockDiagParse::Malformed, 0},
        {"socket record cut short", Listener + Message(SOCK_DIAG_BY_FAMILY, record.substr(0, 40)),
         TSockDiagParse::Malformed, 0},
        {"attribute longer than its message",
         Message(SOCK_DIAG_BY_FAMILY, record + Attribute(INET_DIAG_SKV6ONLY, "\1", 64)),
         TSockDiagParse::Malformed, 0},
        {"attribute shorter than its header",
         Message(SOCK_DIAG_BY_FAMILY, record + Attribute(INET_DIAG_SKV6ONLY, "\1", 2)),
         TSockDiagParse::Malformed, 0},
        {"refused", Listener + Message(NLMSG_ERROR, ErrorCode(-EINVAL) + std::string(16, '\0')),
         TSockDiagParse::Refused, 0},
        {"refused with no payload", Listener + Message(NLMSG_ERROR, ""), TSockDiagParse::Refused, 0},
        {"a dump that failed at the end", Listener + Message(NLMSG_DONE, ErrorCode(-EINTR)),
         TSockDiagParse::Refused, 0},
    };
    for (const auto& c : cases)
        for (std::size_t shift : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.Name) + ", shifted by " + std::to_string(shift));
            // Exactly the batch's bytes on the heap, so that a read past them is caught.
            std::unique_ptr<char[]> copy(new char[shift + c.Batch.size()]);
            std::memcpy(copy.get() + shift, c.Batch.data(), c.Batch.size());
            std::vector<TInetDiagEntry> entries(1);
            entries[0].Inode = 99;
            EXPECT_EQ(ParseSockDiagBatch(copy.get() + shift, c.Batch.size(), Seq, entries), c.Result);
            ASSERT_EQ(entries.size(), 1 + c.Rows);
            EXPECT_EQ(entries[0].Inode, 99u);
        }
}

TEST(SockDiagBatch, RecordsCarryEndpointsStateAndFlags)
{
    const std::string batch = Listener + Connected + Done;
    std::vector<TInetDiagEntry> entries;
    ASSERT_EQ(ParseSockDiagBatch(batch.data(), batch.size(), Seq, entries), TSockDiagParse::Done);
    ASSERT_EQ(entries.size(), 2u);

    const auto& l = entries[0];
    EXPECT_EQ(l.Family, AF_INET);
    EXPECT_EQ(l.State, 10);
    EXPECT_EQ(ntohs(l.LocalPort), 8080);
    EXPECT_EQ(l.RemotePort, 0);
    const unsigned char loopback4[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(l.Local, loopback4, 4), 0);
    EXPECT_EQ(l.Inode, 555u);
    EXPECT_FALSE(l.V6Only);

    const auto& c = entries[1];
    EXPECT_EQ(c.Family, AF_INET6);
    EXPECT_EQ(c.State, 1);
    EXPECT_EQ(ntohs(c.LocalPort), 40000);
    EXPECT_EQ(ntohs(c.RemotePort), 8443);
    unsigned char loopback6[16] = {};
    loopback6[15] = 1;
    EXPECT_EQ(std::memcmp(c.Local, loopback6, 16), 0);
    EXPECT_EQ(std::memcmp(c.Remote, loopback6, 16), 0);
    EXPECT_EQ(c.Inode, 556u);
    EXPECT_TRUE(c.V6Only);
}
