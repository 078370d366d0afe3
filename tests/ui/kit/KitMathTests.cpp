// Table tests of the kit's pure functions: symbols, look words, texture, meters, fader and knob
// geometry and drags, flow rows, waveform bars and the last-announcement line.

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/kit/AnnouncementSymbol.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsolePanel.h"
#include "Orvane/ui/kit/ControlMath.h"
#include "Orvane/ui/kit/FlowRow.h"
#include "Orvane/ui/kit/LastAnnouncementLine.h"
#include "Orvane/ui/kit/Look.h"
#include "Orvane/ui/kit/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

// Used as input only. NaN is unequal to itself, so as an expected value it would fail any
// comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AnnouncementSymbol, FirstRuleInTableOrderWinsOnSubstrings)
{
    // The rules look for parts of words, which gives some odd symbols such as a car for a town
    // hall. These hits are pinned on purpose of the table, so reordering rules or matching whole
    // words changes results here. An empty title and one that no rule matches share the megaphone.
    const struct {
        const char* title;
        const char* symbol;
    } cases[] = {
        {"", "megaphone.fill"},
        {"Gates open at nine", "megaphone.fill"},
        {"LOST CHILD at the info tent", "figure.and.child.holdinghands"}, // lower-cased, rule 1 before 2
        {"Lost and found", "magnifyingglass"},
        {"Town hall meeting", "car.fill"},             // "tow"
        {"Items left at the gate", "cross.case.fill"}, // "ems"
        {"Training demo", "cloud.bolt.rain.fill"},     // "rain"
        {"Fireworks at closing", "sparkles"},          // rule 10 before rule 12
        {"Thank you to our sponsors", "star.fill"},
        {"GOOD MORNING everyone", "hand.wave.fill"},
        {"Pancake breakfast", "fork.knife"},
        {"Raffle winner", "ticket.fill"},
        {"Parade on Main Street", "music.note"},
        {"The market ends soon", "clock.fill"},
        {"ÉMS tent", "megaphone.fill"}, // É lowers to é: no "ems"
    };
    for (const auto& c : cases)
        EXPECT_EQ(announcementSymbol(c.title), c.symbol) << c.title;
}

TEST(Look, AcceptsOnlyItsExactWords)
{
    EXPECT_EQ(lookFromRaw("console"), Look::console);
    EXPECT_EQ(lookFromRaw("plain"), Look::plain);
    // Upper case, a leading space, an empty text and a longer word that begins with a valid one
    // are all turned down: nothing is trimmed or folded.
    for (const char* word : {"Console", "PLAIN", " console", "", "consoles"})
        EXPECT_EQ(lookFromRaw(word), std::nullopt) << word;
    EXPECT_EQ(rawValue(Look::console), "console");
    // The hash is that of the raw word, not of the enum's number, so renumbering the enum leaves
    // it as it is.
    EXPECT_EQ(std::hash<Look>{}(Look::plain), std::hash<std::string_view>{}("plain"));
}

TEST(Palette, NamedColoursAndPadSlots)
{
    EXPECT_EQ(consoleAmber(), QColor::fromRgbF(1.0f, 0.68f, 0.24f));
    EXPECT_EQ(consoleAmber().alphaF(), 1.0f);
    // QColor stores its channels as integers, so 0.42 comes back slightly off and needs a
    // tolerance.
    EXPECT_NEAR(labelDim().alphaF(), 0.42, 1e-4);
    // The mask removes the alpha byte, which leaves the plain white of the text colour.
    EXPECT_EQ(labelDim().rgb() & 0xffffff, 0xffffffu);
    EXPECT_EQ(padColorForSlot(1), consoleAmber());
    EXPECT_EQ(padColorForSlot(8), consoleColor(0.95, 0.55, 0.95));
    // Nine entries do not mean nine colours: 0 and 5, 1 and 6, and 2 and 8 are equal. Slots count
    // from 1, so slot 8 is entry 7.
    EXPECT_EQ(padPalette()[0], padPalette()[5]);
    EXPECT_EQ(padPalette()[1], padPalette()[6]);
    EXPECT_EQ(padPalette()[2], padPalette()[8]);
    EXPECT_EQ(padColorForSlot(0), padPalette()[8]); // (0 - 1 + 9) mod 9
}

