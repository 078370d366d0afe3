/*
 * Builds small sites in a temporary store and checks the CanvasScene that makeScene derives from
 * them. A test adds poles, horns and runs through the fixture and then calls makeScene with the
 * poles whose shadows are pending and the user's inputs. The scene is a plain value that can be
 * copied and compared with ==, which lets tests set a marked or cached scene against one made from
 * scratch. markPendingShadows edits a finished scene, while a SceneCache carries pole names from
 * one makeScene call to the next.
 */
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/ui/CanvasSceneBuilder.h"
#include "coverage/model/CoverageFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The scene from a site in a real store file.
class CanvasSceneTest : public testing::CoverageStoreTest {
protected:
    // The order matters: the context works on the database of the open store, and the site is
    // created in that context. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto opened = StoreConnection::open(dir.filePath(QStringLiteral("Orvane.store")));
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
        context = std::make_unique<ModelContext>(store->database());
        site = addSite("Main Street");
    }

    std::vector<QString> hornLabels(const CanvasScene::Pole& pole)
    {
        std::vector<QString> out;
        for (const auto& horn : pole.horns)
            out.push_back(horn.label);
        return out;
    }

    // QTemporaryDir deletes its folder when destroyed, so it is a member that lasts for the whole
    // test and not a local of SetUp.
    QTemporaryDir dir;
    Live<Site> site;
};

TEST_F(CanvasSceneTest, OrdersPolesHornsAndRuns)
{
    // B is added before A, so the check on poles[0] shows that the order does not come from
    // insertion.
    const auto b = addPole(site, "B");
    const auto a = addPole(site, "A", true);
    // Added in falling order. A plain text sort would put Z1-10 before Z1-2, so the expected 2, 9,
    // 10 needs the numbers compared by value.
    for (const char* label : {"Z1-10", "Z1-9", "Z1-2"})
        addHorn(b, label, 15, true, "Zone 1");
    addRun(site, "Zone 2", {{40, -75}, {40.001, -75}});
    addRun(site, std::nullopt, {{40, -75}, {40.001, -75}});
    addRun(site, "Zone 10", {{40, -75}, {40.001, -75}});
    save();

    const CanvasScene scene = makeScene(*context, *site, {}, {});
    ASSERT_EQ(scene.poles.size(), 2u);
    EXPECT_EQ(scene.poles[0].id, a->id);
    EXPECT_EQ(hornLabels(scene.poles[1]), (std::vector<QString>{"Z1-2", "Z1-9", "Z1-10"}));
    ASSERT_EQ(scene.runs.size(), 3u);
    // The runs are told apart by colour. The one without a zone comes first, then Zone 10 before
    // Zone 2: zones of runs sort as text, unlike the horn labels above.
    EXPECT_EQ(scene.runs[0].color, zoneColor(std::nullopt));
    EXPECT_EQ(scene.runs[1].color, zoneColor(QStringLiteral("Zone 10")));
    EXPECT_EQ(scene.runs[2].color, zoneColor(QStringLiteral("Zone 2")));
}

