// One received batch of a netlink socket dump: whatever the bytes, every socket it gives
// back is the record of a message that lies wholly inside the batch, with its endpoints,
// state and inode as the record held them, in the order of the messages; and the batch
// handed over one message at a time reads as the same sockets with the same outcome.
#include "FuzzSupport.h"
#include "net/linux/SockDiag.h"

#include <algorithm>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <memory>
#include <vector>

namespace
{

constexpr std::uint32_t Seq = 1;

struct TPiece {
    std::size_t At;
    std::size_t Size;
};

// The batch cut at message boundaries as the headers give them; whatever does not form a
// whole message becomes the last piece as it is.
std::vector<TPiece> Pieces(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<TPiece> pieces;
    std::size_t at = 0;
    while (at < Size) {
        nlmsghdr h;
        if (Size - at < sizeof h)
            break;
        std::memcpy(&h, Data + at, sizeof h);
        if (h.nlmsg_len < sizeof h || h.nlmsg_len > Size - at)
            break;
        const std::size_t step = std::min<std::size_t>(NLMSG_ALIGN(h.nlmsg_len), Size - at);
        pieces.push_back({at, step});
        at += step;
    }
    if (at < Size)
        pieces.push_back({at, Size - at});
    return pieces;
}

bool SameEntry(const TInetDiagEntry& A, const TInetDiagEntry& B)
{
    return A.Family == B.Family && A.State == B.State && A.V6Only == B.V6Only && A.LocalPort == B.LocalPort &&
           A.RemotePort == B.RemotePort && std::memcmp(A.Local, B.Local, 16) == 0 &&
           std::memcmp(A.Remote, B.Remote, 16) == 0 && A.Inode == B.Inode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // One entry from an earlier batch: it must survive whatever this batch holds.
    std::vector<TInetDiagEntry> whole(1);
    whole[0].Inode = 0xFEEDu;
    const TSockDiagParse result = ParseSockDiagBatch(Data, Size, Seq, whole);
    FUZZ_CHECK(!whole.empty() && whole[0].Inode == 0xFEEDu);
    const bool good = result == TSockDiagParse::More || result == TSockDiagParse::Done;
    FUZZ_CHECK(good || whole.size() == 1);

    // Each socket is the record of the next message of our request, lying wholly inside
    // the batch and before any closing message of ours.
    const auto pieces = Pieces(Data, Size);
    std::size_t row = 1;
    bool closed = false;
    for (const auto& p : pieces) {
        nlmsghdr h;
        if (p.Size < sizeof h)
            break;
        std::memcpy(&h, Data + p.At, sizeof h);
        if (h.nlmsg_len < sizeof h || h.nlmsg_len > Size - p.At || h.nlmsg_seq != Seq)
            continue;
        if (h.nlmsg_type == NLMSG_DONE || h.nlmsg_type == NLMSG_ERROR) {
            closed = true;
            break;
        }
        if (h.nlmsg_type != SOCK_DIAG_BY_FAMILY || !good)
            continue;
        FUZZ_CHECK(h.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)));
        FUZZ_CHECK(row < whole.size());
        inet_diag_msg m;
        std::memcpy(&m, Data + p.At + NLMSG_HDRLEN, sizeof m);
        const TInetDiagEntry& e = whole[row++];
        FUZZ_CHECK(e.Family == m.idiag_family && e.State == m.idiag_state);
        FUZZ_CHECK(e.LocalPort == m.id.idiag_sport && e.RemotePort == m.id.idiag_dport);
        FUZZ_CHECK(std::memcmp(e.Local, m.id.idiag_src, 16) == 0 &&
                   std::memcmp(e.Remote, m.id.idiag_dst, 16) == 0);
        FUZZ_CHECK(e.Inode == m.idiag_inode);
    }
    if (good) {
        FUZZ_CHECK(row == whole.size());
        FUZZ_CHECK((result == TSockDiagParse::Done) == closed);
    }

    // Message by message, each in a heap block of exactly its size: same outcome, same rows.
    std::vector<TInetDiagEntry> split(1);
    split[0].Inode = 0xFEEDu;
    TSockDiagParse last = TSockDiagParse::More;
    for (const auto& p : pieces) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[p.Size]);
        std::memcpy(copy.get(), Data + p.At, p.Size);
        last = ParseSockDiagBatch(copy.get(), p.Size, Seq, split);
        if (last != TSockDiagParse::More)
            break;
    }
    FUZZ_CHECK(last == result);
    if (good) {
        FUZZ_CHECK(split.size() == whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            FUZZ_CHECK(SameEntry(split[i], whole[i]));
    }
    return 0;
}
