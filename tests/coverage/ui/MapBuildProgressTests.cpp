// The map build's bar fraction and line for each stage, and the fetch reports it follows.

#include "Orvane/coverage/ui/MapBuildProgress.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

using namespace orvane;
using Stage = MapBuildProgress::Stage;

namespace {

// In the cases below the braces hold the stage, the try number, the bytes received and the
// announced length, where {} means that no length was announced.
struct FractionCase {
    const char* name;
    MapBuildProgress progress;
    double fraction;
};

class MapBuildFraction : public ::testing::TestWithParam<FractionCase> { };

TEST_P(MapBuildFraction, FollowsTheStage)
{
    EXPECT_NEAR(MapBuildProgress::fraction(GetParam().progress), GetParam().fraction, 1e-9);
}

// Asking starts at 0.1 and stands at 0.2 on the third try. Downloading fills 0.3 to 0.9: 500 of
// 1000 bytes gives 0.3 + 0.6 · 0.5 = 0.6, and 5000 of 1000 is held at 0.9. Without a usable length
// the bar follows 1 − e^(−bytes / 400000), so 400000 bytes give about 0.679. A length of zero
// takes that curve too, since there is nothing to divide by.
INSTANTIATE_TEST_SUITE_P(
    Stages, MapBuildFraction,
    ::testing::Values(
        FractionCase{"Finding", {Stage::finding, 1, 0, {}}, 0.05},
        FractionCase{"AskingFirst", {Stage::asking, 1, 0, {}}, 0.1},
        FractionCase{"AskingThird", {Stage::asking, 3, 0, {}}, 0.2},
        FractionCase{"KnownHalf", {Stage::downloading, 1, 500, 1000}, 0.6},
        FractionCase{"KnownOverrun", {Stage::downloading, 1, 5000, 1000}, 0.9},
        FractionCase{"UnknownAtScale", {Stage::downloading, 1, 400000, {}}, 0.3 + 0.6 * (1 - std::exp(-1.0))},
        FractionCase{"ZeroLengthIsUnknown", {Stage::downloading, 1, 400000, 0}, 0.3 + 0.6 * (1 - std::exp(-1.0))},
        FractionCase{"UnknownHuge", {Stage::downloading, 1, 40000000, {}}, 0.9},
        FractionCase{"Saving", {Stage::saving, 1, 0, {}}, 0.95}),
    [](const auto& info) { return std::string(info.param.name); });

// 4000000 bytes are ten times the curve's scale, which leaves 0.6 · e^−10, about 0.00003, below
// 0.9. A strict comparison still sees that gap, while at the table's 40000000 bytes it is lost in
// double rounding.
TEST(MapBuildProgressTest, UnknownLengthNeverReachesTheEnd)
{
    EXPECT_LT(MapBuildProgress::fraction({Stage::downloading, 1, 4000000, {}}), 0.9);
}

TEST(MapBuildProgressTest, StageLines)
{
    // The default locale is process-wide, so it is pinned here to keep the decimal point in the
    // sizes from depending on the machine.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(MapBuildProgress::stageText({Stage::finding, 1, 0, {}}),
              QStringLiteral("Step 1 of 4: Finding the place…"));
    EXPECT_EQ(MapBuildProgress::stageText({Stage::asking, 1, 0, {}}),
              QStringLiteral("Step 2 of 4: Asking OpenStreetMap for buildings and streets…"));
    EXPECT_EQ(MapBuildProgress::stageText({Stage::asking, 3, 0, {}}),
              QStringLiteral("Step 2 of 4: Asking OpenStreetMap for buildings and streets… (try 3 of 3)"));
    // Sizes use powers of 1000, so 1500000 bytes read 1.50 MB.
    EXPECT_EQ(MapBuildProgress::stageText({Stage::downloading, 1, 1500000, {}}),
              QStringLiteral("Step 3 of 4: Downloading buildings and streets… 1.50 MB"));
    // An announced length is shown whatever its value.
    EXPECT_EQ(MapBuildProgress::stageText({Stage::downloading, 1, 2000, 0}),
              QStringLiteral("Step 3 of 4: Downloading buildings and streets… 2.00 kB of 0 bytes"));
    EXPECT_EQ(MapBuildProgress::stageText({Stage::saving, 1, 0, {}}), QStringLiteral("Step 4 of 4: Drawing the map…"));
}

TEST(MapBuildProgressTest, FollowsTheFetchReports)
{
    using Kind = OSMImport::Progress::Kind;
    EXPECT_EQ(MapBuildProgress::from({Kind::asking, 2, 0, {}}), (MapBuildProgress{Stage::asking, 2, 0, {}}));
    // A download report carries try 0, but the stage carries 1, the same value as a first try, so
    // equality does not depend on the report's try number.
    EXPECT_EQ(MapBuildProgress::from({Kind::downloading, 0, 700, 900}),
              (MapBuildProgress{Stage::downloading, 1, 700, 900}));
    // The 700 bytes are dropped on the way to saving, which has no byte count to show.
    EXPECT_EQ(MapBuildProgress::from({Kind::converting, 0, 700, {}}), (MapBuildProgress{Stage::saving, 1, 0, {}}));
}

} // namespace
