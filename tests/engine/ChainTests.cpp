// The sound chain measured on rendered samples: level, EQ, A/B, compressor, limiter,
// keep-awake noise and the meter.

#include "Orvane/engine/Dynamics.h"
#include "Orvane/model/sound/EqResponse.h"
#include "engine/EngineFixture.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

// Adds to the engine fixture one way to render a tone through a chain and measure it, so that
// tests compare steady sound and not its start or end.
class ChainTest : public EngineFixture {
protected:
    // Plays `buffer` once through `chain` and returns channel 0 over the middle of the play.
    std::vector<float> through(const ProcessingChain& chain, std::shared_ptr<const AudioBuffer> buffer)
    {
        engine->setChain(chain);
        // Clearing first makes the recorded times below count from this play and not from an
        // earlier one.
        output->clearRecorded();
        engine->play(request("Tone", buffer));
        // 48 frames are 1 ms at 48 kHz: a buffer of 24000 frames gives 500 ms, plus 100 ms for the
        // output to catch up.
        advance(int(buffer->frameLength() / 48) + 100);
        const double seconds = buffer->frameLength() / 48000.0;
        // Start and length, not start and end: for a 0.5 s tone this is 0.25 to 0.45 s, which
        // leaves out the settling at the start and the end of the tone.
        auto middle = recorded(0, seconds * 0.5, seconds * 0.4);
        return {middle.begin(), middle.end()};
    }
};

TEST_F(ChainTest, MasterLevelIsCappedAtSixDecibels)
{
    pinUSB();
    struct Case {
        double masterDB;
        double expectedDB;
        float mixerVolume;
    };
    // The master node stays at +6 dB and the mixer makes up the difference: 0 dB needs -6 dB,
    // which is 0.50118, and -20 dB needs -26 dB, which is 0.050119. A setting of 9 is cut to 6, so
    // the mixer stays at 1.
    for (const Case c : {Case{9, 6, 1.0f}, Case{6, 6, 1.0f}, Case{0, 0, 0.50118f}, Case{-20, -20, 0.050119f}}) {
        ProcessingChain chain = plainChain();
        chain.masterGainDB = c.masterDB;
        const auto out = through(chain, tone(1000, 0.05f, 0.5));
        // A sine of amplitude 0.05 has an RMS of 0.05 / sqrt(2), so the difference is the gain of
        // the chain alone.
        EXPECT_NEAR(db(rms(out)) - db(0.05 / std::sqrt(2.0)), c.expectedDB, 0.05) << c.masterDB;
        EXPECT_NEAR(engine->masterNodes().mixerVolume, c.mixerVolume, 1e-4) << c.masterDB;
        EXPECT_EQ(engine->masterNodes().masterGainDB, 6);
    }
}

// Holds the rendered sound to within 0.1 dB of eqResponseDB() for the same chain, so a change to
// the filters and one to the formula have to go together.
TEST_F(ChainTest, RenderedEQFollowsTheResponseMath)
{
    pinUSB();
    ProcessingChain chain = plainChain();
    chain.eqBands = ProcessingChain::graphicBands({-6, 0, 4, 0, 9, 0, -3}, 150.0);
    chain.eqGlobalGainDB = -2;
    for (double f : {60.0, 250.0, 1000.0, 2500.0, 4000.0, 10000.0}) {
        const auto out = through(chain, tone(f, 0.01f, 0.4));
        const double measured = db(amplitudeAt(out, f)) - db(0.01);
        EXPECT_NEAR(measured, eqResponseDB(chain, f), 0.1) << f << " Hz";
    }
}

TEST_F(ChainTest, BandSettingsClampBandwidthAndStopAtEightBands)
{
    ProcessingChain ten = plainChain();
    ten.eqBands.clear();
    // Frequencies run from 100 to 1000 Hz. The engine has eight bands, so the one at 800 Hz is the
    // last to get in and those at 900 and 1000 Hz are dropped.
    for (int i = 0; i < 10; ++i)
        ten.eqBands.push_back({i, ProcessingChain::EQBand::Kind::parametric, 100.0 * (i + 1), 1.0, 1.0, false});
    // A low q means a wide band: 0.1 runs into the upper limit of 5 octaves and 40 into the lower
    // one of 0.05, while a q of 1 gives 1 octave.
    ten.eqBands[0].q = 0.1;
    ten.eqBands[1].q = 40;
    engine->applyChain(ten);
    const auto& bands = engine->masterNodes().eq.bands;
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_FLOAT_EQ(bands[0].bandwidthOctaves, 5.0f);
    EXPECT_FLOAT_EQ(bands[1].bandwidthOctaves, 0.05f);
    EXPECT_FLOAT_EQ(bands[2].bandwidthOctaves, 1.0f);
    EXPECT_EQ(bands[7].frequency, 800);

    // Three bands: node bands 3 to 7 keep what they had.
    ProcessingChain three = ten;
    three.eqBands.resize(3);
    three.eqBands[0].gainDB = 5;
    // This has to be a copy. bands is a reference to the engine's own list and would change along
    // with it, so the comparison below would prove nothing.
    const auto before = bands;
    engine->applyChain(three);
    EXPECT_EQ(engine->masterNodes().eq.bands[0].gainDB, 5);
    for (std::size_t i = 3; i < 8; ++i)
        EXPECT_EQ(engine->masterNodes().eq.bands[i], before[i]) << i;
}

