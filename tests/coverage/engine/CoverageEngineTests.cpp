// The estimate against levels worked out by hand from the model: spreading with air loss,
// elliptical off-axis loss, building loss and the power sum.

#include "Orvane/coverage/engine/CoverageEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace orvane;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr CoverageGrid kGrid{kWidth, kHeight, 1.0};
constexpr double kListener = 1.5;
constexpr double kLoss = 12;
constexpr double kTolerance = 2e-3; // dB; the arrays are 32-bit floats

const CoveragePole kPoleA{10.0, 15.0, 6.0};
const CoveragePole kPoleB{30.0, 5.0, 6.0};
// pole, aim, tilt, tap, sensitivity, horizontal and vertical coverage, on
const CoverageHorn kEast{0, 90, 10, 15, 108, 90, 60, true};
const CoverageHorn kSouthWest{1, 225, 5, 7.5, 105, 60, 40, true};
const CoverageHorn kNorthish{0, 359, 10, 15, 108, 90, 60, true};

std::size_t at(int col, int row)
{
    return std::size_t(row) * kWidth + std::size_t(col);
}

CellMask emptyMask()
{
    return CellMask(std::size_t(kWidth) * kHeight, 0);
}

SharedMask shared(CellMask mask)
{
    return std::make_shared<const CellMask>(std::move(mask));
}

CoverageEngine engineWith(std::vector<CoveragePole> poles, CellMask streets = emptyMask(),
                          CellMask buildings = emptyMask(), std::vector<CellMask> shadows = {})
{
    while (shadows.size() < poles.size())
        shadows.push_back(emptyMask());
    std::vector<SharedMask> masks;
    for (CellMask& m : shadows)
        masks.push_back(shared(std::move(m)));
    return CoverageEngine(kGrid, std::move(poles), std::move(buildings), streets, std::move(masks));
}

CoverageResult run(CoverageEngine& engine, const std::vector<CoverageHorn>& horns, double ambient = 72,
                   double listener = kListener)
{
    return engine.estimate(horns, ambient, kLoss, 0, listener);
}

} // namespace

TEST(CoverageEngine, OneHornMatchesTheModelCellByCell)
{
    struct Case {
        int col, row;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {20, 15, 97.3063, "on the aim line, 10.5 m east"},
        {10, 15, 82.5465, "the cell at the pole, steeply below the horn"},
        {3, 15, 77.7079, "behind the horn: the 24 dB cap"},
        {25, 25, 90.3527, "off axis to the south-east"},
        {35, 2, 88.2811, "off axis to the north-east"},
        {12, 28, 77.2513, "well below the horn's axis"},
    };
    auto engine = engineWith({kPoleA});
    const CoverageResult result = run(engine, {kEast});
    for (const Case& c : cases) {
        EXPECT_NEAR(result.levels[at(c.col, c.row)], c.expected, kTolerance) << c.what;
        EXPECT_EQ(result.dominant[at(c.col, c.row)], 0) << c.what;
    }
    EXPECT_DOUBLE_EQ(result.loadW, 15);
    // One horn alone: its own levels are the estimate.
    const std::vector<float> alone = engine.hornLevels(kEast, kLoss, 0, kListener);
    for (std::size_t i = 0; i < alone.size(); ++i)
        ASSERT_NEAR(alone[i], result.levels[i], 1e-3) << i;
}

TEST(CoverageEngine, AimWrapsAroundNorth)
{
    // Aimed at 359 degrees, a cell 3 degrees east of north is 4 degrees off axis, not 356.
    auto engine = engineWith({kPoleA});
    const CoverageResult result = run(engine, {kNorthish});
    EXPECT_NEAR(result.levels[at(10, 5)], 97.6039, kTolerance);
    EXPECT_NEAR(result.levels[at(20, 15)], 74.4856, kTolerance);
}

TEST(CoverageEngine, TwoHornsAddTheirPowerAndTheLouderIsNamed)
{
    struct Case {
        int col, row;
        double expected;
        int dominant;
    };
    const Case cases[] = {
        {20, 15, 97.7595, 0}, {10, 15, 86.3204, 1}, {3, 15, 82.2587, 1},
        {25, 25, 90.6636, 0}, {35, 2, 88.3854, 0},  {12, 28, 84.3064, 1},
    };
    auto engine = engineWith({kPoleA, kPoleB});
    // An off horn ahead of the others still takes its place in the numbering.
    CoverageHorn off = kEast;
    off.isOn = false;
    const CoverageResult result = run(engine, {off, kEast, kSouthWest});
    for (const Case& c : cases) {
        EXPECT_NEAR(result.levels[at(c.col, c.row)], c.expected, kTolerance) << c.col << "," << c.row;
        EXPECT_EQ(result.dominant[at(c.col, c.row)], c.dominant + 1) << c.col << "," << c.row;
    }
    EXPECT_DOUBLE_EQ(result.loadW, 22.5);
}

