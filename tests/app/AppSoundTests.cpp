// Sound settings kept in the current profile (the chain after its debounce, the isolation
// settings at once), presets, the test tones and the pruning of old log rows.

#include "app/AppFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/sound/ProcessingChain.h"

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Sound settings are changed through the engine, the isolation controller or the application
// object and then read back from the stored profile. A save observer counts the library's saves,
// which tells the delayed write of the chain from an early or repeated one. The chains are flat
// apart from their master gain, so a single number shows which of them arrived. Test tones are
// checked on the request the engine is playing, and pruning on the rows left once the application
// object has been made.
ProcessingChain chainWithGain(double gain)
{
    ProcessingChain chain = ProcessingChain::flat();
    chain.masterGainDB = gain;
    return chain;
}

class AppSound : public ::testing::Test {
protected:
    AppModel& start()
    {
        scene.standardDevices();
        scene.seedProfile([](OutputProfile& p) { p.deviceUID = "usb-pa"; });
        AppModel& app = scene.make();
        scene.executor.runPending();
        // Added after start-up has settled, so that the count begins at zero with the test's own
        // changes.
        app.store().addSaveObserver([this] { ++saves; });
        return app;
    }
    // Returns a copy of the stored profile as it is now; call it again after each change, since a
    // copy kept from before does not follow.
    OutputProfile profile() { return *scene.app->store().currentProfile(); }

    AppScene scene;
    int saves = 0;
};

} // namespace

