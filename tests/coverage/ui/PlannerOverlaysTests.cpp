/*
 * Checks the texts and small decisions the planner shows around its map, from the stats tiles and
 * amp load to the toolbar and the bar shown while placing things. The checks call free functions
 * or a small value model with literal inputs and compare what comes back, so no widget, site or
 * application object is built. The tests share no state and can run in any order. Rules with
 * several branches are walked through in tables of cases, mostly picked on both sides of a limit.
 */
#include "Orvane/coverage/ui/PlannerOverlays.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PlannerOverlays, StatsTilesShowTheResultOrDashes)
{
    const auto none = coverageStatsTiles(std::nullopt);
    EXPECT_EQ(none[0].caption, "Street area clear");
    EXPECT_EQ(none[1].caption, "Street area lost");
    EXPECT_EQ(none[2].caption, "Loudest street spot");
    for (const auto& tile : none)
        EXPECT_EQ(tile.value, "–");

    // A result with no loudest spot still leaves that tile on its dash, while a tiny share such as
    // 0.4 % reads as "0 %". The 62.5 % here must round up to 63, which rounding halves to even
    // would not do.
    CoverageResult result;
    result.streetClear = 0.625;
    result.streetLost = 0.004;
    const auto noLoudest = coverageStatsTiles(result);
    EXPECT_EQ(noLoudest[0].value, "63 %");
    EXPECT_EQ(noLoudest[1].value, "0 %");
    EXPECT_EQ(noLoudest[2].value, "–");
    result.loudestStreetDB = 94.4;
    EXPECT_EQ(coverageStatsTiles(result)[2].value, "94 dB");
}

TEST(PlannerOverlays, AmpReadoutWarnsAboveEightyPercentAndOverTheRating)
{
    struct Case {
        double load, rated;
        QString text;
        AmpWarning warning;
    };
    // The limits themselves belong to the milder side: 48 of 60 W is exactly 80 % and gives no
    // warning, 60 of 60 is only near, and 61 is over. A rating of 0 means there is none, so even
    // 500 W shows no slash and no warning.
    for (const Case& c : {Case{0, 0, "0 W", AmpWarning::none}, Case{0, 60, "0 / 60 W", AmpWarning::none},
                          Case{7.5, 60, "7.5 / 60 W", AmpWarning::none}, Case{48, 60, "48 / 60 W", AmpWarning::none},
                          Case{50, 60, "50 / 60 W", AmpWarning::near}, Case{60, 60, "60 / 60 W", AmpWarning::near},
                          Case{61, 60, "61 / 60 W", AmpWarning::over}, Case{500, 0, "500 W", AmpWarning::none}}) {
        EXPECT_EQ(ampReadout(c.load, c.rated), (AmpReadout{c.text, c.warning})) << c.load << " of " << c.rated;
    }
    EXPECT_EQ(ampWarningText(AmpWarning::near), "Near the amp's rating");
    EXPECT_EQ(ampWarningText(AmpWarning::over), "Over the amp's rating");
}

TEST(PlannerOverlays, LegendRangesTruncateTheCrowdNoise)
{
    const auto rows = legendRows(72);
    ASSERT_EQ(rows.size(), 5u);
    std::vector<QString> ranges;
    for (const auto& row : rows)
        ranges.push_back(row.range);
    EXPECT_EQ(ranges, (std::vector<QString>{"below 72 dB", "72–78 dB", "78–87 dB", "87–95 dB", "over 95 dB"}));
    EXPECT_EQ(rows[1].name, "Audible, hard to follow");
    EXPECT_EQ(rows[4].band, CoverageBand::tooLoud);
    // Both ends are cut, not rounded: 71.9 gives 71, and 71.9 + 6 = 77.9 gives 77. The cut goes
    // toward zero, so -3.5 reads -3 where rounding down would give -4.
    EXPECT_EQ(legendRows(71.9)[1].range, "71–77 dB");
    EXPECT_EQ(legendRows(-3.5)[0].range, "below -3 dB");
}