TEST(CoverageEngine, EqualLevelsNameTheEarlierHorn)
{
    auto engine = engineWith({kPoleA});
    const CoverageResult result = run(engine, {kEast, kEast});
    for (const std::int16_t d : result.dominant)
        ASSERT_EQ(d, 0);
    EXPECT_NEAR(result.levels[at(20, 15)], 97.3063 + 10 * std::log10(2.0), kTolerance);
}

TEST(CoverageEngine, ShadowedCellsLoseTheBuildingLoss)
{
    CellMask shadow = emptyMask();
    shadow[at(20, 15)] = 1;
    auto engine = engineWith({kPoleA, kPoleB}, emptyMask(), emptyMask(), {shadow, emptyMask()});
    const CoverageResult result = run(engine, {kEast});
    EXPECT_NEAR(result.levels[at(20, 15)], 85.3063, kTolerance);
    EXPECT_NEAR(result.levels[at(25, 25)], 90.3527, kTolerance);
    // Pole B's shadow mask does not touch pole A's horn.
    auto other = engineWith({kPoleA, kPoleB}, emptyMask(), emptyMask(), {emptyMask(), shadow});
    EXPECT_NEAR(run(other, {kEast}).levels[at(20, 15)], 97.3063, kTolerance);
}

TEST(CoverageEngine, MasksOfTheWrongSizeAreNeverRead)
{
    const CellMask small(10, 1);
    auto engine = CoverageEngine(kGrid, {kPoleA}, small, small, {shared(small)});
    const CoverageResult result = run(engine, {kEast});
    ASSERT_EQ(result.levels.size(), std::size_t(kWidth) * kHeight);
    EXPECT_NEAR(result.levels[at(20, 15)], 97.3063, kTolerance); // no shadow
    EXPECT_EQ(engine.streetCount(), 0);
    EXPECT_FALSE(result.loudestStreetDB);
    // A horn on a pole the engine does not have is left out.
    CoverageHorn stray = kEast;
    stray.pole = 5;
    const CoverageResult strayResult = run(engine, {stray});
    EXPECT_EQ(strayResult.dominant[at(20, 15)], -1);
    EXPECT_EQ(strayResult.levels[at(20, 15)], 0.0f);
}

TEST(CoverageEngine, StreetStatisticsCountCellsOutsideBuildings)
{
    CellMask streets = emptyMask();
    for (auto [c, r] : {std::pair{20, 15}, {3, 15}, {12, 28}, {25, 25}})
        streets[at(c, r)] = 1;
    CellMask buildings = emptyMask();
    buildings[at(25, 25)] = 1; // a street cell under a building still counts in the denominator
    auto engine = engineWith({kPoleA}, streets, buildings);
    EXPECT_EQ(engine.streetCount(), 4);
    EXPECT_EQ(engine.streetMask()[at(25, 25)], 0);
    // Crowd at 80 dB: 97.3 is clear, 77.7 and 77.3 are lost.
    const CoverageResult result = run(engine, {kEast}, 80);
    EXPECT_DOUBLE_EQ(result.streetClear, 0.25);
    EXPECT_DOUBLE_EQ(result.streetLost, 0.5);
    ASSERT_TRUE(result.loudestStreetDB);
    EXPECT_NEAR(*result.loudestStreetDB, 97.3063, kTolerance);

    // One street cell: the fractions are the counts themselves.
    CellMask one = emptyMask();
    one[at(3, 15)] = 1;
    auto single = engineWith({kPoleA}, one);
    const CoverageResult lone = run(single, {kEast}, 80);
    EXPECT_DOUBLE_EQ(lone.streetLost, 1.0);
    EXPECT_DOUBLE_EQ(lone.streetClear, 0.0);
}

