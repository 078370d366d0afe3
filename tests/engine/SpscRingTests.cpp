#include "Orvane/engine/SpscRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace orvane {
namespace {

// Runs of values written and read across the ring's end come back whole and in order, and a
// full or empty ring takes or gives only what it has.
TEST(SpscRing, RunsCrossTheRingsEndInOrderAndStopAtFullOrEmpty)
{
    SpscRing<int> ring(6); // rounded up to 8
    ASSERT_EQ(ring.capacity(), 8u);
    std::vector<int> values(8);
    std::iota(values.begin(), values.end(), 1);
    std::vector<int> out(8, 0);

    EXPECT_EQ(ring.write(values.data(), 5), 5u);
    EXPECT_EQ(ring.read(out.data(), 3), 3u);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0}));

    // Six more: two at the end, four from the start; only six of eight fit beside the two left.
    EXPECT_EQ(ring.write(values.data(), 8), 6u);
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring.write(values.data(), 1), 0u);

    EXPECT_EQ(ring.read(out.data(), 8), 8u);
    EXPECT_EQ(out, (std::vector<int>{4, 5, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ring.read(out.data(), 1), 0u);

    // Values pushed one at a time and read as a run, across the end again.
    for (int v : {7, 8, 9})
        EXPECT_TRUE(ring.push(v));
    EXPECT_EQ(ring.read(out.data(), 8), 3u);
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 3), (std::vector<int>{7, 8, 9}));
}

} // namespace
} // namespace orvane