TEST(PlannerOverlays, HoverTipStaysInsideTheMap)
{
    const QSizeF space(800, 600), tip(120, 26);
    // The tip sits 12 points right of and below the pointer while it fits. At (790, 590) that
    // would leave the map, so it is held 4 points inside the far edges.
    EXPECT_EQ(hoverTipOrigin({10, 10}, tip, space), QPointF(22, 22));
    EXPECT_EQ(hoverTipOrigin({790, 590}, tip, space), QPointF(800 - 120 - 4, 600 - 26 - 4));
    // A tip wider than the map starts at its left edge.
    EXPECT_EQ(hoverTipOrigin({500, 10}, QSizeF(900, 26), space), QPointF(0, 22));
}

TEST(PlannerOverlays, ToolbarItemsAndTheirLabels)
{
    const auto& items = canvasToolbarItems();
    // Ten items give seven labels, so three are dividers; the indices used below count the
    // dividers too.
    ASSERT_EQ(items.size(), 10u);
    std::vector<QString> labels;
    for (const auto& item : items)
        if (item.kind != ToolbarItem::Kind::divider)
            labels.push_back(toolbarAccessibilityLabel(item));
    EXPECT_EQ(labels,
              (std::vector<QString>{"Add", "Undo", "Redo", "Duplicate", "Delete", "Settings", "Horns & Files"}));
    EXPECT_TRUE(items[5].needsSelection);
    EXPECT_TRUE(items[6].needsSelection);
    EXPECT_FALSE(items[2].needsSelection);
    EXPECT_EQ(addMenuItems().back().tool, MapTool::measure);
    EXPECT_TRUE(addMenuItems().back().dividerBefore);
}

TEST(PlannerOverlays, PlacingBarFollowsTheToolAndTheDraft)
{
    struct Case {
        PlacingBarModel bar;
        QString starts;
        bool length, finish, finishEnabled;
        QString cancel;
    };
    // Finish appears for the two tools that draw a line and stays disabled with no point or one
    // point; once a measurement is complete it goes away while the length stays.
    const std::vector<Case> cases{
        {{MapTool::pole2, 0, false, 0, false}, "Click where the pole stands.", false, false, false, "Cancel"},
        {{MapTool::headEnd, 0, false, 0, false}, "Click where the amp rack is. Esc", false, false, false, "Cancel"},
        {{MapTool::wire, 0, true, 0, false}, "Click the first corner: the run starts", false, true, false, "Cancel"},
        {{MapTool::wire, 0, false, 0, false}, "Click where the run starts (or add", false, true, false, "Cancel"},
        {{MapTool::wire, 2, true, 120, false}, "Click corners and poles.", true, true, true, "Cancel"},
        {{MapTool::measure, 0, false, 0, false}, "Click where to measure from.", false, true, false, "Done"},
        {{MapTool::measure, 1, false, 0, false}, "Click each point;", true, true, false, "Done"},
        {{MapTool::measure, 3, false, 1250.4, true}, "Measured. Click to start another", true, false, true, "Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.starts.toStdString());
        EXPECT_TRUE(c.bar.instruction().startsWith(c.starts)) << c.bar.instruction().toStdString();
        EXPECT_EQ(c.bar.showsLength(), c.length);
        EXPECT_EQ(c.bar.showsFinish(), c.finish);
        EXPECT_EQ(c.bar.finishEnabled(), c.finishEnabled);
        EXPECT_EQ(c.bar.cancelTitle(), c.cancel);
    }
    EXPECT_TRUE(cases[0].bar.instruction().endsWith("drag its arrow to turn it. Esc cancels."));
    EXPECT_EQ(cases.back().bar.lengthAccessibility(), "Length 1250 feet");
}

TEST(PlannerOverlays, WireRunRowTexts)
{
    EXPECT_EQ(wireGaugeChoices(), (std::vector<std::int64_t>{18, 16, 14, 12, 10, 8}));
    EXPECT_EQ(gaugeText(14), "14 AWG");
    EXPECT_EQ(dropAllowanceText(25), "Drop at each pole 25 ft");
    // Empty text becomes no label at all, so a run without a zone has a single representation.
    EXPECT_EQ(zoneLabelFromText(""), std::nullopt);
    EXPECT_EQ(zoneLabelFromText("Zone 4"), std::optional<std::string>("Zone 4"));
}

} // namespace
} // namespace orvane