TEST(CoverageEngine, NoHornOnAndSilentTaps)
{
    CellMask streets = emptyMask();
    streets[at(20, 15)] = 1;
    streets[at(3, 15)] = 1;
    auto engine = engineWith({kPoleA}, streets);
    CoverageHorn off = kEast;
    off.isOn = false;

    const CoverageResult none = run(engine, {off});
    EXPECT_EQ(none.levels, std::vector<float>(std::size_t(kWidth) * kHeight, 0.0f));
    EXPECT_EQ(none.dominant, std::vector<std::int16_t>(std::size_t(kWidth) * kHeight, -1));
    EXPECT_EQ(none.streetClear, 0);
    EXPECT_EQ(none.streetLost, 0);
    EXPECT_FALSE(none.loudestStreetDB);
    EXPECT_EQ(none.loadW, 0);

    // The only horn on has a 0 W tap: minus infinity everywhere, every street cell lost.
    CoverageHorn silent = kEast;
    silent.tapW = 0;
    const CoverageResult quiet = run(engine, {silent});
    for (std::size_t i = 0; i < quiet.levels.size(); ++i) {
        ASSERT_EQ(quiet.levels[i], -std::numeric_limits<float>::infinity()) << i;
        ASSERT_EQ(quiet.dominant[i], -1) << i;
    }
    EXPECT_DOUBLE_EQ(quiet.streetLost, 1.0);
    EXPECT_EQ(quiet.loadW, 0);
    ASSERT_TRUE(quiet.loudestStreetDB);
    EXPECT_EQ(*quiet.loudestStreetDB, double(-3.4028235e38f));

    // Beside a real horn the silent one adds nothing.
    const CoverageResult both = run(engine, {silent, kEast});
    EXPECT_NEAR(both.levels[at(20, 15)], 97.3063, kTolerance);
    EXPECT_EQ(both.dominant[at(20, 15)], 1);
}

TEST(CoverageEngine, ListenerHeightIsCachedPerPole)
{
    auto engine = engineWith({kPoleA});
    const CoverageResult first = run(engine, {kEast});
    const auto* cached = &engine.poleSlant(0, kListener);
    EXPECT_EQ(run(engine, {kEast}), first);
    EXPECT_EQ(&engine.poleSlant(0, kListener), cached);
    EXPECT_NEAR(run(engine, {kEast}, 72, 3.0).levels[at(20, 15)], 98.6249, kTolerance);
    EXPECT_EQ(run(engine, {kEast}), first);
    // Nearer than a metre counts as a metre: mounted at ear height, the cell at the pole
    // loses only the air.
    auto level = engineWith({CoveragePole{10.5, 15.5, kListener}});
    EXPECT_NEAR(level.poleSlant(0, kListener).spread[at(10, 15)], 0.0097, 1e-6);
}

TEST(CoverageEngine, ARebuiltEngineSharesTheGeometryOfUnchangedPoles)
{
    auto first = engineWith({kPoleA, kPoleB});
    const CoverageResult before = run(first, {kEast});
    CoverageEngine second(kGrid, {kPoleA}, emptyMask(), emptyMask(), {shared(emptyMask())}, &first);
    EXPECT_EQ(&second.poleGeometry(0), &first.poleGeometry(0));
    EXPECT_EQ(run(second, {kEast}), before);
    // A different shadow means different geometry.
    CellMask shadow = emptyMask();
    shadow[0] = 1;
    CoverageEngine third(kGrid, {kPoleA}, emptyMask(), emptyMask(), {shared(shadow)}, &first);
    EXPECT_NE(&third.poleGeometry(0), &first.poleGeometry(0));
}

