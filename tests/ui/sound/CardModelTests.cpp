// The compressor, monitor and live-microphone cards' rules, over a recorded chain or plain
// device lists.

#include "ui/sound/SoundTestSupport.h"

#include "Orvane/ui/sound/CompressorCard.h"
#include "Orvane/ui/sound/LiveMicModel.h"
#include "Orvane/ui/sound/MonitorCardModel.h"

using namespace orvane;
using namespace orvane::soundtest;

// Checks the values, limits and texts behind the three cards without building a widget. Edits go
// through rec.access() into a recorded chain: rec.chain holds the outcome and rec.assigned gains
// an entry for each write, so a test can check both the value and the number of writes. The
// monitor rules and the text functions are called directly with small tables of inputs and
// expected results.
TEST(CompressorCard, KnobsWriteTheChainAndResetToTheReference)
{
    RecordedChain rec;
    ProcessingChain reference = ProcessingChain::flat();
    // The chain stores seconds and the knobs show milliseconds: 0.01 becomes a reset value of 10,
    // and 0.25 becomes 250.
    reference.compressor.attackSeconds = 0.01;
    reference.compressor.releaseSeconds = 0.25;
    auto knobs = compressorKnobs(rec.access(), reference);
    ASSERT_EQ(knobs.size(), 5u);
    const char* titles[] = {"Threshold", "Headroom", "Attack", "Release", "Make-up"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(knobs[i].title, titles[i]);
    EXPECT_TRUE(knobs[2].logarithmic && knobs[3].logarithmic);
    EXPECT_FALSE(knobs[0].logarithmic);
    EXPECT_EQ(knobs[2].resetTo, 10); // ms
    EXPECT_EQ(knobs[3].resetTo, 250);
    EXPECT_FALSE(knobs[1].toolTip.empty());

    knobs[0].set(-19);
    EXPECT_EQ(rec.chain.compressor.thresholdDB, -19);
    knobs[2].set(knobs[2].resetTo); // a double click on Attack
    EXPECT_EQ(rec.chain.compressor.attackSeconds, 0.01);
    EXPECT_EQ(knobs[2].get(), 10);
    // 1234 ms goes to the nearest step, 1230 ms, and is stored as 1.23 seconds.
    knobs[3].set(1234); // 10 ms steps
    EXPECT_EQ(rec.chain.compressor.releaseSeconds, 1.23);
    // 99 is beyond the knob's range and is held to its upper end, 12 dB.
    knobs[4].set(99);
    EXPECT_EQ(rec.chain.compressor.makeupGainDB, 12);
    // Not-a-number must not reach the chain; 0.1 is stored in its place.
    knobs[1].set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(rec.chain.compressor.headroomDB, 0.1);
    // Five set() calls made five writes; reading a knob with get() added none.
    EXPECT_EQ(rec.assigned.size(), 5u);

    setCompressorIn(rec.access(), false);
    EXPECT_FALSE(compressorIn(rec.chain));
}

TEST(CompressorCard, GainReductionMovesTheMeterThreeDBPerDB)
{
    // The level is -60 plus three times the reduction, held to 0: 10 dB gives -30, and 25 dB would
    // give 15 but stays at 0. The text is not held and still says 25.0 dB.
    const std::tuple<float, float, const char*> rows[] = {
        {0, -60, "0.0 dB"}, {10, -30, "10.0 dB"}, {20, 0, "20.0 dB"}, {25, 0, "25.0 dB"}};
    for (auto [g, level, text] : rows) {
        EXPECT_EQ(gainReductionMeterLevel(g), level) << g;
        EXPECT_EQ(gainReductionText(g), text);
    }
}

namespace {
AudioDevice device(std::string uid, std::string name, AudioDevice::Connection connection = {}, bool builtIn = false)
{
    AudioDevice d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.connection = connection;
    d.isBuiltIn = builtIn;
    d.outputChannels = 2;
    return d;
}
} // namespace

TEST(MonitorCard, PickerEntriesNoteAndStatus)
{
    using C = AudioDevice::Connection;
    const std::vector<AudioDevice> candidates{device("mac", "MacBook Speakers", C::other, true),
                                              device("bt", "Pocket Speaker", C::bluetooth),
                                              device("hdmi", "Screen", C::hdmi), device("usb", "Headphone amp")};
    // The built-in device is listed first under an empty uid, so choosing "" or "mac" gives the
    // same list. Bluetooth and HDMI outputs get a suffix, others just their name.
    const std::vector<MonitorEntry> listed{{kMonitorBuiltInEntry, ""},
                                           {"Pocket Speaker (Bluetooth, a little behind)", "bt"},
                                           {"Screen (HDMI)", "hdmi"},
                                           {"Headphone amp", "usb"}};
    EXPECT_EQ(monitorEntries(candidates, ""), listed);
    EXPECT_EQ(monitorEntries(candidates, "mac"), listed); // built in: not "Not connected"
    auto unplugged = listed;
    // A chosen device that is no longer among the candidates keeps an entry at the end, so the
    // picker can still show the choice.
    unplugged.push_back({"Not connected", "gone"});
    EXPECT_EQ(monitorEntries(candidates, "gone"), unplugged);

    EXPECT_TRUE(monitorShowsBluetoothNote(candidates, "bt"));
    EXPECT_FALSE(monitorShowsBluetoothNote(candidates, ""));
    EXPECT_FALSE(monitorShowsBluetoothNote(candidates, "usb"));

    // A problem text takes precedence over the playing state and sets the flag.
    EXPECT_EQ(monitorStatus("Broken.", true, "X"), (MonitorStatus{"Broken.", true}));
    EXPECT_EQ(monitorStatus(std::nullopt, true, "Headphone amp")->text,
              "Playing on Headphone amp. In Routing, this computer's alerts and other apps play there too.");
    // Counted in bytes: "Playing on " has 11 and the dash that stands in for a missing name has 3
    // in UTF-8.
    EXPECT_EQ(monitorStatus(std::nullopt, true, std::nullopt)->text.substr(0, 14), "Playing on \u2014");
    EXPECT_FALSE(monitorStatus(std::nullopt, false, "X"));
}

TEST(LiveMicCard, InputRowAndNotchTexts)
{
    // The fraction is (dB + 60) / 60, held between 0 and 1, so -30 gives 0.5. The text stops at
    // -60 below but has no upper limit: 3 reads as 3 dBFS.
    const std::tuple<float, double, const char*> levels[] = {
        {-90, 0, "-60 dBFS"}, {-60, 0, "-60 dBFS"}, {-30, 0.5, "-30 dBFS"}, {0, 1, "0 dBFS"}, {3, 1, "3 dBFS"}};
    for (auto [db, fraction, text] : levels) {
        EXPECT_DOUBLE_EQ(micInputFraction(db), fraction) << db;
        EXPECT_EQ(micInputText(db), text);
    }
    // Notch indexes count from 0 and titles from 1. The texts drop the fraction, so 834.9 reads
    // 834 and -12.5 reads -12.
    const ProcessingChain::MicEQ::Notch notch{1, false, 834.9, -12.5};
    EXPECT_EQ(notchTitle(notch), "Notch 2");
    EXPECT_EQ(notchText(notch), "834 Hz \u00b7 -12 dB");
    EXPECT_EQ(feedbackText(std::nullopt), "Listening\u2026 no ringing tone yet");
    EXPECT_EQ(feedbackText(834.9), "Ringing at 834 Hz");
}

TEST(LiveMicCard, NotchItTakesTheFirstFreeNotchElseTheFirst)
{
    RecordedChain rec;
    auto& notches = rec.chain.micEQ.notches;
    notches = {{0, true, 250, -12}, {1, false, 1000, -9}, {2, true, 2500, -12}};
    // The second notch is the only one switched off, so it is taken. The message drops the
    // fraction of 834.6, while the stored frequency is rounded to 835; the notch keeps its depth
    // of -9.
    EXPECT_EQ(notchIt(rec.access(), 834.6), "Notch 2 set to 834 Hz");
    EXPECT_EQ(notches[1], (ProcessingChain::MicEQ::Notch{1, true, 835, -9}));
    EXPECT_EQ(rec.assigned.size(), 2u); // frequency, then on

    // All three are on now, so the first is reused and its 250 Hz is overwritten.
    EXPECT_EQ(notchIt(rec.access(), 3150), "Notch 1 set to 3150 Hz");
    EXPECT_EQ(notches[0].frequency, 3150);

    setNotchEnabled(rec.access(), 0, false);
    // The position is the base-10 logarithm of the frequency: it comes back as 440.4 and is stored
    // as 440. Moving a notch does not switch it on.
    setNotchPosition(rec.access(), 0, std::log10(440.4));
    EXPECT_EQ(notches[0].frequency, 440);
    EXPECT_FALSE(notches[0].enabled);

    notches.clear();
    EXPECT_FALSE(notchIt(rec.access(), 500));
}

TEST(LiveMicCard, ALiveTalkIsOnAirOnlyAtItsTier)
{
    PlayRequest live;
    live.tier = PlayTier::liveMic;
    EXPECT_TRUE(liveTalkOnAir(live));
    live.tier = PlayTier::board;
    EXPECT_FALSE(liveTalkOnAir(live));
    EXPECT_FALSE(liveTalkOnAir(std::nullopt));
}
