// Zones in the application object: one and two boxes, boxes that go and come back, the zone
// settings' operations and the channel pair used without zones.

#include "app/AppFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// The engine is pinned to this UID while the zones use two connected boxes, and to the box's own
// UID when one box is enough.
const std::string kAggregate(AudioDevice::zonesAggregateUID);

// Starts each test with a 2-output and an 8-output box connected. The executor runs pending work
// after each plug or unplug, so that queued reactions to the device change are finished before
// anything is checked.
class AppZones : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.hw.plug(simBox("stereo", "Stereo box", 2));
        scene.hw.plug(simBox("eight", "Eight box", 8));
        scene.executor.runPending();
    }

    // Channels count from 0 within the zone's own box, whatever other boxes are joined to it. An
    // empty list stands for all the outputs of the box.
    struct Zone {
        std::string name;
        std::string uid;
        std::vector<std::int64_t> channels;
    };
    // Writes the zones into the library first and only then makes the application object, so they
    // are found at start-up as saved rows. The list order becomes the stored order, which later
    // decides the order of the joined boxes. The returned reference is good until scene.app is
    // reset.
    AppModel& start(const std::vector<Zone>& zones, std::string paUID = "stereo")
    {
        scene.seed([&](LibraryStore& store) {
            const auto profile = store.currentProfile();
            store.context().modify(profile, [&](OutputProfile& p) { p.deviceUID = paUID; });
            std::int64_t order = 0;
            for (const auto& z : zones) {
                ZoneOutput row;
                row.id = QUuid::createUuid();
                row.profileID = profile->id;
                row.name = z.name;
                row.deviceUID = z.uid;
                // Any UID other than stereo gets the second name, even one that is not plugged in.
                row.deviceName = z.uid == "stereo" ? "Stereo box" : "Eight box";
                row.channels = z.channels;
                row.order = order++;
                store.context().insert(std::move(row));
            }
        });
        AppModel& app = scene.make();
        scene.executor.runPending();
        return app;
    }

    // Gives the channels as the engine uses them, counted across the joined device when there are
    // two boxes, and not as they are stored in the zone rows.
    std::vector<std::vector<std::int64_t>> channels() const
    {
        std::vector<std::vector<std::int64_t>> out;
        for (const auto& z : scene.app->activeZones())
            out.push_back(z.channels);
        return out;
    }
    // Missing means that the box is not connected. A zone whose channels were all dropped is not
    // missing.
    std::vector<bool> missing() const
    {
        std::vector<bool> out;
        for (const auto& z : scene.app->activeZones())
            out.push_back(z.missing);
        return out;
    }
    // Reads the stored rows through zoneOutputs(), whereas the two helpers above read the zones as
    // resolved against the connected devices.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& z : scene.app->zoneOutputs())
            out.push_back(z.name);
        return out;
    }
    void unplug(const std::string& uid)
    {
        scene.hw.unplug(scene.hw.idOf(uid));
        scene.executor.runPending();
    }
    // The box comes back with its UID as its name, so "Stereo box" returns as "stereo". Zones
    // still find it, because they are matched by UID.
    void plug(const std::string& uid, std::int64_t outputs)
    {
        scene.hw.plug(simBox(uid, uid, outputs));
        scene.executor.runPending();
    }

    AppScene scene;
};

} // namespace

TEST_F(AppZones, LeftAndRightOfOneBox)
{
    AppModel& app = start({{"Hall", "stereo", {0}}, {"Bar", "stereo", {1}}});
    EXPECT_EQ(channels(), (std::vector<std::vector<std::int64_t>>{{0}, {1}}));
    // Both zones sit on one box, so no joined device is made: the engine is pinned to the box
    // itself and the stored channels are used unchanged.
    EXPECT_FALSE(app.zoneAggregate().objectID().has_value());
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "stereo");
    EXPECT_EQ(app.engine().allZones(), (std::optional<std::vector<ZoneChannels>>{{{0}, {1}}}));
    EXPECT_TRUE(app.engine().memberUIDs().empty());
}

