// Building mask, street strokes and building shadows on small grids.

#include "Orvane/coverage/engine/BuildingMasks.h"

#include "coverage/engine/CellMaskCount.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace orvane;

namespace {

constexpr int kSize = 20;

Outline square(double x0, double y0, double x1, double y1, bool closed = false)
{
    Outline ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (closed)
        ring.push_back(ring.front());
    return ring;
}

int cellAt(const CellMask& mask, int col, int row, int width = kSize)
{
    return mask.at(std::size_t(row) * std::size_t(width) + std::size_t(col));
}

using orvane::testing::setCount;

} // namespace

TEST(BuildingMask, CellsWhoseCentreIsInside)
{
    // Centres at x.5: a 2..6 by 3..7 square holds columns 2-5 and rows 3-6.
    for (const bool closed : {false, true}) {
        const CellMask mask = rasterizePolygons({square(2, 3, 6, 7, closed)}, kSize, kSize, 1.0);
        EXPECT_EQ(setCount(mask), 16);
        EXPECT_EQ(cellAt(mask, 2, 3), 1);
        EXPECT_EQ(cellAt(mask, 5, 6), 1);
        EXPECT_EQ(cellAt(mask, 6, 6), 0);
    }
    // Too few points, wholly outside, overlapping outlines united, an empty grid.
    EXPECT_EQ(setCount(rasterizePolygons({{{1, 1}, {9, 9}}}, kSize, kSize, 1.0)), 0);
    EXPECT_EQ(setCount(rasterizePolygons({square(30, 30, 40, 40)}, kSize, kSize, 1.0)), 0);
    EXPECT_EQ(setCount(rasterizePolygons({square(2, 2, 6, 6), square(4, 4, 8, 8)}, kSize, kSize, 1.0)), 16 + 16 - 4);
    EXPECT_TRUE(rasterizePolygons({square(2, 2, 6, 6)}, 0, kSize, 1.0).empty());
    // A building reaching past the edge is clipped, not wrapped.
    EXPECT_EQ(setCount(rasterizePolygons({square(-5, -5, 2, 2)}, kSize, kSize, 1.0)), 4);
}

TEST(StreetStroke, CentresWithinTheHalfWidth)
{
    CellMask mask(kSize * kSize, 0);
    rasterizeStroke({{0.5, 5.5}, {9.5, 5.5}}, mask, kSize, kSize, 1.0, 1.0);
    // Rows 4 and 6, and the cell just past the east end, lie exactly one half-width away: inside.
    EXPECT_EQ(setCount(mask), 3 * 10 + 1);
    EXPECT_EQ(cellAt(mask, 0, 4), 1);
    EXPECT_EQ(cellAt(mask, 9, 6), 1);
    EXPECT_EQ(cellAt(mask, 10, 5), 1);
    EXPECT_EQ(cellAt(mask, 10, 4), 0);
    // A second stroke adds, a one-point line and a mask of the wrong size do nothing.
    rasterizeStroke({{5.5, 0}, {5.5, 19}}, mask, kSize, kSize, 0.5, 1.0);
    EXPECT_EQ(cellAt(mask, 5, 15), 1);
    const int before = setCount(mask);
    rasterizeStroke({{15.5, 15.5}}, mask, kSize, kSize, 5, 1.0);
    EXPECT_EQ(setCount(mask), before);
    CellMask wrong(7, 0);
    rasterizeStroke({{0, 0}, {19, 19}}, wrong, kSize, kSize, 5, 1.0);
    EXPECT_EQ(setCount(wrong), 0);
    // An absurd width stays on the grid.
    CellMask wide(kSize * kSize, 0);
    rasterizeStroke({{0, 0}, {1, 1}}, wide, kSize, kSize, 1e300, 1.0);
    EXPECT_EQ(setCount(wide), kSize * kSize);
}

TEST(BuildingShadow, TheFarSideOfABuildingIsHidden)
{
    struct Case {
        FramePoint pole;
        std::vector<std::pair<int, int>> hidden;
        std::vector<std::pair<int, int>> seen;
    };
    const Case cases[] = {
        {{2, 10}, {{16, 10}, {10, 10}, {19, 9}}, {{4, 10}, {16, 2}, {16, 18}}},
        {{18, 10}, {{4, 10}, {10, 10}}, {{16, 10}}},
        // On a corner: the two edges meeting there cast nothing, the far ones still do.
        {{8, 8}, {{15, 15}, {15, 9}}, {{2, 2}, {15, 6}, {6, 15}}},
    };
    for (const Case& c : cases) {
        for (const bool closed : {false, true}) {
            const CellMask mask = buildingShadowMask({square(8, 8, 12, 12, closed)}, kSize, kSize, c.pole, 1.0);
            for (auto [col, row] : c.hidden)
                EXPECT_EQ(cellAt(mask, col, row), 1) << c.pole.x << "," << c.pole.y << " cell " << col << "," << row;
            for (auto [col, row] : c.seen)
                EXPECT_EQ(cellAt(mask, col, row), 0) << c.pole.x << "," << c.pole.y << " cell " << col << "," << row;
        }
    }
}

TEST(BuildingShadow, EdgeCases)
{
    // A pole inside a building sees nothing.
    EXPECT_EQ(setCount(buildingShadowMask({square(8, 8, 12, 12)}, kSize, kSize, {10, 10}, 1.0)), kSize * kSize);
    // Outlines of one or two points cast nothing; an empty grid gives an empty mask.
    EXPECT_EQ(setCount(buildingShadowMask({{{5, 5}, {6, 6}}}, kSize, kSize, {1, 1}, 1.0)), 0);
    EXPECT_TRUE(buildingShadowMask({square(8, 8, 12, 12)}, kSize, 0, {1, 1}, 1.0).empty());
    // A building north of the grid, lit from further north, throws its shadow into it.
    const CellMask outside = buildingShadowMask({square(8, -6, 12, -4)}, kSize, kSize, {10, -20}, 1.0);
    EXPECT_EQ(cellAt(outside, 10, 5), 1);
    EXPECT_EQ(cellAt(outside, 2, 5), 0);
}

TEST(BuildingShadow, HalfACellDecides)
{
    // Lit from the south, an east wall at x = 12.9 covers most of column 12, one at 12.1 only a
    // tenth of it (with a sliver of the strips behind the walls on top).
    const FramePoint pole{10.3, 30};
    EXPECT_EQ(cellAt(buildingShadowMask({square(8, 8, 12.9, 12)}, kSize, kSize, pole, 1.0), 12, 11), 1);
    EXPECT_EQ(cellAt(buildingShadowMask({square(8, 8, 12.1, 12)}, kSize, kSize, pole, 1.0), 12, 11), 0);
    // Between the pole and the building nothing is hidden.
    EXPECT_EQ(cellAt(buildingShadowMask({square(8, 8, 12.1, 12)}, kSize, kSize, pole, 1.0), 10, 16), 0);
}