TEST_F(ChainTest, ABBypassAndChainSwitches)
{
    struct Case {
        bool eqBypass;
        bool compressorEnabled;
        bool ab;
        bool eqBypassed;
        bool compressorBypassed;
    };
    // The first three cases follow the chain's own switches. In the last two A/B is on and
    // bypasses both stages, whatever those switches say.
    for (const Case c : {Case{false, true, false, false, false}, Case{true, true, false, true, false},
                         Case{false, false, false, false, true}, Case{false, true, true, true, true},
                         Case{true, false, true, true, true}}) {
        ProcessingChain chain = plainChain();
        chain.eqBypass = c.eqBypass;
        chain.compressor.enabled = c.compressorEnabled;
        // Set before the chain, so setChain() must respect an A/B state that is already on.
        engine->setAbBypass(c.ab);
        engine->setChain(chain);
        EXPECT_EQ(engine->masterNodes().eqBypass.bypassed, c.eqBypassed);
        // Bypass shows in the mix as well as in the flag: the EQ's wet share goes to 0 and the
        // compressor's dry share to 1.
        EXPECT_EQ(engine->masterNodes().eqBypass.wet, c.eqBypassed ? 0.0f : 1.0f);
        EXPECT_EQ(engine->masterNodes().compressorBypass.bypassed, c.compressorBypassed);
        EXPECT_EQ(engine->masterNodes().compressorBypass.dry, c.compressorBypassed ? 1.0f : 0.0f);
    }

    // Rendered: a +9 dB band at 1 kHz is heard without A/B and not with it.
    pinUSB();
    ProcessingChain chain = plainChain();
    chain.eqBands = ProcessingChain::graphicBands({0, 0, 0, 9, 0, 0, 0}, std::nullopt);
    engine->setAbBypass(false);
    EXPECT_NEAR(db(amplitudeAt(through(chain, tone(1000, 0.01f, 0.4)), 1000)) - db(0.01), 9, 0.1);
    engine->setAbBypass(true);
    EXPECT_NEAR(db(amplitudeAt(through(chain, tone(1000, 0.01f, 0.4)), 1000)) - db(0.01), 0, 0.1);
}

TEST_F(ChainTest, MusicRaisesThresholdAndHeadroom)
{
    struct Case {
        double threshold, headroom;
        float musicThreshold, musicHeadroom;
    };
    // Music adds 8 dB to the threshold and 6 dB to the headroom: -18 becomes -10 and 8 becomes 14.
    // The second case meets the limits: 15 + 8 = 23 stops at 20 and 38 + 6 = 44 at 40.
    for (const Case c : {Case{-18, 8, -10, 14}, Case{15, 38, 20, 40}}) {
        ProcessingChain chain = ProcessingChain::flat();
        chain.compressor.thresholdDB = c.threshold;
        chain.compressor.headroomDB = c.headroom;
        engine->setChain(chain);
        EXPECT_EQ(engine->masterNodes().compressor.thresholdDB, float(c.threshold));
        engine->setMusicPlaying(true);
        EXPECT_EQ(engine->masterNodes().compressor.thresholdDB, c.musicThreshold);
        EXPECT_EQ(engine->masterNodes().compressor.headroomDB, c.musicHeadroom);
        engine->setMusicPlaying(false);
        // Back to the chain's own value exactly, so the raise must not be added into the stored
        // settings.
        EXPECT_EQ(engine->masterNodes().compressor.headroomDB, float(c.headroom));
    }

    // Rendered: the same loud tone is compressed less as music.
    pinUSB();
    ProcessingChain chain = plainChain();
    chain.compressor = {true, -30, 8, 0.01, 0.12, 0};
    chain.limiterCeilingDB = -12;
    const double speech = db(rms(through(chain, tone(1000, 0.5f, 0.5))));
    auto music = request("Music", tone(1000, 0.5f, 0.5));
    // The flag on the request has to raise the settings by itself; setMusicPlaying() is not called
    // here.
    music.isMusic = true;
    engine->setChain(chain);
    output->clearRecorded();
    engine->play(music);
    advance(600);
    // The same window that through() uses for a 0.5 s tone, so speech and music are measured over
    // the same part.
    EXPECT_GT(db(rms(recorded(0, 0.25, 0.2))), speech + 3);
}

