// The Speakers page's model over a real application object: the PA device entries, the note,
// the Channels pair, the Details texts, one area or zones, and the lock while Live.

#include "SpeakersScene.h"

#include "Orvane/ui/sound/SpeakersPageModel.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Tests the Speakers page from simulated boxes to stored settings. A test plugs boxes, starts the
// application object with or without a saved device, builds the page model on it and acts through
// the page; it then compares the page's texts with what arrived in the application object, the
// engine and the profile. Boxes can also come and go after the start, and the page has to follow.
// This helper reduces the entries to their texts, so a whole list can be compared at once, order
// included.
std::vector<std::string> texts(const std::vector<SpeakersPageModel::DeviceEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.text);
    return out;
}

// Gives these tests a suite of their own. Nothing is plugged or started here, so each test that
// needs the application object calls start itself once its boxes are in place.
class SpeakersPage : public SpeakersScene { };

} // namespace

TEST_F(SpeakersPage, DeviceEntriesListOnlyPACandidates)
{
    scene.hw.plug(simBox("speakers", "MacBook Speakers", 2, audioTransport::builtIn));
    scene.hw.plug(simBox("air", "Living Room", 2, audioTransport::airPlay));
    scene.hw.plug(simBox(std::string(AudioDevice::zonesAggregateUID), "Orvane Zones", 8));
    start();
    SpeakersPageModel page(*app);
    // Without the silent output, neither the computer's own speakers, the AirPlay device nor the
    // zones aggregate is offered, which leaves only "None".
    EXPECT_EQ(texts(page.deviceEntries()), std::vector<std::string>{"None"});
    EXPECT_TRUE(page.noDeviceWarning());

    // With the silent output present, the computer's own speakers become a candidate. The silent
    // output itself gets no entry.
    plug(simBox(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, audioTransport::virtualDevice));
    plug(simBox("usb-pa", "USB PA", 2));
    plug(simBox("bt", "Party Box", 2, audioTransport::bluetooth));
    plug(simBox("tv", "Hall TV", 2, audioTransport::displayPort));
    plug(simBox("same-name", "USB PA", 2));
    const auto entries = page.deviceEntries();
    // After "None" the entries are in order of name, not of plugging. The suffix comes from the
    // transport, and DisplayPort also reads HDMI.
    EXPECT_EQ(texts(entries),
              (std::vector<std::string>{"None", "Hall TV (HDMI)", "MacBook Speakers (this computer)",
                                        "Party Box (Bluetooth)", "USB PA", "USB PA"}));
    // Two boxes may share a name and so a text; the differing ids keep their entries apart.
    EXPECT_NE(entries[4].id, entries[5].id);
    EXPECT_FALSE(page.noDeviceWarning());
}

TEST_F(SpeakersPage, AnUnpluggedChoiceStaysSelectedAsNotConnected)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    start("usb-pa");
    SpeakersPageModel page(*app);
    ASSERT_EQ(page.selectedValue(), "usb-pa");
    // Index 1, since "None" holds index 0.
    EXPECT_EQ(page.selectedEntry(), 1u);

    unplug("usb-pa");
    const auto entries = page.deviceEntries();
    EXPECT_EQ(texts(entries), (std::vector<std::string>{"None", "USB PA (not connected)"}));
    // The entry keeps the UID as its value, so the selection stays on the same row while the box
    // is away.
    EXPECT_EQ(entries[1].value, "usb-pa");
    EXPECT_EQ(page.selectedEntry(), 1u);

    // The empty value stands for "None". The application object then has no device, while the
    // profile stores an empty string.
    page.chooseDevice("");
    EXPECT_EQ(app->selectedDeviceUID(), std::nullopt);
    EXPECT_EQ(profile()->deviceUID, "");
    EXPECT_EQ(page.selectedEntry(), 0u);
}

TEST_F(SpeakersPage, ASavedDeviceTheEngineNeverSawReadsSavedDevice)
{
    // No box with this UID was ever plugged, so there is no name to show and a general text takes
    // its place.
    start("gone-box");
    SpeakersPageModel page(*app);
    EXPECT_EQ(texts(page.deviceEntries()), (std::vector<std::string>{"None", "Saved device (not connected)"}));
}

