// The play path with zones, on rendered device channels: chimes per zone, the routing left
// behind by a routed main-path play, and a zone job whose zones are gone.

#include "engine/EngineFixture.h"

namespace orvane::test {
namespace {

using Zones = std::vector<ZoneChannels>;

class ZonePlayTest : public EngineFixture {
protected:
    void SetUp() override
    {
        engine->setAllZones(Zones{{0, 1}, {2, 3}, {4, 5}});
        hardware.plug(device("six", "Six", 6));
        ASSERT_TRUE(engine->pin(find("six")).has_value());
        engine->setChain(plainChain());
        advance(20);
        output->clearRecorded();
        logs.clear();
    }

    double onset(std::size_t channel) const
    {
        const auto& samples = output->recorded().at(channel);
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 1e-6f)
                return double(i - 1) / 48000.0;
        return -1;
    }

    static PlayRequest routed(std::string title, ZoneChannels zone, PlayTier tier, double frequency)
    {
        PlayRequest r = request(std::move(title), tone(frequency, 0.2f, 0.3));
        r.tier = tier;
        r.route = ZoneRoute{{std::move(zone)}, {"Zone"}};
        return r;
    }
};

TEST_F(ZonePlayTest, ChimesPerZoneReplaceTheSingleChime)
{
    PlayRequest r = request("Ann", tone(1000, 0.2f, 0.2));
    r.chime = tone(300, 0.2f, 0.5); // must not play: the zone chimes replace it
    r.zoneChimes = std::map<ZoneChannels, std::shared_ptr<const AudioBuffer>>{
        {ZoneChannels{0, 1}, tone(500, 0.2f, 0.1)}, {ZoneChannels{2, 3}, tone(700, 0.2f, 0.2)}};
    r.gapMilliseconds = 50;
    engine->play(r);
    EXPECT_EQ(engine->announcementStartSample(), 2400 + 9600);
    advance(500);

    const double t0 = onset(2);
    ASSERT_GE(t0, 0);
    EXPECT_GT(amplitudeAt(recorded(0, t0 + 0.01, 0.08), 500), 0.05);
    EXPECT_GT(amplitudeAt(recorded(2, t0 + 0.01, 0.18), 700), 0.05);
    // The third zone has no chime of its own, and no one hears the single chime.
    EXPECT_LT(peak(recorded(4, t0, 0.24)), 1e-4f);
    for (std::size_t c : {0u, 2u, 4u})
        EXPECT_LT(amplitudeAt(recorded(c, t0, 0.24), 300), 0.005) << c;
    // Everyone hears the audio after the longest chime and the gap.
    for (std::size_t c : {0u, 2u, 4u})
        EXPECT_GT(amplitudeAt(recorded(c, t0 + 0.26, 0.14), 1000), 0.05) << c;
    EXPECT_EQ(endings, (std::vector<Ending>{{"Ann", PlayOutcome::played}}));
}

TEST_F(ZonePlayTest, RoutedMainPathPlayLeavesEveryZoneOpenWhenDone)
{
    // Live talk routed to the middle zone is a main-path play.
    engine->play(routed("Talk", {2, 3}, PlayTier::liveMic, 500));
    advance(100);
    ASSERT_TRUE(engine->routedZones().has_value());
    advance(400);
    ASSERT_EQ(endings, (std::vector<Ending>{{"Talk", PlayOutcome::played}}));
    EXPECT_FALSE(engine->routedZones().has_value());

    // A zone job in the first zone afterwards is heard there.
    output->clearRecorded();
    engine->play(routed("Job", {0, 1}, PlayTier::board, 1000));
    advance(400);
    EXPECT_GT(amplitudeAt(recorded(0, 0.05, 0.2), 1000), 0.05);
    EXPECT_LT(peak(recorded(2, 0, 0.4)), 1e-4f);
    EXPECT_EQ(endings.back(), (Ending{"Job", PlayOutcome::played}));
}

TEST_F(ZonePlayTest, InterruptFadesOnlyThePlayersNoNewerJobOwns)
{
    PlayRequest old = request("Old", tone(500, 0.2f, 2));
    old.tier = PlayTier::scheduled;
    old.route = ZoneRoute{{{0, 1}, {2, 3}}, {"A", "B"}};
    engine->play(old);
    advance(200);
    output->clearRecorded();
    logs.clear();
    engine->play(routed("New", {2, 3}, PlayTier::board, 1000));
    EXPECT_EQ(
        logs,
        (std::vector<std::string>{"New interrupts Old", "Interrupted Old", "Playing New in Zone (0.3 s, Manual)"}));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Old", PlayOutcome::interrupted}}));
    advance(200);

    // Zone A: the old job fades over 0.08 s instead of stopping dead, then is silent.
    const double full = amplitudeAt(recorded(0, 0, 0.008), 500);
    EXPECT_GT(full, 0.1);
    EXPECT_LT(amplitudeAt(recorded(0, 0.062, 0.008), 500), full * 0.4);
    EXPECT_LT(peak(recorded(0, 0.1, 0.1)), 1e-4f);
    // Zone B: the new job at full level, untouched by the old job's fade.
    EXPECT_GT(amplitudeAt(recorded(2, 0.1, 0.1), 1000), 0.15);
    EXPECT_LT(amplitudeAt(recorded(2, 0.1, 0.1), 500), 0.005);
}

TEST_F(ZonePlayTest, ZoneJobWithoutAnyCurrentZoneEndsAtOnce)
{
    engine->play(routed("Lost", {7}, PlayTier::board, 500));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Lost", PlayOutcome::failedDeviceMissing}}));
    EXPECT_TRUE(engine->zoneJobs().empty());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(logs.back(), "Zone job not started (its zones are gone): Lost");

    // The main path is not held by it.
    EXPECT_EQ(engine->play(request("Main", tone(1000, 0.2f, 0.2))), PlayQueue::Decision::startNow());
    advance(400);
    EXPECT_EQ(endings.back(), (Ending{"Main", PlayOutcome::played}));
}

} // namespace
} // namespace orvane::test