TEST(BrushedTexture, MatchesAnIndependentGeneratorAndIsCutOnlyAtTheBottom)
{
    // The same sequence computed with 128-bit arithmetic reduced modulo 2^64.
    std::vector<BrushedLine> expected;
    __extension__ typedef unsigned __int128 Wide;
    Wide x = 7;
    const Wide mod = static_cast<Wide>(1) << 64;
    for (int k = 0; k * 1.5 < 900; ++k) {
        // x stays below 2^64 and the multiplier below 2^63, so product and sum fit into 128 bits
        // and the remainder is exact.
        x = (x * 6364136223846793005ULL + 1442695040888963407ULL) % mod;
        // Uses the upper 31 bits of the state and reduces them to 0 to 99, so the opacity runs
        // from 0 to 0.99 * 0.05 = 0.0495.
        const auto n = static_cast<unsigned>((static_cast<std::uint64_t>(x) >> 33) % 100);
        expected.push_back({k * 1.5, n / 100.0 * 0.05});
    }
    // Compared exactly, without a tolerance. A height of 900 gives 600 lines, for k from 0 to 599.
    EXPECT_EQ(brushedLines(900), expected);
    EXPECT_TRUE(brushedLines(0).empty());
    EXPECT_TRUE(brushedLines(-5).empty());
    ASSERT_EQ(brushedLines(1).size(), 1u);
    const auto three = brushedLines(3);
    // Lines at 0 and 1.5 fit; the next would be at 3, and a line at the height itself is left out.
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].y, 1.5);
    // Every call starts the sequence from the same seed, so a low panel shows the beginning of a
    // high one and the texture does not change on resizing.
    EXPECT_EQ(three[0], expected[0]);
    for (const auto& line : expected) {
        EXPECT_GE(line.opacity, 0.0);
        EXPECT_LE(line.opacity, 0.0495 + 1e-12);
    }
}

