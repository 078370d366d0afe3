// The inspector, the pole card, the horn controls and the settings panel over a real store file:
// each change one undo step under its name through the real UndoManager, the texts they show,
// the map-data refresh over the scripted transport, and Reset Settings as one step.

#include "coverage/ui/PlannerFixture.h"

#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/ui/HornControls.h"
#include "Orvane/coverage/ui/InspectorModel.h"
#include "Orvane/coverage/ui/PlannerText.h"
#include "Orvane/coverage/ui/PoleEditorModel.h"
#include "Orvane/coverage/ui/SettingsPanelModel.h"

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Every panel model under test works on the same page and undo manager. The inspector refers to
// the page and is declared after it, so it is destroyed first.
class PanelTest : public PlannerTest {
protected:
    void SetUp() override
    {
        // venue() writes straight to the context and sets the save count back to zero, so a test
        // starts with no saves and no undo steps.
        site = venue();
        page = std::make_unique<CoveragePageModel>(host, site);
        page->appear(&undo);
        inspector = std::make_unique<InspectorModel>(*page);
    }
    // Keeps the order of the list, so a comparison with its result checks the sorting as well as
    // the contents.
    std::vector<std::string> labels(const LiveList<Horn>& horns)
    {
        std::vector<std::string> out;
        for (const auto& h : horns)
            out.push_back(h->label);
        return out;
    }

    Live<Site> site;
    std::unique_ptr<CoveragePageModel> page;
    std::unique_ptr<InspectorModel> inspector;
};

