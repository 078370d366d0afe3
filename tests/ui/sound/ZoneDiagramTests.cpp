// The wiring diagram's rows, jack texts, guide, spoken label and lighting, for one area and for
// zones on one and on two boxes.

#include "Orvane/ui/sound/ZoneDiagram.h"

#include <gtest/gtest.h>

using namespace orvane;
using Channels = std::vector<std::int64_t>;

namespace {

const QUuid kStage = QUuid::createUuid();
const QUuid kCarPark = QUuid::createUuid();
const QUuid kBar = QUuid::createUuid();

// The box letter gives both the source name and the device UID ("A" and "uid-A"), so entries with
// the same letter share a device. An outputs value of nullopt stands for an unplugged box. The box
// is copied, not moved, because the last element still reads it.
ZoneDiagramEntry entry(QUuid id, std::string name, std::string box, Channels channels,
                       std::optional<std::int64_t> outputs)
{
    return {id, std::move(name), box, std::move(channels), outputs, "uid-" + box};
}

} // namespace

TEST(ZoneDiagram, JackTextsAndTheirShortForms)
{
    struct Case {
        Channels channels;
        std::int64_t deviceChannels;
        std::string text;
        std::string shortText;
    };
    // Channels count from 0 and the texts from 1, so {2, 3} reads "outputs 3 and 4". L and R are
    // used on a two-output device, where an empty list means both and the order of the channels
    // makes no difference. Channel 0 of a one-output device is "output 1", not left.
    const Case cases[] = {
        {{0}, 2, "left output (L)", "L"},
        {{1}, 2, "right output (R)", "R"},
        {{0, 1}, 2, "L and R outputs", "L+R"},
        {{}, 2, "L and R outputs", "L+R"},
        {{1, 0}, 2, "L and R outputs", "L+R"},
        {{2}, 4, "output 3", "3"},
        {{2, 3}, 4, "outputs 3 and 4", "3+4"},
        {{0, 1, 2}, 8, "outputs 1 and 2 and 3", "1+2+3"},
        {{0}, 1, "output 1", "1"},
        {{}, 8, "outputs ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zoneJackText(c.channels, c.deviceChannels), c.text);
        // The short form is worked out from the long text, not from the channels, so a change to
        // the wording of zoneJackText must be matched in zoneJackShortText.
        EXPECT_EQ(zoneJackShortText(c.text), c.shortText);
    }
}

TEST(ZoneDiagram, OneAreaIsOneRowAndOneGuideLine)
{
    const auto rows = zoneDiagramRows({}, "USB PA");
    ASSERT_EQ(rows.size(), 1u);
    // Without zones there is still one row. It has no zone id, takes its source from the second
    // argument and stands for all speakers on amp 1.
    EXPECT_EQ(rows[0], (ZoneDiagramRow{std::nullopt, kAllSpeakersLabel, "USB PA", false, false, 1, "L and R outputs"}));
    EXPECT_EQ(wiringGuideLines(rows, "USB PA"),
              std::vector<std::string>{"Plug USB PA's L and R outputs into the amp's AUX (line) input. Every "
                                       "announcement plays on it."});

    // A missing device name is worded differently in each place: the row and the spoken label say
    // "No PA device", while the guide says "the PA device's".
    const auto none = zoneDiagramRows({}, std::nullopt);
    EXPECT_EQ(none[0].source, "No PA device");
    EXPECT_EQ(wiringGuideLines(none, std::nullopt)[0].substr(0, 47), "Plug the PA device's L and R outputs into the a");
    EXPECT_EQ(wiringAccessibilityLabel(none, std::nullopt), "Wiring: No PA device to its amp, All speakers");
}

TEST(ZoneDiagram, LeftAndRightOfOneBoxKeepNoTime)
{
    const auto rows =
        zoneDiagramRows({entry(kStage, "Stage", "A", {0}, 2), entry(kCarPark, "Car park", "A", {1}, 2)}, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(zoneJackShortText(rows[0].jacks), "L");
    EXPECT_EQ(zoneJackShortText(rows[1].jacks), "R");
    EXPECT_EQ(rows[1].amp, 2);
    // Both zones share one box, so there is no second clock to follow: no row is marked and the
    // guide has no closing line about keeping time.
    EXPECT_FALSE(rows[0].keepsTime || rows[1].keepsTime);
    EXPECT_EQ(wiringGuideLines(rows, std::nullopt),
              (std::vector<std::string>{"Plug A's left output (L) into Amp 1's AUX input. Amp 1 feeds Stage.",
                                        "Plug A's right output (R) into Amp 2's AUX input. Amp 2 feeds Car park."}));
}

TEST(ZoneDiagram, ZonesOnTwoBoxesWithOneUnpluggedGiveTheGuideAndItsCopy)
{
    // Stage on output 0 of stereo box A, Car park on the whole of four-output box B, Bar on
    // channels 2 and 3 of B, and Lawn on box C, unplugged.
    const QUuid lawn = QUuid::createUuid();
    // With zones given, each row takes its source from its own entry. The second argument,
    // "ignored", must not turn up in any row.
    const auto rows = zoneDiagramRows({entry(kStage, "Stage", "A", {0}, 2), entry(kCarPark, "Car park", "B", {}, 4),
                                       entry(kBar, "Bar", "B", {2, 3}, 4), entry(lawn, "Lawn", "C", {}, std::nullopt)},
                                      "ignored");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (ZoneDiagramRow{kStage, "Stage", "A", true, false, 1, "left output (L)"}));
    // The empty channel list on a four-output box becomes the first two outputs, by number because
    // the box isn't stereo.
    EXPECT_EQ(rows[1], (ZoneDiagramRow{kCarPark, "Car park", "B", false, false, 2, "outputs 1 and 2"}));
    EXPECT_EQ(zoneJackShortText(rows[2].jacks), "3+4");
    // With the output count unknown, an empty list reads as L and R. The unplugged zone keeps its
    // row and its amp number, 4.
    EXPECT_EQ(rows[3], (ZoneDiagramRow{lawn, "Lawn", "C", false, true, 4, "L and R outputs"}));

    const auto lines = wiringGuideLines(rows, std::nullopt);
    // This longer wording goes with a zone that uses two outputs. Stage uses one, so its line says
    // only "AUX input".
    const std::string pair = "AUX input (an RCA pair; a Y-cable for a mono input)";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Plug A's left output (L) into Amp 1's AUX input. Amp 1 feeds Stage.",
                  "Plug B's outputs 1 and 2 into Amp 2's " + pair + ". Amp 2 feeds Car park.",
                  "Plug B's outputs 3 and 4 into Amp 3's " + pair + ". Amp 3 feeds Bar.",
                  "Plug C's L and R outputs into Amp 4's " + pair + ". Amp 4 feeds Lawn. (C isn't connected now.)",
                  "Plug every box into this computer (a USB hub is fine). A keeps time for the others.",
              }));
    // The title has no number and the lines count from 1: four rows and the closing line about the
    // computer make 5. Nothing follows the last line, not even a line break.
    const auto text = wiringGuideText(lines);
    EXPECT_TRUE(text.starts_with("Orvane wiring guide\n1. Plug A's"));
    EXPECT_TRUE(
        text.ends_with("\n5. Plug every box into this computer (a USB hub is fine). A keeps time for the others."));

    // A set with zones in it marks just those as playing, here Bar. Lawn is reported as not
    // connected.
    EXPECT_EQ(wiringAccessibilityLabel(rows, std::set<QUuid>{kBar}),
              "Wiring: A to its amp, Stage; B to its amp, Car park; B to its amp, Bar, plays; C to its amp, Lawn, "
              "not connected");
    // An empty set and no set differ here: the empty set means all zones, so Stage plays, while
    // nullopt means nothing is lit and adds no words.
    EXPECT_EQ(wiringAccessibilityLabel({rows[0]}, std::set<QUuid>{}), "Wiring: A to its amp, Stage, plays");
    EXPECT_EQ(wiringAccessibilityLabel({rows[0]}, std::nullopt), "Wiring: A to its amp, Stage");
}