TEST_F(AppZones, TwoBoxesJoinedInZoneOrder)
{
    // In the joined device the stereo box has channels 0 and 1 and the eight box has 2 to 9. Hall
    // has an empty list and gets 0 and 1; Stage's 0 becomes 2. Of Beyond's 9, -1 and 3 only 3
    // exists on an 8-output box, and it becomes 5. Nowhere's 8 is one past the last output, so
    // nothing is left.
    AppModel& app = start(
        {{"Hall", "stereo", {}}, {"Stage", "eight", {0}}, {"Beyond", "eight", {9, -1, 3}}, {"Nowhere", "eight", {8}}});
    EXPECT_EQ(app.zoneAggregate().memberUIDs(), (std::vector<std::string>{"stereo", "eight"}));
    EXPECT_EQ(app.engine().memberUIDs(), (std::vector<std::string>{"stereo", "eight"}));
    EXPECT_EQ(app.engine().pinnedDeviceUID(), kAggregate);
    // Channels past the box or below 0 are dropped; a zone left with none is still connected.
    EXPECT_EQ(channels(), (std::vector<std::vector<std::int64_t>>{{0, 1}, {2}, {5}, {}}));
    EXPECT_EQ(missing(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(AppZones, BoxUnpluggedAndBack)
{
    AppModel& app = start({{"Hall", "stereo", {0}}, {"Stage", "eight", {0}}, {"Side", "eight", {1}}});
    ASSERT_EQ(app.engine().pinnedDeviceUID(), kAggregate);

    // With one box left the joined device goes away and the offset of 2 with it: Stage moves from
    // channel 2 to 0 and Side from 3 to 1. Hall keeps its place in the list, without channels, so
    // the positions of the other zones do not shift.
    unplug("stereo");
    EXPECT_FALSE(app.zoneAggregate().objectID().has_value());
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "eight");
    EXPECT_EQ(channels(), (std::vector<std::vector<std::int64_t>>{{}, {0}, {1}}));
    EXPECT_EQ(missing(), (std::vector<bool>{true, false, false}));
    const auto gone = scene.events("Zone missing: Hall");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone.front().outcomeRaw, "failed");
    EXPECT_EQ(gone.front().detail, "Stereo box isn't connected; the other zones carry on");
    EXPECT_TRUE(scene.logged("Zone missing: Hall"));

    plug("stereo", 2);
    // The stereo box takes the first place again, so the zones on the eight box go back to
    // channels 2 and 3.
    EXPECT_EQ(app.engine().pinnedDeviceUID(), kAggregate);
    EXPECT_EQ(channels(), (std::vector<std::vector<std::int64_t>>{{0}, {2}, {3}}));
    const auto back = scene.events("Zone back: Hall");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.front().outcomeRaw, "restored");
    // A zone that goes missing is written to both the events and the operator log; its return is
    // written to the events alone.
    EXPECT_FALSE(scene.logged("Zone back: Hall"));
}

TEST_F(AppZones, RebuildWithNothingChangedDoesNotRepin)
{
    AppModel& app = start({{"Hall", "stereo", {0}}, {"Bar", "stereo", {1}}});
    scene.hw.clearCalls();
    // A new pin would write a log line, so an unchanged number of lines shows that the engine was
    // left alone.
    const auto lines = scene.logLines().size();
    app.updateZoneAggregate();
    EXPECT_EQ(scene.logLines().size(), lines); // no pin line
}

TEST_F(AppZones, ZonesOnAndOff)
{
    struct Case {
        const char* pa;
        std::vector<std::string> names;
    };
    // Switching zones on for a 2-output PA device makes a zone for each side, while the 8-output
    // box gets a single zone to begin with.
    for (const auto& c : {Case{"stereo", {"Zone 1", "Zone 2"}}, Case{"eight", {"Zone 1"}}}) {
        AppScene s;
        s.hw.plug(simBox("stereo", "Stereo box", 2));
        s.hw.plug(simBox("eight", "Eight box", 8));
        s.executor.runPending();
        s.seedProfile([&](OutputProfile& p) { p.deviceUID = c.pa; });
        AppModel& app = s.make();
        app.setZonesEnabled(true);
        std::vector<std::string> made;
        for (const auto& z : app.zoneOutputs())
            made.push_back(z.name);
        EXPECT_EQ(made, c.names) << c.pa;
        EXPECT_TRUE(s.logged("Zones on: " + std::string(c.names.size() == 2 ? "Zone 1, Zone 2" : "Zone 1")));
        app.setZonesEnabled(true); // already on: nothing
        EXPECT_EQ(app.zoneOutputs().size(), c.names.size());

        // Switching off deletes the stored zones and hands the engine back to the PA device. The
        // engine then has no zone list at all, which is not the same as an empty one.
        app.setZonesEnabled(false);
        EXPECT_TRUE(app.zoneOutputs().empty());
        EXPECT_TRUE(app.activeZones().empty());
        EXPECT_EQ(app.engine().allZones(), std::nullopt);
        EXPECT_EQ(app.engine().pinnedDeviceUID(), c.pa) << c.pa;
    }
}

