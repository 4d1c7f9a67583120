#include "controls/dock/DockSequence.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace
{
struct TSeqCase {
    std::string Name;
    int Extent;
    std::vector<TSeqItem> Items;
    std::vector<int> Sizes;
};

constexpr auto P = TSeqClass::Proportional;
constexpr auto F = TSeqClass::Fixed;
constexpr auto S = TSeqClass::Space;
} // namespace

TEST(DockSequence, SizesFollowSharesMinimumsAndSpace)
{
    const std::vector<TSeqCase> cases = {
        {"shares 0.25/0.75 in 404 px, widths not adding up", 404, {{50, 0.25, P}, {50, 0.75, P}}, {100, 300}},
        {"widths already adding up stay", 404, {{150, 0.25, P}, {250, 0.75, P}}, {150, 250}},
        {"an item that would get 20 px is held at 32", 404, {{10, 0.05, P}, {10, 0.95, P}}, {32, 368}},
        {"held at 32 among three, the others share the rest",
         408,
         {{10, 0.05, P}, {10, 0.475, P}, {10, 0.475, P}},
         {32, 184, 184}},
        {"space takes what the fixed item leaves", 735, {{209, 0, F}, {100, 0, S}}, {209, 522}},
        {"space alone takes the whole extent", 710, {{710, 1, S}}, {710}},
        {"fixed items shrink to leave the proportional minimum",
         200,
         {{150, 0, F}, {150, 0, F}, {40, 1, P}},
         {32, 128, 32}},
        {"a lone fixed item grows to the extent", 300, {{100, 0, F}}, {300}},
        {"too little room: equal parts by running total",
         80,
         {{50, 0.5, P}, {50, 0, S}, {50, 0.5, P}},
         {24, 24, 24}},
        {"running total rounds halves to even", 9, {{1, 0.5, P}, {1, 0.5, P}}, {2, 3}},
    };
    for (const auto& c : cases) {
        auto items = c.Items;
        LayoutSequence(items, c.Extent);
        std::vector<int> sizes;
        for (const auto& item : items)
            sizes.push_back(item.Size);
        EXPECT_EQ(sizes, c.Sizes) << c.Name;
    }
}

TEST(DockSequence, SharesAreStoredBackAndAddUpToOne)
{
    std::vector<TSeqItem> items = {{209, 0, F}, {100, 0.3, P}, {10, 0, S}};
    LayoutSequence(items, 808); // 800 px after two splitters
    EXPECT_EQ(items[0].Size + items[1].Size + items[2].Size, 800);
    EXPECT_DOUBLE_EQ(items[0].Share, 209.0 / 800);
    EXPECT_DOUBLE_EQ(items[2].Share, double(items[2].Size) / 800);
    EXPECT_NEAR(items[0].Share + items[1].Share + items[2].Share, 1.0, 1e-12);
    EXPECT_EQ(items[1].Size, 100); // proportional items keep their size when the space absorbs the rest
}

TEST(DockSequence, RoundHalfEven)
{
    const std::vector<std::pair<double, int>> cases = {{0.5, 0},    {1.5, 2},  {2.5, 2},   {2.4999, 2},
                                                       {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {7, 7}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
}