// Every cell of a site wider than the estimate's runs of cells, with several horns on a pole, a
// pole at a cell centre, one below and one at the listener's height, one off the grid, a
// shadow, a horn that is off and one with no power, against the model worked out in double.
TEST(CoverageEngine, EveryCellMatchesTheModelWorkedOutInDouble)
{
    constexpr int width = 700;
    constexpr int height = 9;
    constexpr CoverageGrid grid{width, height, 1.0};
    const std::vector<CoveragePole> poles{
        {40.5, 4.5, 6.0}, {350.2, 1.7, 1.0}, {610.0, 8.0, kListener}, {-30.0, 20.0, 9.0}};
    const std::vector<CoverageHorn> horns{{0, 90, 10, 15, 108, 90, 60, true},  {0, 270, 5, 7.5, 105, 60, 40, true},
                                          {1, 359, 0, 30, 110, 120, 90, true}, {2, 180, 20, 5, 100, 45, 30, true},
                                          {3, 100, 8, 60, 112, 90, 60, true},  {0, 0, 0, 15, 108, 90, 60, false},
                                          {1, 45, 10, 0, 108, 90, 60, true}};
    CellMask shadow(std::size_t(width) * height, 0);
    for (std::size_t i = 0; i < shadow.size(); i += 7)
        shadow[i] = 1;
    std::vector<SharedMask> shadows{shared(shadow), nullptr, nullptr, shared(shadow)};
    CoverageEngine engine(grid, poles, CellMask{}, CellMask{}, shadows);
    const CoverageResult result = engine.estimate(horns, 72, kLoss, 1.5, kListener);

    constexpr double degrees = 180 / 3.141592653589793;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const std::size_t cell = std::size_t(row) * width + std::size_t(col);
            double power = 0, best = -std::numeric_limits<double>::infinity(), second = best;
            int loudest = -1;
            for (std::size_t i = 0; i < horns.size(); ++i) {
                const CoverageHorn& horn = horns[i];
                if (!horn.isOn)
                    continue;
                const CoveragePole& pole = poles[std::size_t(horn.pole)];
                const double dx = col + 0.5 - pole.x, dy = row + 0.5 - pole.y;
                const double dz = pole.heightMeters - kListener;
                const double h = std::hypot(dx, dy);
                const double r = std::max(std::hypot(h, dz), 1.0);
                double dh = std::atan2(dx, -dy) * degrees - horn.aimDeg;
                dh -= 360 * std::round(dh / 360);
                const double u = std::fabs(dh) / (horn.hCoverageDeg / 2);
                const double v = (std::atan2(dz, h) * degrees - horn.tiltDeg) / (horn.vCoverageDeg / 2);
                const double level = 1.5 + horn.sensitivityDB + 10 * std::log10(horn.tapW) -
                    (20 * std::log10(r) + 0.0097 * r + std::min(6 * (u * u + v * v), 24.0) +
                     (shadows[std::size_t(horn.pole)] ? shadow[cell] * kLoss : 0));
                power += std::pow(10, level / 10);
                if (level > best) {
                    second = best;
                    best = level;
                    loudest = int(i);
                } else {
                    second = std::max(second, level);
                }
            }
            // Float arrays: a few units in the last place of levels near 100 dB.
            ASSERT_NEAR(result.levels[cell], 10 * std::log10(power), 1e-4) << col << "," << row;
            if (best - second > 1e-3) {
                ASSERT_EQ(result.dominant[cell], loudest) << col << "," << row;
            }
        }
    }
}

TEST(CoverageBands, ClassifyAndColours)
{
    struct Case {
        float level;
        CoverageBand band;
    };
    const Case cases[] = {
        {71.9f, CoverageBand::lost},   {72.0f, CoverageBand::audible}, {77.9f, CoverageBand::audible},
        {78.0f, CoverageBand::clear},  {86.9f, CoverageBand::clear},   {87.0f, CoverageBand::strong},
        {94.9f, CoverageBand::strong}, {95.0f, CoverageBand::tooLoud},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyCoverage(c.level, 72), c.band) << c.level;
    // The first band that holds wins: against a loud crowd 96 dB is still only "clear".
    EXPECT_EQ(classifyCoverage(96.0f, 85), CoverageBand::clear);
    EXPECT_EQ(coverageBandColors()[0], (BandColor{20, 26, 34, 120}));
    EXPECT_EQ(coverageBandColors()[4], (BandColor{224, 73, 60, 175}));
    for (int raw = -1; raw <= 5; ++raw)
        EXPECT_EQ(coverageBandFromRaw(raw).has_value(), raw >= 0 && raw <= 4) << raw;
    EXPECT_EQ(kAllCoverageBands[3], CoverageBand::strong);
}