TEST_F(AppSound, ChainStoredOnce400msAfterTheLastChange)
{
    AppModel& app = start();
    for (int step = 1; step <= 5; ++step) {
        app.engine().setChain(chainWithGain(step));
        scene.executor.advance(100ms);
    }
    // The first change is 500 ms old by now. No save yet means that each change starts the 400 ms
    // anew.
    EXPECT_EQ(saves, 0);
    // The loop's last turn already spent 100 ms, so this reaches 399 ms after the last change and
    // the next advance reaches 400.
    scene.executor.advance(299ms);
    EXPECT_EQ(saves, 0);
    scene.executor.advance(1ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(processing(profile()).masterGainDB, 5);
}

TEST_F(AppSound, PendingChainIsWrittenOnTheWayOut)
{
    AppModel& app = start();
    app.engine().setChain(chainWithGain(-3));
    // Writes the waiting chain without any time passing. The later advance and second flush show
    // that nothing is left to write twice.
    app.flushPendingSettings();
    EXPECT_EQ(processing(profile()).masterGainDB, -3);
    EXPECT_EQ(saves, 1);
    scene.executor.advance(1s);
    EXPECT_EQ(saves, 1); // the debounce is spent
    app.flushPendingSettings();
    EXPECT_EQ(saves, 1);
}

TEST_F(AppSound, IsolationSettingsStoredAtOnce)
{
    AppModel& app = start();
    app.isolation().setLevel(IsolationLevel::lockdown);
    EXPECT_EQ(profile().isolationRaw, "lockdown");
    app.isolation().setLevel(IsolationLevel::routing);
    EXPECT_EQ(profile().isolationRaw, "routing");

    // The options are given by position. The single false comes first and must land in
    // lockdownHog, with the other two staying true.
    app.isolation().setLockdown(LockdownOptions{false, true, true});
    EXPECT_FALSE(profile().lockdownHog);
    EXPECT_TRUE(profile().lockdownSilenceMac);
    EXPECT_TRUE(profile().lockdownFocus);
}

TEST_F(AppSound, PresetAndProfile)
{
    AppModel& app = start();
    app.applyPreset(PresetStore::Preset{"Speech", chainWithGain(2), false});
    EXPECT_EQ(app.presetName(), "Speech");
    EXPECT_EQ(profile().presetName, "Speech");
    EXPECT_TRUE(scene.logged("Applied preset Speech"));
    // The preset's name is stored at once, but its chain goes through the same 400 ms delay as any
    // other change.
    scene.executor.advance(400ms);
    EXPECT_EQ(processing(profile()).masterGainDB, 2);

    // A profile put back while Live: the chain at once, the isolation settings in force stay.
    app.toggleLive("Operator");
    ASSERT_TRUE(app.isLiveNow());
    // Changes the stored profile behind the engine's back; applyCurrentProfile() is what carries
    // it over. With the preset name cleared, the name shown falls back to "Custom".
    app.store().context().modify(app.store().currentProfile(), [](OutputProfile& p) {
        setProcessing(p, chainWithGain(-6));
        p.presetName.reset();
        p.isolationRaw = "lockdown";
    });
    app.applyCurrentProfile();
    EXPECT_EQ(app.engine().chain().masterGainDB, -6);
    EXPECT_EQ(app.presetName(), "Custom");
    EXPECT_EQ(app.isolation().level(), IsolationLevel::routing);
    app.toggleLive("Operator");
    // The same profile applied again in Standby: now the stored lockdown level is taken up, which
    // Live had held off.
    app.applyCurrentProfile();
    EXPECT_EQ(app.isolation().level(), IsolationLevel::lockdown);
}

TEST_F(AppSound, TestTonesPlayUnderTheirTitles)
{
    const std::tuple<TestTone, const char*, int> cases[] = {
        {TestTone::reference1k, "Test tone · 1 kHz reference (−20 dBFS)", 20},
        {TestTone::pinkNoise, "Test tone · Pink noise (−20 dBFS RMS)", 20},
        {TestTone::sweep, "Test tone · Sweep 50 Hz – 15 kHz", 20},
        {TestTone::quickCheck, "Test tone · Quick check (1 kHz, −30 dBFS, 5 s)", 5},
    };
    AppModel& app = start();
    for (const auto& [tone, title, seconds] : cases) {
        // Ends the tone of the previous case and gives it 200 ms to go, so that nowPlaying() can
        // only show the new one.
        app.engine().stop();
        scene.executor.advance(200ms);
        app.playTestTone(tone);
        scene.executor.advance(20ms);
        ASSERT_TRUE(app.engine().nowPlaying().has_value()) << title;
        const auto& request = *app.engine().nowPlaying();
        EXPECT_EQ(request.title, title);
        // At 48000 frames a second, 20 s make 960000 frames and the 5 s quick check 240000.
        EXPECT_EQ(request.buffer->frameLength(), std::size_t(seconds) * 48000) << title;
        EXPECT_EQ(request.tier, PlayTier::board);
        EXPECT_EQ(request.trigger, PlayTrigger::manual);
        EXPECT_FALSE(request.route.has_value());
    }
}

TEST(AppPruning, RowsOlderThanTheRetentionGo)
{
    struct Case {
        const char* name;
        // Empty leaves the setting unset, so the default applies; a stored 0 is a different case
        // and turns pruning off.
        std::optional<Json> retention;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"default 400 days", std::nullopt, {"399"}},
        {"zero keeps all", Json(0), {"399", "401"}},
    };
    for (const auto& c : cases) {
        AppScene scene;
        if (c.retention)
            scene.defaults.set("logRetentionDays", *c.retention);
        scene.seed([&](LibraryStore& store) {
            // One day to either side of the default of 400, for both kinds of row. Each title
            // holds the age, so the survivors can be told by name.
            for (const int days : {399, 401}) {
                const auto at = scene.clock.now() - std::chrono::hours(24 * days);
                PlaybackEvent played;
                played.id = QUuid::createUuid();
                played.at = at;
                played.announcementTitle = std::to_string(days);
                store.context().insert(std::move(played));
                SystemEvent event;
                event.id = QUuid::createUuid();
                event.at = at;
                event.title = std::to_string(days);
                store.context().insert(std::move(event));
            }
        });
        // Making the object is enough to prune: the rows are fetched with no time advanced.
        AppModel& app = scene.make();
        std::vector<std::string> played, events;
        const auto playedRows = app.store().context().fetch<PlaybackEvent>();
        const auto eventRows = app.store().context().fetch<SystemEvent>();
        ASSERT_TRUE(playedRows && eventRows);
        for (const auto& row : *playedRows)
            played.push_back(row->announcementTitle);
        // Keeps just the seeded rows, as the application object may write events of its own while
        // it starts.
        for (const auto& row : *eventRows)
            if (row->title == "399" || row->title == "401")
                events.push_back(row->title);
        // Sorted, so the comparison does not depend on the order in which rows are fetched.
        std::ranges::sort(played);
        std::ranges::sort(events);
        EXPECT_EQ(played, c.kept) << c.name;
        EXPECT_EQ(events, c.kept) << c.name;
    }
}
