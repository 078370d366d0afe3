// Zones: the output channel map, the matrix, zone changes and zone sounds, on rendered samples
// where the routing shows.

#include "Orvane/engine/Renderer.h"
#include "engine/EngineFixture.h"

namespace orvane::test {
namespace {

using Zones = std::vector<ZoneChannels>;

// Tests here set the zones, map or chain first, then bring in a device with plugAndPin, and read
// the result from the engine's own state or from the samples the fake output recorded.
class ZoneTest : public EngineFixture {
protected:
    // Pinning must succeed and leave the engine running before anything can be measured. A failed
    // ASSERT returns from this helper only, so the calling test carries on after it.
    void plugAndPin(const std::string& uid, std::int64_t outputs)
    {
        hardware.plug(device(uid, uid, outputs));
        ASSERT_TRUE(engine->pin(find(uid)).has_value());
        ASSERT_TRUE(engine->isRunning());
    }

    // Plays a 1 kHz tone on the program path and returns the level of each device channel.
    std::vector<double> channelLevels(double seconds = 0.3)
    {
        // Clearing first makes time zero of the recording the start of this play, which the window
        // below counts from.
        output->clearRecorded();
        engine->play(request("Tone", tone(1000, 0.1f, seconds)));
        advance(int(seconds * 1000));
        std::vector<double> levels;
        // The window leaves out both ends of the tone: with 0.3 s it starts at 0.09 s and lasts
        // 0.15 s, so start-up delay and the tone's end do not lower the level.
        for (std::size_t c = 0; c < output->recorded().size(); ++c)
            levels.push_back(db(rms(recorded(c, seconds * 0.3, seconds * 0.5))));
        return levels;
    }
};

TEST_F(ZoneTest, ChannelMapWithoutMatrix)
{
    makeEngine(false);
    // `expected` has one entry per device channel: the index of the program channel it carries, or
    // -1 for silence. `channelMap` is the other way round, listing the device channels for program
    // channels 0 and 1, so {2, 3} on 8 outputs puts 0 at index 2 and 1 at index 3.
    struct Case {
        const char* what;
        std::int64_t outputs;
        std::vector<int> channelMap;
        std::optional<Zones> zones;
        std::optional<Zones> routed;
        std::vector<std::int32_t> expected;
    };
    // Zones take the place of the plain map: each zone gets the same program pair, hence {0, 1, 0,
    // 1}. A route silences the zones it leaves out, and a channel the device lacks is dropped
    // without moving the others.
    const Case cases[] = {
        {"map on 8 outputs", 8, {2, 3}, std::nullopt, std::nullopt, {-1, -1, 0, 1, -1, -1, -1, -1}},
        {"1 output", 1, {0, 1}, std::nullopt, std::nullopt, {0, 1}},
        {"entry past the device", 4, {0, 9}, std::nullopt, std::nullopt, {0, -1, -1, -1}},
        {"zones", 4, {0, 1}, Zones{{0, 1}, {2, 3}}, std::nullopt, {0, 1, 0, 1}},
        {"routed", 4, {0, 1}, Zones{{0, 1}, {2, 3}}, Zones{{2, 3}}, {-1, -1, 0, 1}},
        {"zone past the device", 4, {0, 1}, Zones{{4}}, std::nullopt, {-1, -1, -1, -1}},
        {"no zone connected", 4, {0, 1}, Zones{}, std::nullopt, {-1, -1, -1, -1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Earlier devices stay plugged in, so each case needs a uid of its own for find() to pick
        // the right one.
        const std::string uid = "dev" + std::to_string(n++);
        hardware.plug(device(uid, uid, c.outputs));
        // One engine serves all cases, so map, zones and route are set every time, with nullopt
        // clearing what the case before left.
        engine->setChannelMap(c.channelMap);
        engine->setAllZones(c.zones);
        ASSERT_TRUE(engine->pin(find(uid)).has_value()) << c.what;
        engine->setRoutedZones(c.routed);
        engine->applyChannelMap();
        EXPECT_EQ(engine->outputChannelMap(), c.expected) << c.what;
        // The engine's map may be longer than the device: with 1 output it is {0, 1}, while the
        // device receives just {0}. The comparison therefore cuts the expected map to the output
        // count, but never below one entry.
        EXPECT_EQ(
            output->channelMap(),
            std::vector<std::int32_t>(c.expected.begin(), c.expected.begin() + std::max<std::int64_t>(c.outputs, 1)))
            << c.what;
    }
}

TEST_F(ZoneTest, RenderedChannelMapAndItsFailure)
{
    engine->setChain(plainChain());
    engine->setChannelMap({2, 3});
    plugAndPin("eight", 8);
    const auto levels = channelLevels();
    // A sine of amplitude 0.1 has an RMS of 0.1 / sqrt(2), about -23 dB. The unmapped channels
    // must read exactly -160, the level this suite expects for pure silence.
    for (std::size_t c = 0; c < 8; ++c) {
        if (c == 2 || c == 3)
            EXPECT_NEAR(levels[c], db(0.1 / std::sqrt(2.0)), 0.1) << c;
        else
            EXPECT_EQ(levels[c], -160) << c;
    }

    // Refused: logged, the device keeps what it had.
    output->setChannelMapFailure(-50);
    engine->setChannelMap({0, 1});
    engine->applyChannelMap();
    EXPECT_EQ(logs.back(), "Channel map failed (-50); using outputs 1+2");
    // Index 2 still carries program channel 0 from the {2, 3} map; under {0, 1} it would be -1.
    EXPECT_EQ(engine->outputChannelMap()[2], 0);
}

// Each zone owns two matrix rows, 2z and 2z + 1, for the two program channels, and the columns are
// device channels. A zone's first channel takes row 2z and any further ones take row 2z + 1, so
// zone 1 with {1, 2, 3} gives (2, 1), (3, 2) and (3, 3).
TEST_F(ZoneTest, MatrixGainsFollowZonesAndRoute)
{
    struct Case {
        const char* what;
        Zones zones;
        std::optional<Zones> routed;
        std::vector<std::pair<int, int>> ones; // (row, column)
    };
    const Case cases[] = {
        {"two stereo zones", {{0, 1}, {2, 3}}, std::nullopt, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"routed to one", {{0, 1}, {2, 3}}, Zones{{2, 3}}, {{2, 2}, {3, 3}}},
        {"single channel and three", {{0}, {1, 2, 3}}, std::nullopt, {{0, 0}, {2, 1}, {3, 2}, {3, 3}}},
        {"negative channel skipped", {{0, -1}}, std::nullopt, {{0, 0}}},
    };
    plugAndPin("four", 4);
    for (const Case& c : cases) {
        engine->setAllZones(c.zones);
        engine->setRoutedZones(c.routed);
        engine->applyChannelMap();
        ASSERT_TRUE(engine->matrix().has_value()) << c.what;
        const auto& m = *engine->matrix();
        // Two rows follow those of the zones, so two zones give six. The count comes from all
        // zones, routed or not; a route zeroes the gains of the others and keeps their rows. No
        // case lists a gain in the last two rows, so they must stay zero.
        ASSERT_EQ(m.gains.size(), 2 * c.zones.size() + 2) << c.what;
        for (std::size_t r = 0; r < m.gains.size(); ++r)
            for (std::size_t col = 0; col < m.gains[r].size(); ++col) {
                // Every cell is compared, so a stray gain fails as surely as a missing one.
                const bool one =
                    std::find(c.ones.begin(), c.ones.end(), std::pair<int, int>(int(r), int(col))) != c.ones.end();
                EXPECT_EQ(m.gains[r][col], one ? 1.0f : 0.0f) << c.what << " row " << r << " column " << col;
            }
    }
}

// The width covers both the device and the highest zone channel: 2 with neither, 8 for channel 7
// counted from zero, then 10 once the ten-output device is the wider. Removing the zones leaves
// the device's 10.
TEST_F(ZoneTest, MatrixOutputChannels)
{
    EXPECT_EQ(engine->matrixOutputChannels(), 2);
    engine->setAllZones(Zones{{0, 1}, {6, 7}});
    EXPECT_EQ(engine->matrixOutputChannels(), 8);
    plugAndPin("ten", 10);
    EXPECT_EQ(engine->matrixOutputChannels(), 10);
    engine->setAllZones(std::nullopt);
    EXPECT_EQ(engine->matrixOutputChannels(), 10);
}

TEST_F(ZoneTest, RenderedMatrixPlacesEachZoneOnItsChannels)
{
    engine->setChain(plainChain());
    engine->setAllZones(Zones{{0}, {1, 2}});
    plugAndPin("four", 4);
    // With a matrix the zones are placed by its gains, so the channel map stays one to one.
    EXPECT_EQ(engine->outputChannelMap(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    const auto levels = channelLevels();
    const double expected = db(0.1 / std::sqrt(2.0));
    EXPECT_NEAR(levels[0], expected, 0.1);
    EXPECT_NEAR(levels[1], expected, 0.1);
    EXPECT_NEAR(levels[2], expected, 0.1);
    EXPECT_EQ(levels[3], -160);
    // channelLevels advances just the tone's length; this extra time lets the play end, so the
    // zone job below starts on an idle engine.
    advance(100);
    ASSERT_FALSE(engine->isPlaying());

    // A zone job plays only in its zone, through its copy of the master chain.
    output->clearRecorded();
    auto zoned = request("Zone two", tone(1000, 0.1f, 0.3));
    zoned.route = ZoneRoute{{{1, 2}}, {"Two"}};
    ASSERT_EQ(engine->play(zoned), PlayQueue::Decision::startNow());
    EXPECT_EQ(logs.back(), "Playing Zone two in Two (0.3 s, Manual)");
    advance(300);
    EXPECT_EQ(db(rms(recorded(0, 0.1, 0.15))), -160);
    EXPECT_NEAR(db(rms(recorded(1, 0.1, 0.15))), expected, 0.1);
    advance(100);
    EXPECT_EQ(logs.back(), "Finished Zone two");
    EXPECT_EQ(endings.back(), (Ending{"Zone two", PlayOutcome::played}));
}

TEST_F(ZoneTest, ZoneChangesEqualSameCountNewCount)
{
    engine->setAllZones(Zones{{0, 1}, {2, 3}});
    plugAndPin("four", 4);
    // The epoch shows whether the graph was rebuilt: it must hold still for the first two changes
    // and grow for the third. Song lasts 5 s and no time is advanced, so it can end here only by
    // being stopped.
    const auto epoch = engine->renderer().epoch();

    // Equal: nothing at all.
    engine->play(request("Song", tone(440, 0.1f, 5)));
    engine->setAllZones(Zones{{0, 1}, {2, 3}});
    EXPECT_EQ(engine->renderer().epoch(), epoch);
    EXPECT_TRUE(endings.empty());

    // Same count, other channels: only the channel map and matrix gains follow.
    engine->setAllZones(Zones{{0}, {1, 2, 3}});
    EXPECT_EQ(engine->renderer().epoch(), epoch);
    EXPECT_TRUE(endings.empty());
    // Row 3 is the second row of zone 1. It fed channel 3 under {2, 3} and also feeds channel 2
    // under {1, 2, 3}, so this gain was 0 before the change.
    EXPECT_EQ(engine->matrix()->gains[3][2], 1.0f);

    // Another count: Stop All and a new graph, running again.
    engine->setAllZones(Zones{{0}, {1}, {2, 3}});
    EXPECT_GT(engine->renderer().epoch(), epoch);
    EXPECT_EQ(endings, (std::vector<Ending>{{"Song", PlayOutcome::stopped}}));
    EXPECT_EQ(engine->branches().size(), 3u);
    EXPECT_TRUE(engine->isRunning());

    // A restart that fails says why and leaves the engine not running.
    output->setStartFailure(audioStatus::unspecified);
    // Going from three zones to none is a change of count too, so it restarts the output and meets
    // the planted failure.
    engine->setAllZones(std::nullopt);
    EXPECT_TRUE(logs.back().starts_with("Engine restart after a zone change failed: "));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(engine->branches().empty());
}

TEST_F(ZoneTest, ZoneSoundsSetEachBranch)
{
    ProcessingChain chain = plainChain();
    chain.limiterCeilingDB = -1;
    engine->setChain(chain);
    ZoneSound quiet;
    quiet.levelDB = -3;
    quiet.eqOn = true;
    quiet.lowCut = true;
    quiet.eqGains = {0, 0, 0, 6};
    quiet.compressorOn = true;
    quiet.compressorThresholdDB = -24;
    // The sounds are set before the zones, so the branches are made with them. One sound for two
    // zones leaves the second zone past the end of the list.
    engine->setZoneSounds({quiet});
    engine->setAllZones(Zones{{0}, {1}});
    const auto& branches = engine->branches();
    ASSERT_EQ(branches.size(), 2u);
    // The limiter ceiling is taken out of the EQ gain and put back by the ceiling gain: -3 - (-1)
    // = -2, then -2 + -1 = -3, the level asked for. The fallback sound at 0 dB gives +1 and -1 in
    // the same way.
    EXPECT_FLOAT_EQ(branches[0].eq.globalGainDB, -2);
    EXPECT_FLOAT_EQ(branches[0].ceilingGainDB, -1);
    EXPECT_FALSE(branches[0].eq.bands[0].bypass); // the low cut
    EXPECT_FLOAT_EQ(branches[0].eq.bands[0].frequency, 120);
    // Band 0 is the low cut, so the EQ gains start at band 1 and eqGains[3] lands in band 4.
    EXPECT_FLOAT_EQ(branches[0].eq.bands[4].gainDB, 6);
    EXPECT_FALSE(branches[0].compressorBypass.bypassed);
    EXPECT_FLOAT_EQ(branches[0].compressor.thresholdDB, -24);
    EXPECT_FLOAT_EQ(branches[0].compressor.headroomDB, 8);
    // Past the end of the list: the fallback sound.
    EXPECT_FLOAT_EQ(branches[1].eq.globalGainDB, 1);
    for (const auto& band : branches[1].eq.bands)
        EXPECT_TRUE(band.bypass);
    EXPECT_TRUE(branches[1].compressorBypass.bypassed);
    EXPECT_FLOAT_EQ(branches[1].compressor.thresholdDB, -18);

    // Rendered: each zone at its own level.
    ZoneSound down;
    down.levelDB = -6;
    engine->setZoneSounds({ZoneSound{}, down});
    // The branches already exist this time, so the new sounds have to be applied to them.
    engine->applyZoneSounds();
    chain.limiterCeilingDB = 0;
    engine->setChain(chain);
    plugAndPin("two", 2);
    const auto levels = channelLevels();
    // Comparing the two zones with each other cancels whatever gain they share, leaving the 6 dB
    // between their sounds.
    EXPECT_NEAR(levels[0] - levels[1], 6, 0.05);
}

} // namespace
} // namespace orvane::test