TEST_F(AppZones, AddZoneTakesTheFirstFreeOutput)
{
    // Leaves the stereo box as the only candidate. Its channel 0 is taken by Zone 1, so the new
    // zone gets channel 1 and the next order number.
    unplug("eight");
    AppModel& app = start({{"Zone 1", "stereo", {0}}});
    app.addZone();
    ASSERT_EQ(app.zoneOutputs().size(), 2u);
    EXPECT_EQ(app.zoneOutputs()[1].name, "Zone 2");
    EXPECT_EQ(app.zoneOutputs()[1].deviceUID, "stereo");
    EXPECT_EQ(app.zoneOutputs()[1].channels, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(app.zoneOutputs()[1].order, app.zoneOutputs()[0].order + 1);
}

TEST_F(AppZones, AddZoneWhenEverySingleChannelIsTaken)
{
    std::vector<Zone> zones{{"L", "stereo", {0}}, {"R", "stereo", {1}}};
    // Together with L and R these zones use all ten outputs of the two boxes, one each.
    for (std::int64_t ch = 0; ch < 8; ++ch)
        zones.push_back({"E" + std::to_string(ch), "eight", {ch}});
    {
        AppModel& app = start(zones);
        app.addZone(); // no free single channel, no unused box: the first candidate again
        EXPECT_EQ(app.zoneOutputs().back().deviceUID, "eight"); // listed first, by name
        EXPECT_TRUE(app.zoneOutputs().back().channels.empty());
    }
    // This box has a free output and no zone on it, so it is chosen before the fallback to the
    // first candidate.
    plug("mono", 1); // a box no zone uses
    scene.app->addZone();
    EXPECT_EQ(scene.app->zoneOutputs().back().deviceUID, "mono");
}

TEST_F(AppZones, RemovingZonesAndTheirTargets)
{
    AppModel& app = start({{"Hall", "eight", {0}}, {"Bar", "stereo", {1}}});
    // Copies are kept because a removal shifts the positions in the list and the ids are still
    // needed afterwards.
    const auto hall = app.zoneOutputs()[0];
    const auto bar = app.zoneOutputs()[1];
    app.store().setZoneTarget({hall.id, bar.id}, ZoneTargetKind::slot, "1");
    app.store().setZoneTarget({hall.id}, ZoneTargetKind::slot, "2");

    // Removing a zone also takes it out of the saved targets. Slot 1 keeps Bar, while slot 2 had
    // Hall alone, and its target is deleted instead of being left with no zones.
    app.removeZone(hall);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bar"}));
    EXPECT_EQ(app.store().zoneTarget(ZoneTargetKind::slot, "1")->zoneIDs, (std::vector<QUuid>{bar.id}));
    EXPECT_EQ(app.store().zoneTarget(ZoneTargetKind::slot, "2"), nullptr);
    // Bar is on the stereo box, so with Hall gone no joined device is needed.
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "stereo");

    // The last zone: the first zone box before the removal becomes the PA device.
    app.removeZone(app.zoneOutputs()[0]);
    EXPECT_TRUE(app.zoneOutputs().empty());
    EXPECT_EQ(app.selectedDeviceUID(), "stereo");
}