TEST_F(PanelTest, AllTapsIsOneStepOverEveryHorn)
{
    // The third horn sits on a future pole, so the counts and the change below show that future
    // poles are included.
    const Live<Pole> future = addPole(site, "F", 40.0002, -75.0002, true);
    const Live<Horn> onFuture = addHorn(future, "Z2-3", "Zone 2");
    EXPECT_EQ(inspector->hornsHeading(), QStringLiteral("Horns (3)"));
    EXPECT_EQ(labels(inspector->horns()), (std::vector<std::string>{"Z2-1", "Z2-2", "Z2-3"}));
    std::vector<QString> titles;
    for (const auto& [title, watts] : InspectorModel::allTapsChoices())
        titles.push_back(title);
    EXPECT_THAT(titles, ::testing::ElementsAre("1.9 W", "3.8 W", "7.5 W", "15 W", "30 W"));

    // Three horns change but one step is recorded. The horn added above does not count, because
    // direct context writes bypass the undo manager. The value 3.75 is the one offered as "3.8 W",
    // rounded for display only.
    inspector->setAllTaps(3.75);
    EXPECT_EQ(undo.undoCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Change All Taps");
    for (const auto& h : {hornA1, hornA2, onFuture})
        EXPECT_EQ(h->tapW, 3.75);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(hornA1->tapW, 15);
}

// The step is recorded even when there is no horn to change, so the action name appears on the
// undo stack all the same.
TEST_F(PanelTest, AllTapsWithoutHornsStillMakesAStep)
{
    const Live<Site> empty = addSite("Empty");
    CoveragePageModel other(host, empty);
    other.appear(&undo);
    InspectorModel panel(other);
    EXPECT_EQ(panel.hornsHeading(), QStringLiteral("Horns (0)"));
    panel.setAllTaps(15);
    EXPECT_EQ(undo.undoActionName(), "Change All Taps");
}

TEST_F(PanelTest, AmpChoices)
{
    struct Case {
        double rating;
        std::optional<QString> fifth;
    };
    // There are four fixed choices. Ratings 0 and 120 are among them, so nothing is added, while
    // any other rating here gets a fifth entry of its own. Its title drops the fraction, so 99.7
    // reads "99 W", but its watts keep 99.7 so that the entry still matches the stored rating.
    for (const Case& c : {Case{0, std::nullopt}, Case{120, std::nullopt}, Case{100, QStringLiteral("100 W")},
                          Case{99.7, QStringLiteral("99 W")}}) {
        inspector->setAmpRating(c.rating);
        const auto choices = inspector->ampChoices();
        ASSERT_EQ(choices.size(), c.fifth ? 5u : 4u) << c.rating;
        EXPECT_EQ(choices[1].title, QStringLiteral("VOD-60 · 60 W"));
        if (c.fifth) {
            EXPECT_EQ(choices[4].title, *c.fifth);
            EXPECT_EQ(choices[4].watts, c.rating);
        }
    }
    EXPECT_FALSE(undo.canUndo()); // saved directly
}

TEST_F(PanelTest, NameAndWorkOrderAreSavedWithoutUndo)
{
    // Taken as a base because the checks below count saves relative to it: one for the committed
    // name, then one for each work order setter, three in all.
    const int saves = host.saves;
    inspector->setName(QStringLiteral("Fair"));
    EXPECT_EQ(site->name, "Fair");
    EXPECT_EQ(host.saves, saves); // not until Return
    inspector->commitName();
    EXPECT_EQ(host.saves, saves + 1);

    EXPECT_EQ(inspector->workOrder(), WorkOrderInfo{});
    inspector->setWorkOrderTitle(QStringLiteral("Fair cabling"));
    inspector->setWorkOrderAerial(false);
    EXPECT_EQ(inspector->workOrder(), (WorkOrderInfo{"Fair cabling", "", false}));
    EXPECT_EQ(host.saves, saves + 3);
    // The stored object has a title and a scope but no aerial value. It is then read as a default
    // work order as a whole, and the title "X" is not picked up on its own.
    context().modify(site, [](Site& s) { s.workOrderData = QByteArray(R"({"title":"X","scope":"Y"})"); });
    EXPECT_EQ(inspector->workOrder(), WorkOrderInfo{});
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PanelTest, RefreshStoresTheMapDataAndShowsItsSteps)
{
    EXPECT_EQ(inspector->mapDataText(), QStringLiteral("No map data yet"));
    host.transport.script.push_back({.body = mapDataAnswer()});
    std::vector<QString> texts;
    // The signal can fire several times for one step, so a text is kept only when it differs from
    // the one before it.
    QObject::connect(inspector.get(), &InspectorModel::changed, [&] {
        if (auto t = inspector->refetchStepText(); t && (texts.empty() || texts.back() != *t))
            texts.push_back(*t);
    });
    inspector->refresh();
    // The scripted transport replies only when the executor runs, so the fetching state can be
    // seen here before settle() lets the answer through.
    EXPECT_TRUE(inspector->refetching());
    EXPECT_EQ(inspector->refreshTitle(), QStringLiteral("Fetching…"));
    host.settle();
    EXPECT_FALSE(inspector->refetching());
    // The site's position is already known, so a refresh has no finding step: asking comes first,
    // downloading second and drawing last. The count is a lower bound because the downloading text
    // can change as bytes arrive.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_THAT(texts[1].toStdString(), ::testing::StartsWith("Step 3 of 4: Downloading buildings and streets… "));
    EXPECT_EQ(texts.back(), QStringLiteral("Drawing the map…"));
    EXPECT_TRUE(site->streets.contains("Main Street"));
    // The date text follows the default locale, so it is fixed before the comparison. The day
    // itself comes from the host's fake clock.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(inspector->mapDataText(), QStringLiteral("Map data from May 2, 2026"));
    // New map data replaces the streets but leaves the layout alone, and it is not an undo step.
    EXPECT_EQ(polesOfSite(site).size(), 2u);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PanelTest, AFailedRefreshLeavesTheSite)
{
    // A single answer is scripted, and a further request would get the default status 200. The
    // message naming 400 therefore shows that this status ends the fetch at once, unlike the 503
    // that the sheet tests repeat.
    host.transport.script.push_back({.status = 400});
    inspector->refresh();
    host.settle();
    EXPECT_EQ(inspector->fetchError(),
              QStringLiteral("Couldn't get map data from OpenStreetMap: OpenStreetMap's map "
                             "server answered 400."));
    EXPECT_FALSE(inspector->refetching());
    EXPECT_EQ(inspector->refetchStepText(), std::nullopt);
    EXPECT_FALSE(site->mapFetchedAt);
    // A stalled answer keeps the second fetch open, so the error can only have been cleared by the
    // press and not by a result.
    host.transport.script.push_back({.stall = true});
    inspector->refresh();
    EXPECT_EQ(inspector->fetchError(), std::nullopt); // cleared at the next press
}

TEST_F(PanelTest, ClearLayoutIsOneStep)
{
    // A pole is selected first, so that clearing has to drop a selection which would otherwise
    // name a deleted pole.
    page->onSelectPole(poleA->id);
    EXPECT_EQ(inspector->clearTitle(), QStringLiteral("Clear the layout of \"Fairground\"?"));
    inspector->clearLayout();
    EXPECT_EQ(page->selection(), CoverageSelection{});
    EXPECT_TRUE(polesOfSite(site).empty());
    EXPECT_FALSE(site->headEndLat);
    EXPECT_EQ(undo.undoActionName(), "Clear Layout");
    // One undo brings back the poles, the wire run and the head-end position together, so all
    // three belong to the same step.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(polesOfSite(site).size(), 2u);
    EXPECT_EQ(runsOfSite(site).size(), 1u);
    EXPECT_EQ(site->headEndLat, 40);
}

TEST_F(PanelTest, ChecksAndRuns)
{
    const auto checks = inspector->checks();
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks.front().id, QStringLiteral("ampLoad"));
    EXPECT_EQ(InspectorModel::checkSymbol(checks.front().status), QStringLiteral("circle")); // no rating
    inspector->deleteWireRun(runA);
    EXPECT_EQ(undo.undoActionName(), "Delete Wire Run");
    EXPECT_TRUE(inspector->wireRuns().empty());
}