TEST_F(CanvasSceneTest, PolesCarryLabelsColoursWidthsAndOnState)
{
    const auto wide = addModel("Wide");
    context->modify(wide, [](HornModel& m) { m.hCoverageDeg = 120; });
    const auto current = addPole(site, "A");
    addHorn(current, "Z2-1", 15, true, "Zone 2"); // the site's first horn: no model, 90°
    addHorn(current, "Z2-2", 15, false, "Zone 2", wide);
    const auto future = addPole(site, "B", true);
    addHorn(future, "Z3-1", 15, true, "Zone 3", wide);
    const auto bare = addPole(site, "C");
    save();

    // Only pole A is pending, so the " …" mark has to show on its label and stay off B's.
    const CanvasScene scene = makeScene(*context, *site, {current->id}, {});
    ASSERT_EQ(scene.poles.size(), 3u);
    const auto& a = scene.poles[0];
    EXPECT_TRUE(a.label.endsWith(QStringLiteral(" …"))) << a.label.toStdString();
    EXPECT_EQ(a.color, zoneColor(QStringLiteral("Zone 2")));
    EXPECT_EQ(a.horns[0].widthDeg, 90);
    EXPECT_TRUE(a.horns[0].on);
    EXPECT_EQ(a.horns[1].widthDeg, 120);
    EXPECT_FALSE(a.horns[1].on);

    const auto& b = scene.poles[1];
    EXPECT_FALSE(b.label.endsWith(QStringLiteral(" …")));
    EXPECT_TRUE(b.future);
    // The future flag wins over the zone: the pole's horn is in Zone 3, yet the pole is grey.
    EXPECT_EQ(b.color, kFutureGrey);
    EXPECT_FALSE(b.horns[0].on); // a horn on a future pole is never on

    // Without horns there are no zone and numbers to build a label from, so the pole's own name is
    // shown in the colour for no zone.
    EXPECT_EQ(scene.poles[2].label, "C");
    EXPECT_EQ(scene.poles[2].color, zoneColor(std::nullopt));
    (void)bare;
}

// A shadow asked for or come back changes only the marks: the scene marked afterwards is the one
// made with those shadows pending, and unmarking gives back the plain one.
TEST_F(CanvasSceneTest, MarkingPendingShadowsLaterGivesTheSceneMadeWithThem)
{
    const auto a = addPole(site, "A");
    addHorn(a, "Z1-1", 15, true, "Zone 1");
    const auto b = addPole(site, "B …"); // a name that already ends like the mark
    const auto c = addPole(site, "C", true);
    save();

    const CanvasScene plain = makeScene(*context, *site, {}, {});
    CanvasScene scene = plain;
    // Each pass starts from the scene the last one left, so marks are both added and removed: in
    // the second pass A loses its mark, B keeps it and C gains one.
    for (const std::set<QUuid>& pending :
         {std::set<QUuid>{a->id, b->id}, std::set<QUuid>{b->id, c->id}, std::set<QUuid>{}}) {
        markPendingShadows(scene, pending);
        EXPECT_EQ(scene, makeScene(*context, *site, pending, {})) << pending.size();
    }
    // B's own name must still end in " …" here, so unmarking cannot simply trim that ending from a
    // label.
    EXPECT_EQ(scene, plain);
    // The result tells whether any mark changed: nothing to unmark gives false, a new mark on C
    // gives true.
    EXPECT_FALSE(markPendingShadows(scene, {}));
    EXPECT_TRUE(markPendingShadows(scene, {c->id}));
}

TEST_F(CanvasSceneTest, RunsTagsAndAPathThatDoesNotDecode)
{
    const auto good = addRun(site, "Zone 1", {{40, -75}, {40.001, -75}}, 14, 0);
    const auto future = addRun(site, "Zone 2", {{40, -75}, {40, -74.999}}, 14, 0, true);
    const auto broken = addRun(site, "Zone 3", {{40, -75}, {40.001, -75}});
    // The array is never closed, so the text does not parse as JSON. The run still keeps its place
    // in the scene, only without points.
    context->modify(broken, [](WireRun& r) { r.pathData = QByteArray("[{\"lat\":40}"); });
    save();

    const CanvasScene scene = makeScene(*context, *site, {}, {});
    ASSERT_EQ(scene.runs.size(), 3u);
    EXPECT_EQ(scene.runs[0].points.size(), 2u);
    EXPECT_FALSE(scene.runs[0].dashed);
    EXPECT_TRUE(scene.runs[1].dashed);
    EXPECT_EQ(scene.runs[1].color, kFutureGrey);
    EXPECT_TRUE(scene.runs[2].points.empty()); // draws no line

    ASSERT_FALSE(scene.tags.empty());
    // 0.001° of latitude is 111.2 m, 364.8 ft.
    EXPECT_EQ(scene.tags[0].text, "~365 ft");
    EXPECT_EQ(runTagText(999.4), "~999 ft");
    EXPECT_EQ(runTagText(1249.5).right(3), " ft");
    // 1249.5 rounds up to 1250. All but the digits is stripped first, so a group separator, as in
    // 1,250, makes no difference.
    EXPECT_EQ(runTagText(1249.5).remove(QRegularExpression("[^0-9]")), "1250");
    (void)good;
    (void)future;
}