TEST_F(AppZones, ZoneSoundAndTestTone)
{
    AppModel& app = start({{"Hall", "stereo", {0}}, {"Bar", "stereo", {1}}});
    // Counts the store's writes, so the test can tell a change that is only heard from one that is
    // also saved.
    int saves = 0;
    app.store().addSaveObserver([&] { ++saves; });

    app.updateZoneSound(app.zoneOutputs()[0], ZoneSound{}); // the sound it has
    EXPECT_EQ(saves, 0);

    // A slider's steps: the engine hears each at once, the store is written once they rest.
    ZoneSound louder;
    for (double level : {2.0, 4.0, 6.0}) {
        louder.levelDB = level;
        app.updateZoneSound(app.zoneOutputs()[0], louder);
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(app.activeZones()[0].sound, louder);
    EXPECT_EQ(app.engine().zoneSounds(), (std::vector<ZoneSound>{louder, ZoneSound{}}));
    // The three steps came without a pause, so they end in a single write that holds the last
    // level, 6 dB.
    scene.executor.advance(AppModel::kChainDebounce);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sound(*app.store().zoneOutputs(app.store().currentProfile()->id)[0]), louder);

    // One still resting when the application quits is written on the way out, once.
    ZoneSound quieter;
    quieter.levelDB = -3;
    app.updateZoneSound(app.zoneOutputs()[1], quieter);
    app.flushPendingSettings();
    EXPECT_EQ(saves, 2);
    // Letting the usual delay pass shows that the flush left nothing behind to be written a second
    // time.
    scene.executor.advance(AppModel::kChainDebounce);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(sound(*app.store().zoneOutputs(app.store().currentProfile()->id)[1]), quieter);

    app.playZoneTestTone(app.activeZones()[1].id);
    scene.executor.advance(20ms);
    ASSERT_FALSE(app.engine().zoneJobs().empty());
    const auto& request = app.engine().zoneJobs().front().request;
    EXPECT_EQ(request.title, "Test tone · Bar");
    // The tone goes to Bar's channel 1 alone, so Hall stays silent.
    EXPECT_EQ(request.route, (ZoneRoute{{{1}}, {"Bar"}}));
    // 5 * 48000 is 240000 frames, which is five seconds at 48 kHz.
    EXPECT_EQ(request.buffer->frameLength(), 5 * 48000);

    // One still resting when the application object goes is written as it goes; its task
    // never runs on the object that is gone.
    ZoneSound softer;
    softer.levelDB = -6;
    app.updateZoneSound(app.zoneOutputs()[0], softer);
    scene.app.reset();
    scene.executor.advance(AppModel::kChainDebounce);
    // A second application object reads the library again, which proves that the change was stored
    // and not just held in memory.
    AppModel& again = scene.make();
    EXPECT_EQ(sound(*again.store().zoneOutputs(again.store().currentProfile()->id)[0]), softer);
}

// The second zone names a box that was never plugged in. The request is dropped without a job, and
// the tone is not sent to the connected zone instead.
TEST_F(AppZones, TestToneForAMissingZoneDoesNothing)
{
    AppModel& app = start({{"Hall", "stereo", {0}}, {"Gone", "nowhere", {0}}});
    app.playZoneTestTone(app.activeZones()[1].id);
    scene.executor.advance(20ms);
    EXPECT_TRUE(app.engine().zoneJobs().empty());
    EXPECT_FALSE(app.engine().nowPlaying().has_value());
}

// The first channel is held between 0 and the number of outputs less 2, so the pair always fits:
// on 8 outputs 7 becomes 6 and gives 6 and 7, -1 becomes 0, and on 2 outputs any start gives 0 and
// 1. The profile stores the corrected pair, not the number asked for.
TEST_F(AppZones, ChannelPairIsClampedToTheDevice)
{
    const std::tuple<const char*, std::int64_t, std::vector<int>> cases[] = {
        {"eight", 2, {2, 3}}, {"eight", 7, {6, 7}}, {"eight", -1, {0, 1}}, {"stereo", 2, {0, 1}}};
    for (const auto& [uid, first, map] : cases) {
        AppScene s;
        // uid is a plain character pointer; without the std::string the comparison would be
        // between addresses, not texts.
        s.hw.plug(simBox(uid, uid, std::string(uid) == "eight" ? 8 : 2));
        s.executor.runPending();
        s.seedProfile([&](OutputProfile& p) { p.deviceUID = uid; });
        AppModel& app = s.make();
        app.setChannelMap(first);
        EXPECT_EQ(app.engine().channelMap(), map) << uid << " " << first;
        const auto stored = app.store().currentProfile()->channelMap;
        EXPECT_EQ(stored, (std::vector<std::int64_t>{map[0], map[1]})) << uid << " " << first;
    }
}
