// A trial of the application object as a show meets a sound server that restarts: Live on a
// private server, an announcement playing, the server killed and started again with the same
// sinks; the cue due afterwards must be heard at the PA sink (recorded from its monitor), and
// the operator log says what happened. Runs against each test server.

#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "app/AppOnSoundServer.h"
#include "app/ToneAnnouncement.h"
#include "engine/EngineFixture.h"
#include "platform/PrivatePulseServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class AppServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        coreApplication();
        server = std::make_unique<PrivatePulseServer>(
            QStringList{"module-null-sink sink_name=orvane_trial_pa sink_properties=device.description=Trial_PA",
                        "module-null-sink sink_name=orvane_trial_speakers "
                        "sink_properties=device.description=Trial_Speakers"});
        ASSERT_TRUE(server->start());
        on = std::make_unique<AppOnSoundServer>();
        ASSERT_NO_FATAL_FAILURE(on->open({.savedDevice = "orvane_trial_pa", .defaultSink = "orvane_trial_pa"}));
        LibraryStore& store = on->app->store();
        // The announcements alone, so that the sink hears exactly their tones.
        store.context().modify(store.currentProfile(), [](OutputProfile& p) {
            p.chimeRaw.clear();
            p.preRollGapMS = 0;
        });
        store.save();
    }

    LibraryItem announcement(const std::string& title, double frequency, double seconds)
    {
        return toneAnnouncement(on->app->store(), title, frequency, seconds);
    }

    std::optional<std::string> outcomeOf(const std::string& title)
    {
        const auto rows = on->app->store().context().fetch<PlaybackEvent>();
        if (!rows)
            return std::nullopt;
        for (const auto& row : *rows)
            if (row->announcementTitle == title && !row->parentID)
                return row->outcomeRaw;
        return std::nullopt;
    }

    bool logged(const std::string& text) const
    {
        return std::ranges::any_of(on->app->log().lines(), [&](const auto& line) { return line.text == text; });
    }
    std::string journal() const
    {
        std::string out;
        for (const auto& line : on->app->log().lines())
            out += line.text + "\n";
        return out;
    }

    std::unique_ptr<PrivatePulseServer> server;
    std::unique_ptr<AppOnSoundServer> on; // goes before the server it uses
};

TEST_F(AppServerRestart, TheNextCueIsHeardAfterTheServerIsKilledMidAnnouncement)
{
    AppModel& app = *on->app;
    PAEngine& engine = app.engine();
    ASSERT_TRUE(waitUntil([&] { return engine.isRunning(); }, 10000)) << journal();
    const LibraryItem longOne = announcement("Welcome", 440, 8);
    const LibraryItem next = announcement("Doors close", 1000, 2);
    app.toggleLive("Operator");
    ASSERT_TRUE(app.isLiveNow()) << app.lastErrorText().value_or("") << journal();
    // Due well after the server is back, as the next cue of a show would be.
    LibraryStore& store = app.store();
    store.context().insert(
        Cue::make(next.id(), Recurrence::once(on->clock.now() + 15s), std::nullopt, on->clock.now()));
    store.save();

    app.play(longOne);
    ASSERT_TRUE(waitUntil([&] { return engine.isPlaying(); }, 5000)) << journal();
    waitUntil([] { return false; }, 1000);
    server->kill();
    ASSERT_TRUE(waitUntil([&] { return engine.deviceMissing(); }, 10000)) << journal();
    EXPECT_TRUE(waitUntil([&] { return logged("Sound server went away; waiting for it"); }, 10000)) << journal();
    // Cut short: never reported as played out.
    EXPECT_TRUE(waitUntil([&] { return outcomeOf("Welcome").value_or("playing") != "playing"; }, 5000));
    EXPECT_NE(outcomeOf("Welcome"), "played");

    ASSERT_TRUE(server->start());
    ASSERT_TRUE(waitUntil([&] { return engine.isRunning() && !engine.deviceMissing(); }, 15000)) << journal();
    EXPECT_TRUE(logged("Sound server is back; reconnecting")) << journal();
    EXPECT_TRUE(logged("Device Trial_PA reappeared; re-pinning")) << journal();
    EXPECT_FALSE(std::ranges::any_of(app.log().lines(), [](const auto& l) {
        return l.text.starts_with("Re-pin failed");
    })) << journal();
    ASSERT_FALSE(outcomeOf("Doors close")) << "the cue came due before the server was back; " << journal();

    MonitorRecording recording("orvane_trial_pa");
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(waitUntil([&] { return outcomeOf("Doors close") == "played"; }, 30000))
        << outcomeOf("Doors close").value_or("no row") << "\n"
        << journal();
    waitUntil([] { return false; }, 300);
    const auto left = recording.finish()[0];
    const auto onset = std::ranges::find_if(left, [](float s) { return std::fabs(s) > 0.02f; });
    ASSERT_NE(onset, left.end()) << "nothing reached the PA sink; " << recording.errors();
    const auto from = std::size_t(onset - left.begin()) + 4800;
    ASSERT_GT(left.size(), from + 48000);
    const std::span<const float> heard(left.data() + from, 48000);
    EXPECT_GT(typicalAmplitudeAt(heard, 1000), 0.05);
    EXPECT_LT(typicalAmplitudeAt(heard, 440), 0.005);

    app.toggleLive("Operator");
    EXPECT_FALSE(app.isLiveNow());
}

} // namespace
} // namespace orvane::test