TEST_F(PanelTest, PoleCardEdits)
{
    PoleEditorModel card(*page, poleA);
    EXPECT_EQ(card.zone(), QStringLiteral("Zone 2"));
    // The texts stand for keystrokes 300 ms apart. Each joins the step before it, so one undo
    // takes back the whole edit. The zone is written to the pole's horns, which is why the checks
    // read it there.
    for (const char* text : {"Z", "Zo", "Zone 3"}) {
        card.setZone(QString::fromUtf8(text));
        host.fakeClock.advance(300ms);
    }
    EXPECT_EQ(undo.undoCount(), 1u);
    EXPECT_EQ(hornA2->zoneLabel, "Zone 3");
    card.setZone(QString());
    EXPECT_EQ(hornA1->zoneLabel, std::nullopt); // no zone, not an empty one

    // Heights are held between 8 and 50 ft, so 60 becomes 50 and 3 becomes 8.
    card.setHeight(60);
    EXPECT_EQ(poleA->heightFt, 50);
    card.setHeight(3);
    EXPECT_EQ(poleA->heightFt, 8);
    EXPECT_EQ(card.heightText(), QStringLiteral("Height 8 ft"));
    card.setName(QStringLiteral("North"));
    card.setFuture(true);
    // A future pole has no dot colour even though its horns are still there.
    EXPECT_EQ(card.dotColor(), std::nullopt);
    EXPECT_EQ(undo.undoActionName(), "Change Future");

    // The first horn points to 350°, and the new one is aimed opposite: 350 + 180 = 530, which
    // wraps to 170.
    context().modify(hornA1, [](Horn& h) { h.aimDeg = 350; });
    card.addHorn();
    const LiveList<Horn> horns = card.horns();
    ASSERT_EQ(horns.size(), 3u);
    // The new horn is looked up through the selection, which avoids relying on its place in the
    // list and shows that adding a horn selects it.
    const auto added = std::ranges::find_if(horns, [&](const auto& h) { return h->id == page->selection().horn; });
    ASSERT_NE(added, horns.end());
    EXPECT_EQ((*added)->aimDeg, 170);
    EXPECT_EQ((*added)->tapW, 15);
    EXPECT_EQ(undo.undoActionName(), "Add Horn");

    bool closed = false;
    // The callback lets the owner close the card once its pole is deleted. The selection is
    // emptied as well, since it named a horn on that pole.
    card.deletePole([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_EQ(page->selection(), CoverageSelection{});
    EXPECT_EQ(polesOfSite(site).size(), 1u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(polesOfSite(site).size(), 2u);
}

TEST_F(PanelTest, AddHornToAnEmptyPoleAimsAlongTheStreet)
{
    // GeoJSON puts longitude first. This street runs due east along latitude 40, and pole B at
    // −74.99941 lies between its ends, so the expected aim is 90°.
    context().modify(site, [](Site& s) {
        s.streets =
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"highway":"residential"},)"
            R"("geometry":{"type":"LineString","coordinates":[[-74.9995,40.0],[-74.9993,40.0]]}}]})";
    });
    PoleEditorModel card(*page, poleB);
    EXPECT_EQ(card.zone(), QString());
    // A pole's zone is read from its horns, so without one there is nowhere to keep the text and
    // it stays empty.
    card.setZone(QStringLiteral("Zone 4")); // no horns: a step that changes nothing
    EXPECT_EQ(card.zone(), QString());
    card.addHorn();
    const LiveList<Horn> horns = card.horns();
    ASSERT_EQ(horns.size(), 1u);
    EXPECT_EQ(horns[0]->aimDeg, 90);
    EXPECT_EQ(horns[0]->tiltDeg, 10);
    EXPECT_EQ(horns[0]->tapW, 15);
    EXPECT_TRUE(horns[0]->isOn);
    EXPECT_EQ(horns[0]->model, std::nullopt);
    EXPECT_EQ(page->selection().horn, horns[0]->id);
}

TEST_F(PanelTest, TypedAimTakesFiniteNumbersOnly)
{
    HornControls row(*page, hornA1);
    struct Case {
        const char* typed;
        std::optional<double> aim; // none: refused
    };
    // Spaces around the number are ignored, and angles wrap into one turn: −30 becomes 330. For
    // 725.4, two turns leave 5.4, which is stored as the whole degree 5. Infinity and NaN are
    // refused although they are spelled like numbers a parser may accept.
    const Case cases[] = {{" 90 ", 90},          {"-30", 330},          {"725.4", 5},      {"north", std::nullopt},
                          {"inf", std::nullopt}, {"nan", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        // Every case starts from 12.7, so a refused entry can be told from one that wrote a value.
        // The direct write comes before the step count is taken and adds no step.
        context().modify(hornA1, [](Horn& h) { h.aimDeg = 12.7; });
        const std::size_t steps = undo.undoCount();
        // commitAim() returns nothing when it accepts the entry, and otherwise the text to put
        // back into the field. That text is "12", without the fraction, while the stored aim stays
        // 12.7.
        const auto restored = row.commitAim(QString::fromUtf8(c.typed));
        if (c.aim) {
            EXPECT_EQ(restored, std::nullopt) << c.typed;
            EXPECT_EQ(hornA1->aimDeg, *c.aim) << c.typed;
            EXPECT_EQ(undo.undoCount(), steps + 1) << c.typed;
            EXPECT_EQ(undo.undoActionName(), "Aim Horn");
        } else {
            EXPECT_EQ(restored, QStringLiteral("12")) << c.typed;
            EXPECT_EQ(hornA1->aimDeg, 12.7) << c.typed;
            EXPECT_EQ(undo.undoCount(), steps) << c.typed;
        }
    }
}

TEST_F(PanelTest, HornControls)
{
    HornControls card(*page, hornA2);
    EXPECT_EQ(card.tapTitle(), QStringLiteral("15 W"));
    // The fixture's horns name no model, so the fallback list of taps applies.
    EXPECT_EQ(card.taps(), kFallbackTaps);
    card.setTap(3.75);
    EXPECT_EQ(card.tapTitle(), QStringLiteral("3.8 W"));
    card.setOn(false);
    EXPECT_EQ(undo.undoActionName(), "Turn Horn Off");
    card.setOn(true);
    EXPECT_EQ(undo.undoActionName(), "Turn Horn On");

    const std::size_t before = undo.undoCount();
    // The slider passes 100, 110.4, 120.8 and 131.2, then stops because 141.6 is past the limit.
    // The moves are 200 ms apart and share one step, and the last is stored as 131.
    for (double v = 100; v < 140; v += 10.4) {
        card.aimFromSlider(v);
        host.fakeClock.advance(200ms);
    }
    EXPECT_EQ(undo.undoCount(), before + 1);
    // The slider's horn is the selected one, which the arrow key below needs because it turns the
    // selection.
    EXPECT_EQ(page->selection().horn, hornA2->id);
    EXPECT_EQ(hornA2->aimDeg, 131);
    EXPECT_EQ(card.aimReadout(), QStringLiteral("131° SE"));
    EXPECT_EQ(card.bearingText(), QStringLiteral("131"));
    EXPECT_EQ(card.compassText(), QStringLiteral("° SE"));
    // The same horn's arrow key within a second joins the slider's step.
    EXPECT_TRUE(page->onKey(MapKey::turn(1)));
    EXPECT_EQ(undo.undoCount(), before + 1);
    HornControls other(*page, hornA1);
    // No time has passed since the last change, yet a new step begins, because only changes to the
    // same horn are joined.
    other.aimFromSlider(45);
    EXPECT_EQ(undo.undoCount(), before + 2);
}

TEST_F(PanelTest, SettingsSliders)
{
    SettingsPanelModel panel(*page);
    using S = SettingsPanelModel::Setting;
    std::vector<QString> texts;
    for (const auto& slider : SettingsPanelModel::sliders())
        texts.push_back(panel.valueText(slider.setting));
    // The order is that of sliders(). The loss uses a true minus sign, not a hyphen, so the text
    // must be matched with that character.
    EXPECT_THAT(texts, ::testing::ElementsAre("72 dB", "108 dB", "20 ft", "10°", "90°", "60°", "−12 dB"));

    // The two ambient changes are 500 ms apart and share a step. Loss, horizontal and vertical
    // coverage add one each, which makes four.
    panel.set(S::ambient, 75);
    host.fakeClock.advance(500ms);
    panel.set(S::ambient, 80);
    host.fakeClock.advance(200ms);
    panel.set(S::buildingLoss, 0);
    // The minus sign is a fixed part of the text, so it stays in front of zero.
    EXPECT_EQ(panel.valueText(S::buildingLoss), QStringLiteral("−0 dB"));
    host.fakeClock.advance(200ms);
    panel.set(S::hCoverage, 120);
    host.fakeClock.advance(200ms);
    panel.set(S::vCoverage, 50);
    EXPECT_EQ(undo.undoCount(), 4u); // different keys never join
    EXPECT_EQ(panel.value(S::hCoverage), 120);
    EXPECT_EQ(panel.value(S::vCoverage), 50);

    // These two settings are written to the existing poles and horns, as the next checks show, and
    // not only to the site.
    panel.set(S::mountHeight, 30);
    panel.set(S::downtilt, 5);
    EXPECT_EQ(poleB->heightFt, 30);
    EXPECT_EQ(hornA2->tiltDeg, 5);

    const std::size_t before = undo.undoCount();
    // The reset reaches the site, the poles and the horns in one step, so the single undo below
    // has to restore values held in different records.
    panel.resetSettings();
    EXPECT_EQ(undo.undoCount(), before + 1);
    EXPECT_EQ(undo.undoActionName(), "Reset Settings");
    texts.clear();
    for (const auto& slider : SettingsPanelModel::sliders())
        texts.push_back(panel.valueText(slider.setting));
    EXPECT_THAT(texts, ::testing::ElementsAre("72 dB", "108 dB", "20 ft", "10°", "90°", "60°", "−12 dB"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(poleB->heightFt, 30);
    EXPECT_EQ(site->ambientDB, 80);
    EXPECT_EQ(panel.value(S::vCoverage), 50);
}

TEST_F(PanelTest, SettingsOnAnEmptySiteShowTheDefaults)
{
    const Live<Site> empty = addSite("Empty");
    CoveragePageModel other(host, empty);
    other.appear(&undo);
    SettingsPanelModel panel(other);
    // With no pole to carry the height, the panel goes on showing the default, but the change is
    // still recorded as a step under its name.
    panel.set(SettingsPanelModel::Setting::mountHeight, 30);
    EXPECT_EQ(panel.valueText(SettingsPanelModel::Setting::mountHeight), QStringLiteral("20 ft"));
    EXPECT_EQ(undo.undoActionName(), "Change Mounting Height");
    panel.setSnapAim(true);
    EXPECT_TRUE(other.snapAim());
    // Snapping is stored in the user defaults under its own key, separate from the site.
    EXPECT_EQ(host.userDefaults.boolValue(kSnapAimKey), true);
}

} // namespace