// A box that is unplugged still names the outputs its zone uses: outputs 3 and 4 stay "outputs
// 3 and 4", not "L and R".
TEST(ZoneDiagram, AnUnpluggedBoxKeepsItsZonesOutputNumbers)
{
    const auto rows = zoneDiagramRows({entry(kStage, "Stage", "A", {0, 1}, std::nullopt),
                                       entry(kCarPark, "Car park", "A", {2, 3}, std::nullopt),
                                       entry(kBar, "Bar", "A", {4}, std::nullopt)},
                                      std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    // Without an output count, channels 0 and 1 still read as L and R, but higher ones go by
    // number: channel 4 is "output 5".
    EXPECT_EQ(rows[0].jacks, "L and R outputs");
    EXPECT_EQ(rows[1].jacks, "outputs 3 and 4");
    EXPECT_EQ(rows[2].jacks, "output 5");
    EXPECT_TRUE(rows[1].missing);
}

TEST(ZoneDiagram, KeepsTimeMarksOnlyTheFirstRowOfTheFirstBox)
{
    // Bar is on box A again, after a row for B. Its box keeps time, but the mark must not be
    // repeated on its row.
    const auto rows = zoneDiagramRows(
        {entry(kStage, "Stage", "A", {0}, 2), entry(kCarPark, "Car park", "B", {}, 2), entry(kBar, "Bar", "A", {1}, 2)},
        std::nullopt);
    EXPECT_EQ((std::vector<bool>{rows[0].keepsTime, rows[1].keepsTime, rows[2].keepsTime}),
              (std::vector<bool>{true, false, false}));
}

TEST(ZoneDiagram, LightingDimsOnlyTheUnchosenConnectedRows)
{
    using Colour = ZoneRowLook::Colour;
    const ZoneDiagramRow chosen{kStage, "Stage", "A", false, false, 1, "L"};
    const ZoneDiagramRow other{kCarPark, "Car park", "A", false, false, 2, "R"};
    const ZoneDiagramRow missing{kBar, "Bar", "B", false, true, 3, "L and R outputs"};
    const ZoneLight one = std::set<QUuid>{kStage};
    struct Case {
        const char* name;
        ZoneDiagramRow row;
        ZoneLight lit;
        ZoneRowLook look;
    };
    // No set and an empty set look the same here, unlike in the spoken label. A missing row keeps
    // its own colour and 1.0 even when it isn't chosen. The default row has no zone id, so no set
    // can contain it and a set with zones in it dims it.
    const Case cases[] = {
        {"nothing lit", other, std::nullopt, {Colour::chosen, true, 1.0}},
        {"empty set", other, std::set<QUuid>{}, {Colour::chosen, true, 1.0}},
        {"chosen", chosen, one, {Colour::chosen, true, 1.0}},
        {"not chosen", other, one, {Colour::dimmed, false, 0.55}},
        {"missing, not chosen", missing, one, {Colour::missing, false, 1.0}},
        {"one area row", ZoneDiagramRow{}, one, {Colour::dimmed, false, 0.55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoneRowLook(c.row, c.lit), c.look);
    }
}