// A site of more horns than one group sums, estimated after each kind of edit by an engine that
// kept the sums of the last full estimate, against an engine that starts from nothing: the same
// bits in every cell, the coarse pictures' rows included, and after an estimate that was stopped.
TEST(CoverageEngine, KeptSumsGiveTheBitsOfAnEstimateFromNothing)
{
    constexpr int width = 600;
    constexpr int height = 40;
    constexpr CoverageGrid grid{width, height, 1.0};
    std::vector<CoveragePole> poles;
    std::vector<CoverageHorn> horns;
    for (int p = 0; p < 24; ++p) {
        poles.push_back(CoveragePole{12.0 + p * 25, 5.0 + (p % 4) * 9.5, 5.0 + p % 3});
        for (int h = 0; h < 1 + p % 2; ++h)
            horns.push_back(
                CoverageHorn{p, double((p * 47 + h * 160) % 360), 5.0 + h * 5, 7.5 + p % 4 * 7.5, 108, 90, 60, true});
    }
    CellMask shadow(std::size_t(width) * height, 0);
    for (std::size_t i = 0; i < shadow.size(); i += 5)
        shadow[i] = 1;
    CellMask streets(std::size_t(width) * height, 0);
    std::fill(streets.begin() + width * 20, streets.begin() + width * 22, 1);
    const auto shadowsOf = [&](const std::vector<CoveragePole>& ps) {
        std::vector<SharedMask> out;
        for (std::size_t p = 0; p < ps.size(); ++p)
            out.push_back(p % 3 == 0 ? shared(shadow) : nullptr);
        return out;
    };
    const auto fresh = [&](const std::vector<CoveragePole>& ps, const std::vector<CoverageHorn>& hs,
                           double listener = kListener, int rowStep = 1) {
        CoverageEngine engine(grid, ps, CellMask{}, streets, shadowsOf(ps));
        return engine.estimate(hs, 72, kLoss, 1.5, listener, rowStep);
    };

    auto engine = std::make_unique<CoverageEngine>(grid, poles, CellMask{}, streets, shadowsOf(poles));
    ASSERT_EQ(engine->estimate(horns, 72, kLoss, 1.5, kListener), fresh(poles, horns));

    struct Edit {
        const char* name;
        std::function<void(std::vector<CoveragePole>&, std::vector<CoverageHorn>&)> apply;
    };
    const std::vector<Edit> edits{
        {"a pole moved", [](auto& ps, auto&) { ps[11].x += 3.25; }},
        {"a horn aimed", [](auto&, auto& hs) { hs[20].aimDeg += 30; }},
        {"a horn off", [](auto&, auto& hs) { hs[3].isOn = false; }},
        {"a horn on again", [](auto&, auto& hs) { hs[3].isOn = true; }},
        {"a horn added in the middle", [](auto&, auto& hs) { hs.insert(hs.begin() + 9, hs[30]); }},
        {"a pole raised", [](auto& ps, auto&) { ps[0].heightMeters += 1; }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(poles, horns);
        engine = std::make_unique<CoverageEngine>(grid, poles, CellMask{}, streets, shadowsOf(poles), engine.get());
        // A stopped estimate keeps nothing; a coarse one reads the kept sums.
        const std::atomic<bool> stopped{true};
        (void)engine->estimate(horns, 72, kLoss, 1.5, kListener, 1, &stopped);
        EXPECT_EQ(engine->estimate(horns, 72, kLoss, 1.5, kListener, 3), fresh(poles, horns, kListener, 3));
        const CoverageResult result = engine->estimate(horns, 72, kLoss, 1.5, kListener);
        ASSERT_EQ(result, fresh(poles, horns));
        const CoverageResult coarse = engine->estimate(horns, 72, kLoss, 1.5, kListener, 3);
        for (int row = 0; row < height; row += 3)
            ASSERT_TRUE(std::equal(result.levels.begin() + row * width, result.levels.begin() + (row + 1) * width,
                                   coarse.levels.begin() + row * width))
                << row;
    }
    // Another listener height: nothing kept answers it.
    EXPECT_EQ(engine->estimate(horns, 72, kLoss, 1.5, 1.8), fresh(poles, horns, 1.8));
}

// The same horn twice, sixteen places apart (in two groups): the earlier is named everywhere.
TEST(CoverageEngine, EqualLevelsInTwoGroupsNameTheEarlierHorn)
{
    std::vector<CoverageHorn> horns(CoverageEngine::kHornsPerGroup, CoverageHorn{1, 0, 0, 0.001, 60, 90, 60, true});
    horns.front() = kEast;
    horns.push_back(kEast);
    auto engine = engineWith({kPoleA, kPoleB});
    const CoverageResult result = run(engine, horns);
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col)
            if (result.dominant[at(col, row)] != 0) {
                ASSERT_NE(result.dominant[at(col, row)], int(CoverageEngine::kHornsPerGroup)) << col << "," << row;
            }
}

TEST(CoverageEngine, LargerSitesSumLargerGroups)
{
    EXPECT_EQ(CoverageEngine::hornsPerGroup(300, 240'000), 16u);
    EXPECT_EQ(CoverageEngine::hornsPerGroup(300, 1'000'000), 32u);
    EXPECT_EQ(CoverageEngine::hornsPerGroup(3, 16'000'000), 16u);
    EXPECT_EQ(CoverageEngine::hornsPerGroup(32768, 16'000'000), 32768u);
}
