// Zones: the sources a box offers and their labels, routes of chosen zones, the output
// channel map, the chime plan, the active zones of the stored rows, and loading the zones.

#include "LibraryFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/zones/ActiveZone.h"
#include "Orvane/model/zones/ZoneHost.h"
#include "Orvane/model/zones/ZoneRoute.h"
#include "Orvane/model/zones/ZoneSource.h"

#include <unordered_set>

namespace orvane {
namespace {

using Channels = std::vector<std::int64_t>;

// The list starts with the whole box, whose id has nothing after "#", then the pairs, then the
// single channels. Boxes with 0 or 1 output offer nothing but the whole box. With 2 outputs the
// whole box is itself the pair, so no separate pair is listed. With 5 outputs the pairs are 1+2
// and 3+4, and the fifth channel appears only as a single one.
TEST(ZoneSources, EachBoxOffersItsWholeBoxPairsAndChannels)
{
    struct Case {
        std::int64_t outputs;
        std::vector<std::string> labels; // after "USB Box · "
        std::vector<std::string> ids;    // after "u#"
    };
    const std::vector<Case> cases{
        {0, {"whole box"}, {""}},
        {1, {"whole box"}, {""}},
        {2, {"Left + right", "Left", "Right"}, {"", "0", "1"}},
        {4,
         {"whole box", "Channels 1+2", "Channels 3+4", "Channel 1", "Channel 2", "Channel 3", "Channel 4"},
         {"", "0,1", "2,3", "0", "1", "2", "3"}},
        {5,
         {"whole box", "Channels 1+2", "Channels 3+4", "Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5"},
         {"", "0,1", "2,3", "0", "1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        std::vector<std::string> labels, ids;
        for (const auto& s : ZoneSource::sources("u", "USB Box", c.outputs)) {
            EXPECT_EQ(s.deviceName, "USB Box");
            // The prefix is dropped by its size in bytes, so the middle dot counts with its full
            // encoded length and the rest starts right after the space.
            labels.push_back(s.label.substr(std::string("USB Box \u00B7 ").size()));
            ids.push_back(s.id().substr(2));
            // A zone made from the source shows the source's label while connected.
            EXPECT_EQ(zoneOutputLabel("USB Box", s.channels, c.outputs, false), s.label);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(ids, c.ids);
    }
    // Eight outputs give the whole box, 4 pairs and 8 single channels: 1 + 4 + 8 = 13.
    EXPECT_EQ(ZoneSource::sources("u", "U", 8).size(), 13u);
    // Candidates are the boxes' source lists one after the other: A gives 3 entries (whole, left,
    // right) and B gives 1, so index 3 is B's whole box. The size is asserted first because the
    // next check indexes the list.
    const auto all = ZoneSource::candidates({{"a", "A", 2}, {"b", "B", 1}});
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].id(), "b#");

    // The label takes part in equality: two sources with the same device and channels but other
    // labels differ. The set then keeps x once and y once.
    ZoneSource x{"u", "U", {0}, "one"}, y = x;
    y.label = "other";
    EXPECT_NE(x, y);
    std::unordered_set<ZoneSource> set{x, y, x};
    EXPECT_EQ(set.size(), 2u);
}

// Channels are stored from 0 and shown from 1, so {2} on eight outputs reads "Channel 3". An empty
// list means the whole box, which reads as "Left + right" on two outputs. The words follow the
// order of the list, so {1, 0} gives "Right + left", and a missing box hides its channels
// altogether.
TEST(ZoneLabels, ChannelTextsAndOutputLabels)
{
    struct Case {
        Channels channels;
        std::int64_t outputs;
        bool missing;
        const char* label;
    };
    const std::vector<Case> cases{
        {{0}, 2, false, "Box \u00B7 Left"},
        {{1}, 2, false, "Box \u00B7 Right"},
        {{0, 1}, 2, false, "Box \u00B7 Left + right"},
        {{1, 0}, 2, false, "Box \u00B7 Right + left"},
        {{3}, 2, false, "Box \u00B7 Right"},
        {{}, 2, false, "Box \u00B7 Left + right"},
        {{}, 8, false, "Box \u00B7 whole box"},
        {{2}, 8, false, "Box \u00B7 Channel 3"},
        {{0, 1, 2}, 8, false, "Box \u00B7 Channels 1+2+3"},
        {{0, 1}, 8, true, "Box \u00B7 not connected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoneOutputLabel("Box", c.channels, c.outputs, c.missing), c.label);
}

// Builds a zone without a database row. The id is derived from the name, so two calls with the
// same name give the same zone id; the route test uses this to have zone B both connected and
// missing.
ActiveZone zone(const char* name, Channels channels, bool missing = false, std::optional<std::string> chime = {})
{
    ActiveZone z;
    z.id = QUuid::createUuidV5(QUuid(), QString::fromUtf8(name));
    z.name = name;
    // A missing zone carries no channels, whatever the caller passed, which is also what
    // activeZones gives for a device that is not connected.
    z.channels = missing ? Channels{} : std::move(channels);
    z.missing = missing;
    z.sound.chimeRaw = std::move(chime);
    return z;
}

// No route (nullopt) stands for playing in every zone, so a choice that names all the connected
// zones, or none that still exists, has to come out as nullopt rather than as a list.
TEST(ZoneRoutes, ChosenZonesMakeARouteUnlessTheyAreAllOfThem)
{
    const auto a = zone("A", {0, 1}), b = zone("B", {2}), c = zone("C", {3}), bMissing = zone("B", {}, true);
    // A random id that belongs to none of the zones, as left behind in a target by a zone since
    // deleted.
    const QUuid removed = QUuid::createUuid();
    struct Case {
        const char* name;
        std::vector<ActiveZone> zones;
        std::vector<QUuid> chosen;
        std::optional<ZoneRoute> route;
    };
    // In the fourth case {c, removed, a, c} becomes A then C: the unknown id and the repeated one
    // drop out, and the order is that of the zones, not of the choice. A missing zone adds its
    // name but no channel list, so choosing every zone still makes a route when one is missing,
    // and choosing only a missing one gives a route with no channels instead of nullopt.
    const std::vector<Case> cases{
        {"no target", {a, b, c}, {}, std::nullopt},
        {"only removed zones", {a, b, c}, {removed}, std::nullopt},
        {"all three", {a, b, c}, {c.id, a.id, b.id}, std::nullopt},
        {"A and C in zone order", {a, b, c}, {c.id, removed, a.id, c.id}, ZoneRoute{{{0, 1}, {3}}, {"A", "C"}}},
        {"all chosen, one missing", {a, bMissing}, {a.id, bMissing.id}, ZoneRoute{{{0, 1}}, {"A", "B"}}},
        {"only a missing zone", {a, bMissing}, {bMissing.id}, ZoneRoute{{}, {"B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZoneRoute::make(c.chosen, c.zones), c.route);
    }

    auto names = [](const std::vector<ActiveZone>& list) {
        std::vector<std::string> out;
        for (const auto& z : list)
            out.push_back(z.name);
        return out;
    };
    const std::vector<ActiveZone> zones{a, bMissing, c, zone("D", {3})};
    // Without a route the result is every connected zone; B is missing and drops out.
    EXPECT_EQ(names(ActiveZone::zonesInRoute(std::nullopt, zones)), (std::vector<std::string>{"A", "C", "D"}));
    // Zones are known by their channel lists: C and D cannot be told apart; [] never matches a missing zone.
    EXPECT_EQ(names(ActiveZone::zonesInRoute(ZoneRoute{{{3}, {}}, {"C", "B"}}, zones)),
              (std::vector<std::string>{"C", "D"}));
    // Channel lists are compared in order, so {1, 0} does not find the zone with {0, 1}, and the
    // matching name "A" does not help.
    EXPECT_EQ(names(ActiveZone::zonesInRoute(ZoneRoute{{{1, 0}}, {"A"}}, zones)), std::vector<std::string>{});
}

// The map has one entry per output: 0 where a zone's first listed channel plays, 1 where its other
// channels play, -1 where nothing does. It has at least two entries, even for 0 or 1 output.
TEST(ZoneChannelMap, FirstChannelLeftOthersRightTheRestSilent)
{
    struct Case {
        std::vector<Channels> zones;
        std::int64_t outputs;
        std::vector<std::int32_t> map;
    };
    // In the sixth case the empty zone adds nothing. In {2, 0, 1, -1, 9} channel 2 is listed first
    // and gets 0, channels 0 and 1 get 1, and -1 and 9 lie outside the three outputs and are
    // skipped, which gives {1, 1, 0}.
    const std::vector<Case> cases{
        {{{0, 1}, {2}}, 4, {0, 1, 0, -1}},
        {{{0}, {1}}, 2, {0, 0}},
        {{{5}}, 1, {-1, -1}},
        {{}, 0, {-1, -1}},
        {{}, 6, {-1, -1, -1, -1, -1, -1}},
        {{{}, {2, 0, 1, -1, 9}}, 3, {1, 1, 0}},
        {{{0, 1}, {1, 2}}, 4, {0, 0, 1, -1}}, // a later zone wins on a shared channel
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoneChannelMap(c.zones, c.outputs), c.map);
}

// A plan holds either one chime and an empty list, or no common chime and a list of channels with
// their chimes. The list is used only when the zones' chimes differ.
TEST(ZoneChimes, OneChimeForAllOrOnePerZone)
{
    const auto d = ChimeChoice::builtIn(BuiltInChime::twoTone);
    const auto bell = ChimeChoice::builtIn(BuiltInChime::singleBell);
    const auto custom = ChimeChoice::custom("Chimes/ding.wav");
    struct Case {
        const char* name;
        std::optional<ChimeChoice> own;
        std::vector<ActiveZone> zones;
        ChimePlan plan;
    };
    // Once one zone differs, the zones without a chime of their own are listed with the default d.
    // "none" and an unknown built-in both count as a choice of silence, not as a missing choice.
    // In the last case A and B share {0}; A comes first, so its silence stands and B's default is
    // dropped.
    const std::vector<Case> cases{
        {"own chime wins", bell, {zone("A", {0}, false, "custom:x.wav")}, {bell, {}}},
        {"no zones", std::nullopt, {}, {d, {}}},
        {"none of their own", std::nullopt, {zone("A", {0}), zone("B", {1})}, {d, {}}},
        {"all the same of their own",
         std::nullopt,
         {zone("A", {0}, false, "builtin:singleBell"), zone("B", {1}, false, "builtin:singleBell")},
         {bell, {}}},
        {"a custom one and the default",
         std::nullopt,
         {zone("A", {0}, false, "custom:Chimes/ding.wav"), zone("B", {1})},
         {std::nullopt, {{{0}, custom}, {{1}, d}}}},
        {"an unknown built-in is no chime",
         std::nullopt,
         {zone("A", {0}, false, "builtin:gong"), zone("B", {1})},
         {std::nullopt, {{{0}, ChimeChoice::none()}, {{1}, d}}}},
        {"same channels keep the first",
         std::nullopt,
         {zone("A", {0}, false, "none"), zone("B", {0}), zone("C", {2})},
         {std::nullopt, {{{0}, ChimeChoice::none()}, {{2}, d}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoneChimes(c.own, d, c.zones), c.plan);
    }
}

// Builds a stored row with an id derived from its name, a null profile id and no sound. The device
// name is the device's id plus " name", so a mix-up of the two fields shows in the comparison.
ZoneOutput row(const char* name, const char* device, Channels channels, std::int64_t order)
{
    return ZoneOutput{QUuid::createUuidV5(QUuid(), QString::fromUtf8(name)),
                      QUuid(),
                      name,
                      device,
                      std::string(device) + " name",
                      std::move(channels),
                      order,
                      std::nullopt};
}

// Stored rows number channels within their own device; active zones number them across all
// connected devices. With a (2 outputs), b (4) and c (1), a starts at 0, b at 2 and c at 6. So B
// pair {2, 3} becomes {4, 5}, and A right {1, 7} becomes {1}, because a has no channel 7.
TEST(ActiveZones, ChannelsAreNumberedAcrossTheConnectedZoneDevices)
{
    // The row needs a sound other than the default, since the default sound stores nothing and the
    // check at the end would then prove little.
    ZoneOutput withSound = row("Sound", "b", {0}, 5);
    ZoneSound loud;
    loud.levelDB = 6;
    setSound(withSound, loud);
    const std::vector<ZoneOutput> rows{
        row("A whole", "a", {}, 0),    row("A right", "a", {1, 7}, 1), row("Gone", "x", {0}, 2),
        row("B pair", "b", {2, 3}, 3), row("C whole", "c", {}, 4),     withSound,
        row("No device", "", {0}, 6),
    };
    struct Case {
        const char* name;
        std::map<std::string, std::int64_t> connected;
        std::vector<std::pair<Channels, bool>> zones; // channels and missing, row by row
    };
    const std::vector<Case> cases{
        {"three devices in a row",
         {{"a", 2}, {"b", 4}, {"c", 1}},
         {{{0, 1}, false}, {{1}, false}, {{}, true}, {{4, 5}, false}, {{6}, false}, {{2}, false}, {{}, true}}},
        {"a lone device starts at 0",
         {{"b", 4}},
         {{{}, true}, {{}, true}, {{}, true}, {{2, 3}, false}, {{}, true}, {{0}, false}, {{}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup gives a device's number of outputs, or nullopt when it is not connected. In
        // the second case only b is, so its numbering starts at 0 and the rows of a and c turn
        // missing.
        const auto zones = activeZones(rows, [&](const std::string& uid) -> std::optional<std::int64_t> {
            auto it = c.connected.find(uid);
            return it == c.connected.end() ? std::nullopt : std::optional(it->second);
        });
        ASSERT_EQ(zones.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(zones[i].id, rows[i].id);
            EXPECT_EQ(zones[i].name, rows[i].name);
            EXPECT_EQ(zones[i].deviceName, rows[i].deviceName);
            EXPECT_EQ(std::make_pair(zones[i].channels, zones[i].missing), c.zones[i]) << rows[i].name;
        }
        EXPECT_EQ(zones[5].sound, loud);
    }
}

// Writes down each call in order, so the tests can check that the list arrives before the
// aggregate is updated or the zones are cleared.
class FakeZoneHost : public ZoneHost {
public:
    void setZoneList(std::vector<ZoneOutput> zones) override
    {
        // The size is read before the move, because a moved-from vector has no promised content.
        calls.push_back("list " + std::to_string(zones.size()));
        list = std::move(zones);
    }
    void updateZoneAggregate() override { calls.push_back("aggregate"); }
    void clearZones() override { calls.push_back("clear"); }
    std::vector<std::string> calls;
    std::vector<ZoneOutput> list;
};

class ZoneLoadingTest : public testing::LibraryFixture { };

TEST_F(ZoneLoadingTest, OlderRowsMoveOnTheProfilesPADeviceAndKeepRoutingTheirCues)
{
    // The device is set before the profile is copied on the next line; the copy handed to
    // reloadZones must already carry "pa-uid".
    store->context().modify(store->currentProfile(), [](OutputProfile& p) { p.deviceUID = "pa-uid"; });
    const auto profile = *store->currentProfile();
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    store->context().insert(Zone{first, profile.id, "Front", {0, 1}, 0});
    store->context().insert(Zone{second, profile.id, "Back", {2}, 1});
    // The target is saved against the id of the old Zone row. It can go on working only if the
    // conversion keeps that id.
    store->setZoneTarget({second}, ZoneTargetKind::cue, "CUE");
    ASSERT_TRUE(store->save());

    FakeZoneHost host;
    // The first call converts the two old rows, the second finds them converted. The count stays
    // 2, so nothing is converted twice, and the row still says "PA device", so a later name does
    // not rewrite it.
    reloadZones(*store, profile, std::nullopt, host);
    reloadZones(*store, profile, "Renamed", host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"list 2", "aggregate", "list 2", "aggregate"}));
    ASSERT_EQ(host.list.size(), 2u);
    EXPECT_EQ(host.list[0], (ZoneOutput{first, profile.id, "Front", "pa-uid", "PA device", {0, 1}, 0, std::nullopt}));
    EXPECT_EQ(host.list[1].id, second);

    // The cue's old target now names the converted zone.
    const auto zones = activeZones(host.list, [](const std::string&) { return std::optional<std::int64_t>(4); });
    // The device has 4 outputs and stands alone, so Back keeps channel 2. It is one of two
    // connected zones, so the target makes a real route and not nullopt.
    const auto target = store->zoneTarget(ZoneTargetKind::cue, "CUE");
    ASSERT_TRUE(target);
    EXPECT_EQ(ZoneRoute::make(target->zoneIDs, zones), (ZoneRoute{{{2}}, {"Back"}}));

    FakeZoneHost none;
    // A profile id without any rows: the host gets an empty list and is then told to clear its
    // zones, not to update the aggregate.
    auto other = profile;
    other.id = QUuid::createUuid();
    reloadZones(*store, other, "PA", none);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"list 0", "clear"}));
}

} // namespace
} // namespace orvane
