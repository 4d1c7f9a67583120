// Ten megabytes of child output: through the real pipe, and cut at every byte boundary
// into the line splitter. Every line comes out once, whole and in order.
#include "net/ConsoleCommand.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Lines of varying length (0 to 200 bytes) with multi-byte characters, some ended by
// CR LF, and one last line without a break: 10 MB in all. Returns the lines as the
// capture must hand them over.
std::string MakeFlood(Lines& Expected)
{
    const std::string pieces[] = {"a", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "9", "\t"};
    std::string all;
    all.reserve(10u << 20);
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    while (all.size() < (10u << 20)) {
        std::string line = std::to_string(Expected.size()) + ":";
        for (unsigned n = next() % 80; n > 0; --n)
            line += pieces[next() % std::size(pieces)];
        Expected.push_back(line);
        all += line;
        all += next() % 4 == 0 ? "\r\n" : "\n";
    }
    Expected.push_back("last line without a break \xE2\x82\xAC");
    all += Expected.back();
    return all;
}

Lines Split(const std::string& All, const std::vector<std::size_t>& Cuts)
{
    TConsoleLineSplitter splitter;
    Lines out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < All.size(); ++i) {
        const std::size_t n = std::min(Cuts[i % Cuts.size()], All.size() - at);
        splitter.Feed(std::string_view(All).substr(at, n), out);
        at += n;
    }
    splitter.Finish(out);
    return out;
}
} // namespace

TEST(ConsoleFlood, TenMegabytesThroughThePipeAndCutAtEveryByte)
{
    Lines expected;
    const std::string all = MakeFlood(expected);

    // One byte per read cuts at every boundary: inside characters, between CR and LF.
    // Uneven reads put the cuts at shifting places relative to the line starts.
    for (const auto& cuts :
         std::vector<std::vector<std::size_t>>{{1}, {2, 3, 5, 7, 11, 13}, {4093, 1, 65536}}) {
        const Lines out = Split(all, cuts);
        ASSERT_EQ(out.size(), expected.size()) << "first cut " << cuts[0];
        EXPECT_TRUE(out == expected) << "first cut " << cuts[0];
    }

    // The real child writes it all into the pipe in whatever pieces the kernel makes.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("flood.txt")).toStdString();
    std::ofstream(path, std::ios::binary) << all;
    Lines captured;
    const TConsoleRun run = RunConsoleCommand(
        {"cat", path}, [&](const Lines& L) { captured.insert(captured.end(), L.begin(), L.end()); });
    ASSERT_TRUE(run.Started);
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected);
}