TEST_F(SpeakersPage, AConnectedDeviceThatIsNoCandidateHasNoEntry)
{
    // The computer's own output chosen while the silent output was there, then the silent
    // output removed: still connected, no longer a candidate.
    scene.hw.plug(simBox(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, audioTransport::virtualDevice));
    scene.hw.plug(simBox("speakers", "MacBook Speakers", 2, audioTransport::builtIn));
    start();
    SpeakersPageModel page(*app);
    page.chooseDevice("speakers");
    settle();
    ASSERT_EQ(page.selectedValue(), "speakers");
    unplug(std::string(AudioDevice::silentOutputUID));
    EXPECT_EQ(texts(page.deviceEntries()), std::vector<std::string>{"None"});
    // No row is selected, not even "None": the choice still stands, but the list has no entry for
    // it. As the device is connected, it does not get a "(not connected)" entry either.
    EXPECT_EQ(page.selectedEntry(), std::nullopt);
}

TEST_F(SpeakersPage, TheNoteFollowsThePinnedDevice)
{
    scene.hw.plug(simBox(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, audioTransport::virtualDevice));
    scene.hw.plug(simBox("speakers", "MacBook Speakers", 2, audioTransport::builtIn));
    scene.hw.plug(simBox("bt", "Party Box", 2, audioTransport::bluetooth));
    scene.hw.plug(simBox("tv", "Hall TV", 2, audioTransport::displayPort));
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    start();
    SpeakersPageModel page(*app);
    EXPECT_EQ(page.deviceNote(), std::nullopt);
    struct Case {
        const char* uid;
        // No value means that no note is expected.
        std::optional<std::string> start;
        bool keepAwake;
    };
    const Case cases[] = {
        {"bt", "Bluetooth adds a short delay", true},
        {"tv", "This is a display or TV connected by HDMI.", false},
        {"speakers", "This computer's own output.", false},
        {"usb-pa", std::nullopt, false},
    };
    // The same page goes through all the devices, so a note left over from the one before would be
    // noticed. The USB box comes last and has to clear the note of the computer's own output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        page.chooseDevice(c.uid);
        settle();
        const auto note = page.deviceNote();
        // Stops the test here on a mismatch, so inside the branch below both values are present.
        ASSERT_EQ(note.has_value(), c.start.has_value());
        if (note) {
            EXPECT_TRUE(note->starts_with(*c.start)) << *note;
        }
        EXPECT_EQ(page.keepAwakeShown(), c.keepAwake);
    }
}