TEST_F(CanvasSceneTest, DraftCursorMeasureLabelHeadEndAndSelection)
{
    context->modify(site, [](Site& s) {
        s.headEndLat = 40.0005;
        s.headEndLon = -75.0005;
    });
    // These ids belong to nothing in the store. The scene hands the selection on as given, without
    // looking it up.
    const QUuid pole = QUuid::createUuid();
    const QUuid horn = QUuid::createUuid();
    const GeoPoint p1{40, -75}, p2{40.001, -75}, cursor{40.002, -75};

    struct Case {
        const char* name;
        SceneInputs inputs;
        std::vector<GeoPoint> draft;
        std::size_t tags;
    };
    // The pointer is appended to a draft that has begun, but not to an empty or a finished one.
    const std::vector<Case> cases{
        {"rubber band to the pointer", {pole, horn, false, {p1, p2}, false, cursor, {}}, {p1, p2, cursor}, 0},
        {"no cursor without a draft", {{}, {}, false, {}, false, cursor, {}}, {}, 0},
        {"finished: no rubber band", {{}, {}, true, {p1, p2}, true, cursor, QStringLiteral("365 ft")}, {p1, p2}, 1},
        {"label without a draft", {{}, {}, true, {}, true, cursor, QStringLiteral("0 ft")}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasScene scene = makeScene(*context, *site, {}, c.inputs);
        EXPECT_EQ(scene.draft, c.draft);
        EXPECT_EQ(scene.draftIsMeasure, c.inputs.measuring);
        // The site has no wire runs, so a tag can only come from the measure label, which needs a
        // draft point to sit on.
        ASSERT_EQ(scene.tags.size(), c.tags);
        if (c.tags) {
            EXPECT_EQ(scene.tags[0].coordinate, p2); // the last draft point, not the pointer
            EXPECT_EQ(scene.tags[0].text, "365 ft");
            EXPECT_EQ(scene.tags[0].level, 0);
        }
        EXPECT_EQ(scene.headEnd, (GeoPoint{40.0005, -75.0005}));
        EXPECT_EQ(scene.selectedPole, c.inputs.selectedPole);
        EXPECT_EQ(scene.selectedHorn, c.inputs.selectedHorn);
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(CanvasSceneTest, KeptNamesFollowTheirPolesAndHorns)
{
    const auto pole = addPole(site, "A");
    const auto horn = addHorn(pole, "Z1-1", 15, true, "Zone 1");
    save();
    SceneCache cache;
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache).poles[0].label, "Z1 [1]");

    // Moving keeps the name; a new zone, a new horn or the future flag make it again.
    context->modify(pole, [](Pole& p) { p.lat += 0.001; });
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache).poles[0].label, "Z1 [1]");
    context->modify(horn, [](Horn& h) { h.zoneLabel = "Zone 3"; });
    // The prefix follows the horn's zoneLabel, not its label, which still reads Z1-1.
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache).poles[0].label, "Z3 [1]");
    addHorn(pole, "Z3-2", 15, true, "Zone 3");
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache).poles[0].label, "Z3 [1·2]");
    context->modify(pole, [](Pole& p) { p.isFuture = true; });
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache).poles[0].label, "Z3 future");
    // After all these edits the cached scene must equal one made without a cache, or a stale name
    // was kept.
    EXPECT_EQ(makeScene(*context, *site, {}, {}, &cache), makeScene(*context, *site, {}, {}));
}

} // namespace
} // namespace orvane