TEST(LedMeter, LitCountsAtTheBoundaries)
{
    // The scale runs from -60 to 0 dB and a started segment stays dark: -54 dB is 6/60 of ten
    // segments and lights 1, while -54.01 dB gives 0.998 and lights 0. Values outside the scale
    // are held at its ends, and a level that is not a number lights everything.
    const struct {
        float db;
        std::int64_t segments;
        std::int64_t lit;
    } cases[] = {
        {-60, 10, 0},
        {-100, 10, 0},
        {-30, 10, 5},
        {-6, 10, 9},
        {0, 10, 10},
        {12, 10, 10},
        {std::numeric_limits<float>::quiet_NaN(), 10, 10},
        {-54, 10, 1},
        {-54.01f, 10, 0},
        {-3, 0, 0},
        {-1e-6f, 4, 4}, // in 32-bit float -0.000001 dB is full scale: 60 - 1e-6 rounds to 60
        {-std::numeric_limits<float>::infinity(), 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ledMeterLitCount(c.db, c.segments), c.lit) << c.db << " dB, " << c.segments;
}

TEST(LedMeter, SegmentColours)
{
    for (std::int64_t i = 0; i < 10; ++i) {
        // Of ten segments the top two are red, the three below them orange and the rest amber. A
        // colour passed in replaces all of these.
        const QColor expected = i >= 8 ? systemRed() : i >= 5 ? systemOrange() : consoleAmber();
        EXPECT_EQ(ledMeterSegmentColor(i, 10, std::nullopt), expected) << i;
        EXPECT_EQ(ledMeterSegmentColor(i, 10, QColor(Qt::cyan)), QColor(Qt::cyan)) << i;
    }
    // Four segments: the top two red, the other two orange, no amber.
    EXPECT_EQ(ledMeterSegmentColor(0, 4, std::nullopt), systemOrange());
    EXPECT_EQ(ledMeterSegmentColor(1, 4, std::nullopt), systemOrange());
    EXPECT_EQ(ledMeterSegmentColor(2, 4, std::nullopt), systemRed());
}

TEST(MarginMeter, FillColourReadoutAndSpokenNumber)
{
    // Three roundings of one number are pinned. The meter covers 20 dB and lights a started
    // segment, so 0.5 dB gives 1 of 10. The readout rounds to nearest, so 5.9 reads " 6 dB",
    // padded to two characters. The spoken text cuts off the fraction and says 5. The colour uses
    // the exact value, so 5.9 is still orange although the readout shows 6.
    const struct {
        double db;
        std::int64_t lit;
        bool orange;
        const char* readout;
        const char* spoken;
    } cases[] = {
        {-3.2, 0, true, "-3 dB", "Feedback margin -3 decibels"},
        {-3.7, 0, true, "-4 dB", "Feedback margin -3 decibels"},
        {0, 0, true, " 0 dB", "Feedback margin 0 decibels"},
        {0.5, 1, true, " 0 dB", "Feedback margin 0 decibels"},
        {5.9, 3, true, " 6 dB", "Feedback margin 5 decibels"},
        {6, 3, false, " 6 dB", "Feedback margin 6 decibels"},
        {10, 5, false, "10 dB", "Feedback margin 10 decibels"},
        {20, 10, false, "20 dB", "Feedback margin 20 decibels"},
        {45, 10, false, "45 dB", "Feedback margin 45 decibels"},
        {kNaN, 10, false, "nan dB", "Feedback margin unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marginMeterLitCount(c.db, 10), c.lit) << c.db;
        EXPECT_EQ(marginMeterColor(c.db), c.orange ? systemOrange() : consoleAmber()) << c.db;
        EXPECT_EQ(marginReadoutText(c.db), c.readout) << c.db;
        EXPECT_EQ(marginAccessibleLabel(c.db), c.spoken) << c.db;
    }
    EXPECT_EQ(marginMeterLitCount(15, 0), 0);
}

TEST(StepRounding, HalvesAwayFromZeroThenClamp)
{
    EXPECT_DOUBLE_EQ(roundToStep(2.5, 1), 3);
    EXPECT_DOUBLE_EQ(roundToStep(-2.5, 1), -3);
    // -0.25 is half a step of 0.5, and the half goes away from zero to a whole step.
    EXPECT_DOUBLE_EQ(roundToStep(-0.25, 0.5), -0.5);
    EXPECT_DOUBLE_EQ(roundToStep(0.46, 0.1), 0.5);
    EXPECT_DOUBLE_EQ(clampToRange(7, {-30, 6}), 6);
    // A value that is not a number ends at the lower bound, so it does not travel on into a
    // setting.
    EXPECT_DOUBLE_EQ(clampToRange(kNaN, {-30, 6}), -30);
}

TEST(HorizontalFader, ClicksSetTheValueUnderThePointer)
{
    const ValueRange range{0, 1};
    const struct {
        double x;
        double value;
    } cases[] = {{98, 0.5}, {-20, 0}, {3, 0}, {400, 1}, {206, 1}, {106, 0.5}, {kNaN, 0}};
    // A width of 212 less the 12-point cap leaves a travel of 200, and the pointer marks the
    // middle of the cap. x = 98 gives (98 - 6) / 200 = 0.46, which the step of 0.1 rounds to 0.5.
    for (const auto& c : cases)
        EXPECT_NEAR(horizontalFaderDragValue(c.x, range, 0.1, 212, 12), c.value, 1e-12) << c.x;
    EXPECT_DOUBLE_EQ(horizontalFaderCapX(0.5, range, 212, 12), 100);
    EXPECT_DOUBLE_EQ(horizontalFaderCapX(3, range, 212, 12), 200); // out of range draws at the end
    // The cap is wider than the fader here. The travel is held at 1 so that it can be divided by.
    EXPECT_DOUBLE_EQ(horizontalFaderTravel(10, 12), 1);
}

TEST(VerticalFader, GeometryZeroLineAndMarks)
{
    // -30 to +6 on a 140-point fader with a 14-point cap: travel 126.
    const auto at0 = verticalFaderGeometry(0, {-30, 6}, 140, 14);
    EXPECT_DOUBLE_EQ(at0.travel, 126);
    // Zero lies 6 of 36 dB below the top: 126 * 6 / 36 = 21.
    EXPECT_DOUBLE_EQ(at0.zeroY, 21);
    EXPECT_DOUBLE_EQ(at0.capY, 21); // level bar of height 0
    EXPECT_EQ(at0.zeroMark, 1);
    EXPECT_DOUBLE_EQ(verticalFaderGeometry(6, {-30, 6}, 140, 14).capY, 0);
    EXPECT_DOUBLE_EQ(verticalFaderGeometry(99, {-30, 6}, 140, 14).capY, 0);
    EXPECT_DOUBLE_EQ(verticalFaderGeometry(-99, {-30, 6}, 140, 14).capY, 126);
    // A range without zero puts the zero line at the nearer end, here the bottom, with the last
    // mark.
    const auto noZero = verticalFaderGeometry(60, {20, 100}, 140, 14);
    EXPECT_DOUBLE_EQ(noZero.zeroY, 126);
    EXPECT_EQ(noZero.zeroMark, 6);
}

TEST(VerticalFader, DragsAreRelativeToTheirStart)
{
    // The value is start - dy / 126 * 36, then rounded to the step and held in the range. Down is
    // positive, so 0.875 points down take off 0.25 dB. In the last row the pointer has not moved,
    // yet -12.5 still snaps to -13 because the start is rounded too.
    const struct {
        double start, dy, step, value;
    } cases[] = {
        {-20, -63, 0.5, -2},   // up half the travel: half the span (18 dB)
        {-10, -63, 0.5, 6},    // clamped at the top
        {0, 126, 0.5, -30},    // a whole travel down covers the range
        {0, 0.875, 0.5, -0.5}, // computes -0.25, rounds away from zero
        {0, -0.875, 0.5, 0.5}, {-12.5, 0, 1, -13},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(verticalFaderDragValue(c.start, c.dy, {-30, 6}, c.step, 140, 14), c.value)
            << c.start << " " << c.dy;
}

TEST(Knob, PositionsPointerAndDrags)
{
    const ValueRange hz{20, 20000};
    const double mean = std::sqrt(20.0 * 20000.0);
    EXPECT_NEAR(mean, 632.46, 0.01);
    // On a logarithmic knob the middle is the geometric mean, sqrt(20 * 20000), and not the
    // arithmetic one.
    EXPECT_NEAR(knobPosition(mean, hz, true), 0.5, 1e-12);
    EXPECT_NEAR(knobPointerAngle(knobPosition(mean, hz, true)), 0, 1e-9);
    // The pointer sweeps from -135 to 135 degrees, and a value outside the range stops at the end.
    EXPECT_DOUBLE_EQ(knobPointerAngle(knobPosition(1e9, hz, true)), 135);
    EXPECT_DOUBLE_EQ(knobPointerAngle(knobPosition(0, {0, 10}, false)), -135);

    // The drag starts from a position between 0 and 1, and 160 points make the whole way. 80 to
    // the right from 0.5 reaches 1, and 16 upwards reach 0.6, which is 20 * 1000^0.6.
    EXPECT_NEAR(knobDragValue(0.5, 80, 0, hz, 0, true), 20000, 1e-9);
    EXPECT_NEAR(knobDragValue(0.5, 0, 80, hz, 0, true), 20, 1e-9);
    EXPECT_NEAR(knobDragValue(0.5, 0, -16, hz, 0, true), 20 * std::pow(1000.0, 0.6), 1e-9); // up turns up
    EXPECT_NEAR(knobDragValue(0.5, 500, 0, hz, 0, true), 20000, 1e-9);
    EXPECT_DOUBLE_EQ(knobDragValue(kNaN, 0, 0, hz, 0, true), 20);

    // Linear over 0 to 10: step 0 leaves fractions, step 1 never sets one.
    EXPECT_DOUBLE_EQ(knobDragValue(0, 20, 0, {0, 10}, 0, false), 1.25);
    EXPECT_DOUBLE_EQ(knobDragValue(0, 20, 0, {0, 10}, -1, false), 1.25);
    for (double dx = 0; dx <= 160; dx += 7) {
        const double v = knobDragValue(0, dx, 0, {0, 10}, 1, false);
        EXPECT_EQ(v, std::round(v)) << dx;
    }
}

TEST(FlowRowRules, SizesAndPlacements)
{
    const std::vector<QSizeF> three(3, QSizeF(100, 20));
    // Two views and one spacing take 208 of 250; a third would need 316 and starts a new row. Two
    // rows of 20 and the row spacing of 6 make 46.
    EXPECT_EQ(flowRowSize(three, 250.0, 8, 6), QSizeF(208, 46));
    // The placements include the origin of the rectangle: 10 + 100 + 8 = 118 and 5 + 20 + 6 = 31.
    const auto places = flowRowPlacements(three, QRectF(10, 5, 250, 100), 8, 6);
    EXPECT_EQ(places, (std::vector<QPointF>{{10, 5}, {118, 5}, {10, 31}}));
    EXPECT_EQ(flowRowSize(three, std::nullopt, 8, 6), QSizeF(316, 20));

    // Mixed heights: the row is 30 high and the shorter view sits 5 points lower.
    const std::vector<QSizeF> mixed{{40, 20}, {40, 30}};
    EXPECT_EQ(flowRowPlacements(mixed, QRectF(0, 0, 200, 50), 8, 6), (std::vector<QPointF>{{0, 5}, {48, 0}}));
    EXPECT_EQ(flowRowSize(mixed, 200.0, 8, 6), QSizeF(88, 30));

    // No subviews, a width of 0, and one view wider than the proposal.
    EXPECT_EQ(flowRowSize({}, 100.0, 8, 6), QSizeF(0, 0));
    EXPECT_TRUE(flowRowPlacements({}, QRectF(0, 0, 100, 100), 8, 6).empty());
    // Each view gets a row of its own, 3 * 20 + 2 * 6 = 72 high, and the width reported is held to
    // the proposal of 0.
    EXPECT_EQ(flowRowSize(three, 0.0, 8, 6), QSizeF(0, 72));
    EXPECT_EQ(flowRows(three, 0, 8).size(), 3u);
    const std::vector<QSizeF> wide{{300, 10}, {50, 10}};
    // A view that is too wide keeps a row to itself and leaves no empty row before it.
    EXPECT_EQ(flowRows(wide, 250, 8), (std::vector<std::vector<std::size_t>>{{0}, {1}}));
    EXPECT_EQ(flowRowSize(wide, 250.0, 8, 6), QSizeF(250, 26));
    // A width that is not a number never starts a row.
    EXPECT_EQ(flowRows({{100, 10}, {kNaN, 10}, {100, 10}}, 150, 8).size(), 1u);
}

TEST(Waveform, BarPartition)
{
    EXPECT_TRUE(waveformBars({}, 300, 40).empty());

    const auto threeBars = waveformBars({0.5f, 1.0f, 0.0f}, 300, 40);
    ASSERT_EQ(threeBars.size(), 3u);
    // Three points share 300, so the pitch is 100 and a bar is 99 wide with 1 left free. The
    // half-high bar is 20 of 40 and starts at 10, because bars are centred.
    EXPECT_EQ(threeBars[1], QRectF(100, 0, 99, 40)); // a point of 1 is full height
    EXPECT_EQ(threeBars[0], QRectF(0, 10, 99, 20));
    EXPECT_EQ(threeBars[2], QRectF(200, 19.5, 99, 1)); // 0 gives a 1-point bar, centred

    // 256 points in 120: 40 bars of width 2 at a pitch of 3, bar g the peak of its share.
    std::vector<float> points(256);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = float(i) / 256.0f;
    const auto bars = waveformBars(points, 120, 100);
    ASSERT_EQ(bars.size(), 40u);
    for (int g = 0; g < 40; ++g) {
        // Integer division spreads 256 points over 40 bars unevenly: bar 0 takes indices 0 to 5,
        // and bar 39 ends at 255. The points rise, so the last one of a share is its highest.
        const int last = 256 * (g + 1) / 40 - 1; // the share's highest index holds its peak
        EXPECT_DOUBLE_EQ(bars[std::size_t(g)].x(), g * 3.0);
        EXPECT_DOUBLE_EQ(bars[std::size_t(g)].width(), 2);
        EXPECT_DOUBLE_EQ(bars[std::size_t(g)].height(), std::max(double(points[std::size_t(last)]) * 100, 1.0)) << g;
    }

    // 20 points in 12: at least 8 bars at a pitch of 1.5, each 1 wide.
    const auto narrow = waveformBars(std::vector<float>(20, 0.3f), 12, 10);
    ASSERT_EQ(narrow.size(), 8u);
    EXPECT_DOUBLE_EQ(narrow[7].x(), 10.5);
    EXPECT_DOUBLE_EQ(narrow[7].width(), 1);

    // Negative and not-a-number peaks give 1-point bars; more bars than points never.
    const auto odd = waveformBars({-1.0f, std::numeric_limits<float>::quiet_NaN()}, 300, 50);
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_DOUBLE_EQ(odd[0].height(), 1);
    EXPECT_DOUBLE_EQ(odd[1].height(), 1);
}

TEST(LastAnnouncementLine, FlagsOutcomesAndFormatsTheTime)
{
    const Calendar calendar("America/New_York", "en_US");
    const TimePoint at = *calendar.instantOf({2026, 7, 4}, 14, 7);
    // The time is taken from the calendar's own formatter and its parts are checked separately,
    // because the kind of space before PM differs between ICU versions.
    const std::string time = calendar.formatSkeleton(at, "jmm");
    EXPECT_NE(time.find("2:07"), std::string::npos);
    EXPECT_NE(time.find("PM"), std::string::npos);

    EXPECT_EQ(lastAnnouncementLine("Lost child at the gate", at, PlayOutcome::skippedLate, calendar),
              "! LAST " + time + " LOST CHILD AT THE GATE \u00B7 SKIPPED \u00B7 LATE");
    for (PlayOutcome plain : {PlayOutcome::playing, PlayOutcome::played, PlayOutcome::stopped})
        EXPECT_EQ(lastAnnouncementLine("Gates", at, plain, calendar).rfind("LAST ", 0), 0u) << rawValue(plain);
    for (PlayOutcome flagged :
         {PlayOutcome::interrupted, PlayOutcome::skippedHeld, PlayOutcome::failedEngine, PlayOutcome::blockedEmergency})
        EXPECT_EQ(lastAnnouncementLine("Gates", at, flagged, calendar).rfind("! LAST ", 0), 0u) << rawValue(flagged);

    const Calendar german("Europe/Berlin", "de_DE");
    const TimePoint berlin = *german.instantOf({2026, 7, 4}, 14, 7);
    EXPECT_EQ(lastAnnouncementLine("Ende", berlin, PlayOutcome::failedFileMissing, german),
              "! LAST " + german.formatSkeleton(berlin, "jmm") + " ENDE \u00B7 FAILED");
    // The same skeleton follows the locale and gives 24-hour time in German.
    EXPECT_EQ(german.formatSkeleton(berlin, "jmm"), "14:07");
}

} // namespace
} // namespace orvane