TEST_F(SpeakersPage, ChannelPairsOfAMultiChannelBox)
{
    struct Case {
        std::int64_t outputs;
        std::vector<std::string> entries;
    };
    // Only full pairs are offered: with 3 outputs the third is left out, and with 5 the fifth.
    const Case cases[] = {
        {3, {"1+2 (L+R)"}},
        {4, {"1+2 (L+R)", "3+4"}},
        {5, {"1+2 (L+R)", "3+4"}},
        {8, {"1+2 (L+R)", "3+4", "5+6", "7+8"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& e : SpeakersPageModel::channelEntries(c.outputs))
            got.push_back(e.text);
        EXPECT_EQ(got, c.entries) << c.outputs << " outputs";
    }

    scene.hw.plug(simBox("stereo", "Stereo box", 2));
    scene.hw.plug(simBox("eight", "Eight box", 8));
    start("stereo");
    SpeakersPageModel page(*app);
    // A stereo box has a single pair, so there is nothing to choose.
    EXPECT_EQ(page.channelEntries(), std::nullopt);

    page.chooseDevice("eight");
    settle();
    ASSERT_TRUE(page.channelEntries());
    EXPECT_EQ(page.channelEntries()->size(), 4u);
    EXPECT_EQ(page.channelValue(), 0);
    // The value is the zero-based first channel of the pair: 2 is the entry "3+4" and becomes the
    // map {2, 3}, in the engine and in the profile.
    page.chooseChannels(2);
    EXPECT_EQ(app->engine().channelMap(), (std::vector<int>{2, 3}));
    EXPECT_EQ(profile()->channelMap, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(page.channelValue(), 2);

    unplug("eight");
    // With the box gone there are no pairs to offer and no rate to show, only a dash.
    EXPECT_EQ(page.channelEntries(), std::nullopt);
    EXPECT_EQ(page.sampleRateText(), "\u2014");
}

TEST_F(SpeakersPage, DetailsTexts)
{
    // The rate is shown in whole kilohertz, so 44100 reads 44. The value 1e300 is finite but still
    // has to give the dash, so a test for finite numbers alone would not be enough.
    const std::pair<std::optional<double>, std::string> rates[] = {
        {48000, "48 kHz \u00B7 matches cache"},
        {96000, "96 kHz \u00B7 converted from 48 kHz"},
        {44100, "44 kHz \u00B7 converted from 48 kHz"},
        {std::nullopt, "\u2014"},
        {std::numeric_limits<double>::quiet_NaN(), "\u2014"},
        {std::numeric_limits<double>::infinity(), "\u2014"},
        {1e300, "\u2014"},
    };
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(SpeakersPageModel::sampleRateText(rate), text);

    scene.hw.plug(rateBox("usb-pa", "USB PA", 2, 96000));
    start("usb-pa");
    SpeakersPageModel page(*app);
    EXPECT_EQ(page.sampleRateText(), "96 kHz \u00B7 converted from 48 kHz");
    auto chain = app->engine().chain();
    // Changed after the page was built, so the text has to follow the engine's current chain.
    chain.limiterCeilingDB = -1;
    app->engine().setChain(chain);
    EXPECT_EQ(page.limiterCeilingText(), "-1.0 dBFS (always on)");
}

TEST_F(SpeakersPage, ZonesOnTwoBoxesAndBackToOneArea)
{
    scene.hw.plug(simBox("a", "Box A", 2));
    scene.hw.plug(simBox("b", "Box B", 2));
    start("a");
    SpeakersPageModel page(*app);
    EXPECT_FALSE(page.zonesOn());
    EXPECT_EQ(page.explanation(), SpeakersPageModel::kOneAreaText);

    page.setZonesEnabled(true);
    ASSERT_TRUE(page.zonesOn());
    EXPECT_EQ(page.explanation(), SpeakersPageModel::kZonesText);
    EXPECT_EQ(page.clockNote(), std::nullopt); // Zone 1 and Zone 2 on the left and right of Box A

    page.addZone();
    // The first two zones share Box A, and the third goes to Box B. Only with a second box does
    // the note about keeping time appear.
    ASSERT_EQ(app->zoneOutputs().size(), 3u);
    EXPECT_EQ(app->zoneOutputs()[2].deviceName, "Box B");
    EXPECT_EQ(page.clockNote(), "Box A keeps time for the other boxes. Use the same model of box where you can.");

    page.setZonesEnabled(false);
    EXPECT_FALSE(page.zonesOn());
    // Switching zones off also drops the outputs; they are not kept for later.
    EXPECT_TRUE(app->zoneOutputs().empty());
}

TEST_F(SpeakersPage, LockedWhileLive)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    scene.hw.plug(simBox("eight", "Eight box", 8));
    // The eight-channel box makes the attempts below valid ones: channel value 4 would select {4,
    // 5}, and the other box is plugged and could be chosen. Only the lock can stop them.
    start("eight");
    SpeakersPageModel page(*app);
    EXPECT_EQ(page.standbyLine(), std::nullopt);

    app->toggleLive("Operator");
    settle();
    ASSERT_TRUE(page.locked());
    EXPECT_EQ(page.standbyLine(), SpeakersPageModel::kStandbyLine);
    page.chooseDevice("usb-pa");
    page.chooseChannels(4);
    page.setZonesEnabled(true);
    page.addZone();
    EXPECT_EQ(app->selectedDeviceUID(), "eight");
    EXPECT_EQ(app->engine().channelMap(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(app->zoneOutputs().empty());

    // The second toggle ends Live, and the same choice that was ignored above now takes effect.
    app->toggleLive("Operator");
    settle();
    EXPECT_FALSE(page.locked());
    page.chooseDevice("usb-pa");
    EXPECT_EQ(app->selectedDeviceUID(), "usb-pa");
}

TEST_F(SpeakersPage, AFailedSaveReachesTheOperator)
{
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    scene.hw.plug(simBox("eight", "Eight box", 8));
    start("usb-pa");
    SpeakersPageModel page(*app);
    // Comes after the start, so the only save these checks concern is the one made by the choice
    // below.
    refuseSaves();
    page.chooseDevice("eight");
    // Checked without settling first: the toast has to be there when chooseDevice returns.
    ASSERT_TRUE(app->toast());
    EXPECT_TRUE(app->toast()->starts_with("Couldn't save the settings: ")) << *app->toast();
    EXPECT_NE(app->toast()->find("disk says no"), std::string::npos);
    // The log has to carry the same text the operator sees.
    EXPECT_TRUE(scene.logged(*app->toast()));
}