TEST_F(ChainTest, CompressorNeverExpandsAndReportsItsReduction)
{
    Compressor compressor;
    compressor.setParams({-20, 8, 0.001f, 0.05f, 0});
    // The levels rise on one compressor that keeps its state between them. The last, 4.0, is about
    // +12 dB, well over full scale.
    for (float level : {0.001f, 0.05f, 0.1f, 0.3f, 1.0f, 4.0f}) {
        std::vector<float> l(4800, level), r(4800, -level);
        compressor.process(l.data(), r.data(), 4800);
        // The last of 4800 samples, 0.1 s at 48 kHz, is read once the gain has settled.
        const float out = std::fabs(l.back());
        EXPECT_LE(out, level * 1.0001f) << level;
        const float x = 20 * std::log10(level);
        // Up to the threshold of -20 dB, which is a level of 0.1, the sound must pass unchanged.
        // Above it the output stays below -20 + 8 = -12 dB, even for the loudest level.
        if (x <= -20)
            EXPECT_NEAR(out, level, level * 1e-3) << level;
        else // settled on the curve: never above threshold + headroom
            EXPECT_LT(20 * std::log10(out), -20 + 8) << level;
    }

    pinUSB();
    ProcessingChain chain = plainChain();
    chain.compressor = {true, -30, 8, 0.01, 0.12, 0};
    engine->setChain(chain);
    engine->play(request("Loud", tone(1000, 0.5f, 1.0)));
    advance(500);
    EXPECT_GT(engine->compressionAmount(), 5.0f);
    // No time passes between the switch and the reading, so the amount must drop to 0 at once and
    // not wait for the next rendered sound. The same holds for switching the compressor off.
    engine->setAbBypass(true);
    EXPECT_EQ(engine->compressionAmount(), 0.0f);
    engine->setAbBypass(false);
    chain.compressor.enabled = false;
    engine->setChain(chain);
    EXPECT_EQ(engine->compressionAmount(), 0.0f);
}

TEST_F(ChainTest, LimiterHoldsZeroDBFSBeforeTheCeiling)
{
    pinUSB();
    for (double ceiling : {0.0, -1.0, -6.0}) {
        ProcessingChain chain = plainChain();
        chain.masterGainDB = 6;
        chain.limiterCeilingDB = ceiling;
        const auto out = through(chain, tone(440, 1.0f, 0.5)); // +12 dB into the limiter
        // A ceiling of -6 dB is a peak of about 0.501. The lower bound, 90 % of that, catches a
        // chain that cuts far too much or plays nothing.
        EXPECT_LE(peak(out), std::pow(10.0, ceiling / 20) * 1.0001) << ceiling;
        EXPECT_GT(peak(out), std::pow(10.0, ceiling / 20) * 0.9) << ceiling;
    }
}

TEST_F(ChainTest, KeepAwakeNoiseIsTheSeededSequenceOnEveryChannel)
{
    engine->setChain(plainChain());
    // The volume is set before the output is pinned, so the noise runs from the first recorded
    // frame and lines up with a fresh generator.
    engine->setKeepAwakeVolume(1);
    pinUSB();
    advance(100);
    KeepAwakeNoise expected;
    const auto left = recorded(0, 0, 0.1);
    const auto right = recorded(1, 0, 0.1);
    ASSERT_EQ(left.size(), 4800u);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // One value is drawn per frame and shared by both channels. Drawing one per channel would
        // use up the sequence twice as fast and fail at once.
        const float s = expected.next();
        ASSERT_EQ(left[i], s) << i;
        ASSERT_EQ(right[i], s) << i;
    }
    EXPECT_NEAR(db(peak(left)), -65.4, 0.2);
    EXPECT_NEAR(db(rms(left)), -70.2, 0.3);

    engine->setKeepAwakeVolume(0);
    output->clearRecorded();
    advance(50);
    EXPECT_EQ(peak(recorded(0, 0, 0.05)), 0.0f);
}

TEST_F(ChainTest, MeterPublishesAtMostTwentyTimesASecond)
{
    engine->setChain(plainChain());
    pinUSB();
    QSignalSpy spy(engine.get(), &PAEngine::meterChanged);
    advance(60);
    // The first tap buffer publishes at once; silence reads -160.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(engine->meterPeakDB(), -160);
    EXPECT_EQ(engine->meterRMSDB(), -160);

    // The tone lasts 2 s and only 1 s is played, so the last reading is taken while it still
    // sounds.
    engine->play(request("Tone", tone(1000, 0.5f, 2.0)));
    advance(1000);
    // One update came before the tone, and at most 20 may follow in the 1000 ms after it.
    EXPECT_LE(spy.count(), 1 + 20);
    EXPECT_GE(spy.count(), 15);
    EXPECT_NEAR(engine->meterPeakDB(), db(0.5), 0.1);
    EXPECT_NEAR(engine->meterRMSDB(), db(0.5 / std::sqrt(2.0)), 0.1);
}

} // namespace
} // namespace orvane::test
