// Live talk and feedback control on the fake clock: push-to-talk with and without a chime,
// live talk interrupting plays and sequences, the phone stream (its pre-roll, stall and
// bounds), the feedback guard's notches, mutes and switch, preemptive notches, and arming
// errors. The microphone is a simulated input on a device that has inputs.

#include "Orvane/engine/LivePath.h"
#include "Orvane/platform/sim/SimulatedInputStream.h"
#include "engine/EngineFixture.h"

#include <algorithm>
#include <numbers>

namespace orvane::test {
namespace {

// Each test starts with the microphone armed on a device with one input, the gate shut and the
// logs empty. Time moves when a test calls advance, speak or phoneFrame, so what happens before
// the next such call happened inside the engine call itself. Sound goes in through the simulated
// input or receivePhoneAudio and is measured in the output's recording, from a position noted with
// rendered().
class LiveTalkTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The fixture's own usb-pa is plugged without naming any inputs, and the tests that need a
        // device without a microphone pin that one. This second device gets one input so that
        // push-to-talk can be armed.
        SimulatedDevice mixer = device("usb-mixer", "USB Mixer", 2);
        mixer.inputChannels = 1;
        hardware.plug(mixer);
        auto stream = std::make_unique<SimulatedInputStream>(executor, 1);
        // The raw pointer is taken before the move because the engine owns the stream from
        // setInputStream on. It stays usable as long as the engine keeps that stream.
        input = stream.get();
        engine->setInputStream(std::move(stream));
        ASSERT_TRUE(engine->pin(find("usb-mixer")).has_value());
        // With EQ and compressor off and both levels at 0 dB, an amplitude that goes in can be
        // compared directly with the amplitude recorded.
        engine->setChain(plainChain());
        engine->onLiveInterrupted = [this](const PlayRequest& r) { interrupted.push_back(r.title); };
        // A missing reason is stored as "-", so a test can tell it from an empty text.
        engine->onRemoteLive = [this](bool open, const std::optional<std::string>& reason) {
            remote.push_back({open, reason.value_or("-")});
        };
        engine->onFeedbackMute = [this](PAEngine::LiveSource s) { mutes.push_back(s); };
        // enableMic returns before the input has started. The 20 ms after it let the start
        // complete, and clearing logs and events then hides the arming messages, so tests that
        // search or count lines see just their own.
        ASSERT_TRUE(engine->enableMic().has_value());
        advance(20);
        logs.clear();
        events.clear();
    }

    // What the output has played so far, in seconds.
    double rendered() const { return double(output->recorded().at(0).size()) / 48000.0; }

    // `ms` of a sine into the microphone, 10 ms at a time, rendering as it goes.
    void speak(int ms, double hz = 1000, float amplitude = 0.3f)
    {
        // Each round pushes 480 samples, 10 ms at 48 kHz, and then renders 10 ms, so input and
        // output keep pace. A length that is no multiple of 10 is rounded up: 25 ms gives three
        // rounds.
        for (int t = 0; t < ms; t += 10) {
            std::vector<float> frames(480);
            for (auto& s : frames)
                s = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(micSample++) / 48000.0));
            // micSample is a member, so the sine goes on in phase from one call to the next at the
            // same pitch and no click arises at the seam.
            input->push({frames});
            advance(10);
        }
    }

    // One 20 ms phone frame (24 kHz) of a sine, then 20 ms of rendering.
    void phoneFrame(float amplitude = 0.3f, double hz = 500, int afterMs = 20)
    {
        // 480 samples last 20 ms here because the phone runs at 24 kHz, half the output's rate;
        // the sine below is therefore divided by 24000.
        std::vector<float> frame(480);
        for (auto& s : frame)
            s = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(phoneSample++) / 24000.0));
        engine->receivePhoneAudio(frame);
        // A longer afterMs leaves a gap before the next frame, which is how the stall test makes a
        // slow phone; 0 delivers the frame without rendering.
        advance(afterMs);
    }

    // The slice should hold whole cycles of the tones in play, so that one does not leak into the
    // other's reading: 0.2 s holds 200 cycles of 1000 Hz and 120 of 600 Hz. A slice past the end
    // of the recording is empty and gives NaN, which fails the comparison.
    double levelAt(double from, double seconds, double hz) const { return amplitudeAt(recorded(0, from, seconds), hz); }

    bool logged(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }
    long count(const std::string& line) const { return std::ranges::count(logs, line); }

    static std::vector<HowlDetector::Howl> howlAt(double hz) { return {HowlDetector::Howl{hz, -10, 20}}; }

    struct Remote {
        bool open;
        std::string reason;
        bool operator==(const Remote&) const = default;
    };

    // Not owned; the engine holds the stream.
    SimulatedInputStream* input = nullptr;
    // Running sample positions of the two sines, kept for the whole test so that the phase carries
    // over between calls.
    long micSample = 0;
    long phoneSample = 0;
    std::vector<std::string> interrupted;
    std::vector<Remote> remote;
    std::vector<PAEngine::LiveSource> mutes;
};

TEST_F(LiveTalkTest, TheGateOpensAfterTheChimeAndTheMicrophoneIsHeard)
{
    // Taken before the talk begins, so the offsets below count from the start of the chime: the
    // gate is due at 0.65 s, after the check at 0.6 s and before the one at 0.7 s.
    const double start = rendered();
    ASSERT_TRUE(engine->beginMicTalk(tone(600, 0.2f, 0.5)));
    EXPECT_TRUE(logged("NOW PLAYING · MIC"));
    EXPECT_EQ(started, std::vector<std::string>{"Mic"});
    speak(600);
    EXPECT_FALSE(engine->micOpen()); // 0.5 s chime + 0.15 s
    speak(100);
    EXPECT_TRUE(engine->micOpen());
    speak(500);
    EXPECT_LT(levelAt(start + 0.1, 0.3, 1000), 0.01); // the microphone waits for the chime
    EXPECT_GT(levelAt(start + 0.2, 0.2, 600), 0.1);
    // The slice from 0.9 to 1.1 s lies well after the opening at 0.65 s, so a fade-in at the gate
    // does not lower the reading.
    EXPECT_NEAR(levelAt(start + 0.9, 0.2, 1000), 0.3, 0.06);

    engine->endMicTalk();
    EXPECT_EQ(endings, (std::vector<Ending>{{"Mic", PlayOutcome::played}}));
    EXPECT_TRUE(logged("Mic off"));
    EXPECT_FALSE(engine->isPlaying());
    // Measuring starts 50 ms after the release, which leaves room for the gate to close without a
    // hard cut.
    const double after = rendered();
    speak(200);
    EXPECT_LT(levelAt(after + 0.05, 0.1, 1000), 0.01);
}

TEST_F(LiveTalkTest, ReleasingDuringTheChimeEndsTheTalkAndTheGateNeverOpens)
{
    ASSERT_TRUE(engine->beginMicTalk(tone(600, 0.2f, 0.5)));
    speak(200);
    engine->endMicTalk();
    // A talk released during its chime counts as played, like a full one, not as interrupted.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Mic", PlayOutcome::played}}));
    // One second runs well past the 0.65 s at which the gate would have opened, so an opening
    // still pending from the released talk would show here.
    speak(1000);
    EXPECT_FALSE(engine->micOpen());
}

TEST_F(LiveTalkTest, WithoutChimeTheGateOpensWithinTheCall)
{
    // No time passes between the two calls, so a gate opened by a deferred task would fail the
    // check.
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    EXPECT_TRUE(engine->micOpen());
}

TEST_F(LiveTalkTest, TalkInterruptsAPlayAndOnlyAScheduledOneIsOfferedAgain)
{
    for (PlayTier tier : {PlayTier::scheduled, PlayTier::board}) {
        SCOPED_TRACE(int(tier));
        // Both passes share one engine, and the lists are compared whole, so the first tier's
        // entries must go before the second tier runs.
        endings.clear();
        interrupted.clear();
        auto announcement = request("Doors", tone(400, 0.2f, 3));
        announcement.tier = tier;
        engine->play(announcement);
        advance(100);
        ASSERT_TRUE(engine->beginMicTalk(nullptr));
        EXPECT_TRUE(logged("Mic interrupts Doors"));
        // Unlike a talk over silence, this one cannot open within the call, because the
        // announcement has to fade out first.
        EXPECT_FALSE(engine->micOpen()); // after the fade
        advance(100);
        EXPECT_TRUE(engine->micOpen());
        EXPECT_EQ(endings, (std::vector<Ending>{{"Doors", PlayOutcome::interrupted}}));
        // Both tiers end as interrupted, but onLiveInterrupted, which hands a play back to be
        // offered again, fires for the scheduled one alone.
        EXPECT_EQ(interrupted,
                  tier == PlayTier::scheduled ? std::vector<std::string>{"Doors"} : std::vector<std::string>{});
        engine->endMicTalk();
        EXPECT_FALSE(engine->isPlaying());
    }
}

TEST_F(LiveTalkTest, ASequenceIsPausedForTheTalkAndCarriesOnAfter)
{
    auto step = [](std::string title) {
        SequenceMixer::Step s;
        s.title = std::move(title);
        s.buffer = tone(400, 0.1f, 1);
        return s;
    };
    PlayRequest sequence;
    sequence.title = "Seq";
    // The request carries its steps in `sequence` and no buffer. Each step lasts 1 s, so the talk,
    // begun at 300 ms, falls inside step A.
    sequence.sequence =
        std::make_shared<SequencePlayback>(QUuid::createUuid(), std::vector<SequenceMixer::Step>{step("A"), step("B")});
    engine->play(sequence);
    advance(300);
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    advance(200);
    // No ending of any kind may be reported for the sequence: it is paused, and an ending would
    // tell listeners that it is over.
    EXPECT_TRUE(std::ranges::none_of(endings, [](const Ending& e) { return e.title == "Seq"; }));
    engine->endMicTalk();
    ASSERT_TRUE(engine->nowPlaying());
    EXPECT_EQ(engine->nowPlaying()->title, "Seq");
}

TEST_F(LiveTalkTest, PushToTalkDuringPhoneTalkIsRefusedAndNotKept)
{
    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    EXPECT_FALSE(engine->beginMicTalk(nullptr));
    // A play can wait its turn, but a refused talk must not: it would open the microphone later,
    // when nobody expects it.
    EXPECT_TRUE(engine->waiting().empty());
    engine->endMicTalk(); // the phone's talk is not the microphone's
    EXPECT_TRUE(engine->remoteLiveOpen());
    engine->endPhoneTalk(false, std::nullopt);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(endings, (std::vector<Ending>{{"Phone", PlayOutcome::played}}));
    // Exactly one opening and one closing are reported. The refused push-to-talk and the stray
    // endMicTalk add nothing, and ending without a reason arrives as "-".
    EXPECT_EQ(remote, (std::vector<Remote>{{true, "-"}, {false, "-"}}));
    EXPECT_TRUE(logged("Phone off"));
}

TEST_F(LiveTalkTest, ThePhoneIsHeardFromItsThirdFrame)
{
    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    EXPECT_TRUE(logged("NOW PLAYING · PHONE"));
    const double start = rendered();
    phoneFrame();
    phoneFrame();
    // Two frames are held back as pre-roll. The request for 1 s is cut to the 40 ms rendered so
    // far, all of which must be silent.
    EXPECT_LT(peak(recorded(0, start, 1)), 1e-6f);
    phoneFrame(0.3f, 500, 200);
    EXPECT_EQ(engine->remoteFramesQueued(), 3);
    // Sound starts about 40 ms after `start` and three frames last 60 ms, so the slice from 50 to
    // 90 ms lies inside it and holds 20 whole cycles of 500 Hz.
    EXPECT_NEAR(levelAt(start + 0.05, 0.04, 500), 0.3, 0.05);
}

TEST_F(LiveTalkTest, FramesWhileNoStreamIsOpenAreDropped)
{
    // One frame comes before any talk and one during the chime. Neither may be counted or kept, or
    // old speech would be heard when the stream opens.
    phoneFrame();
    ASSERT_TRUE(engine->beginPhoneTalk(tone(600, 0.2f, 0.3))); // the stream opens after the chime
    phoneFrame();
    EXPECT_EQ(engine->remoteFramesQueued(), 0);
    EXPECT_FALSE(engine->remoteLiveOpen());
    advance(500);
    EXPECT_TRUE(engine->remoteLiveOpen());
}

TEST_F(LiveTalkTest, APhoneThatGoesQuietEndsAtTheStallCheck)
{
    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    // The last of the four frames is 0.5 s old when the loop ends, and 0.55 s after the next step,
    // both still under the 0.6 s limit.
    for (int i = 0; i < 4; ++i)
        phoneFrame(0.3f, 500, 500);
    EXPECT_TRUE(engine->remoteLiveOpen()); // frames every 0.5 s keep it open
    advance(50);
    EXPECT_TRUE(engine->remoteLiveOpen());
    advance(200); // 0.75 s since the last frame
    EXPECT_FALSE(engine->remoteLiveOpen());
    // A stall counts as interrupted, whereas endPhoneTalk without a reason gives played.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Phone", PlayOutcome::interrupted}}));
    EXPECT_EQ(remote.back(), (Remote{false, "No audio from the phone for 0.6 s (network)"}));
    EXPECT_TRUE(logged("Phone interrupted: No audio from the phone for 0.6 s (network)"));
}

TEST_F(LiveTalkTest, PhoneAudioFromThePeerIsBounded)
{
    ProcessingChain chain = plainChain();
    chain.masterGainDB = -12;
    engine->setChain(chain);
    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    std::vector<float> bad(480, 0.1f);
    // One NaN is enough to refuse the whole frame; the other samples are not salvaged. The second
    // frame is refused for being one sample over the maximum length.
    bad[7] = std::numeric_limits<float>::quiet_NaN();
    engine->receivePhoneAudio(bad);
    engine->receivePhoneAudio(std::vector<float>(PAEngine::kMaxPhoneFrameSamples + 1, 0.1f));
    EXPECT_EQ(engine->phoneFramesRefused(), 2);
    EXPECT_EQ(engine->remoteFramesQueued(), 0);

    // Samples beyond full scale are clamped: 4.0 at -12 dB would reach full scale.
    const double start = rendered();
    for (int i = 0; i < 3; ++i)
        phoneFrame(4.0f);
    advance(60);
    // -12 dB is a factor of 0.251, so a sine clamped to 1.0 peaks near 0.25, under the bound.
    // Unclamped, 4.0 would come out at about 1.0.
    EXPECT_LT(peak(recorded(0, start, 0.2)), 0.27f);

    // Two seconds arriving at once: at most half a second of it is played.
    advance(200);
    const double burst = rendered();
    // 100 frames of 20 ms arrive with no rendering between them, like a network that delivers a
    // backlog at once.
    for (int i = 0; i < 100; ++i) {
        std::vector<float> frame(480, 0.2f);
        engine->receivePhoneAudio(frame);
    }
    for (int i = 0; i < 10; ++i) {
        advance(100);
        engine->remoteStallCheck();
        // A frame every 100 ms stays far below the 0.6 s stall limit, so the stream remains open
        // while the backlog plays out.
        phoneFrame(0.0f, 500, 0); // keeps the stream alive with silence
    }
    const auto heard = recorded(0, burst, 1.5);
    // The burst is a constant 0.2, about 0.05 after -12 dB, so each of its samples passes 0.01
    // while the silent frames do not. The count divided by 48000 is thus the length of the burst
    // that was played.
    const auto loud = std::ranges::count_if(heard, [](float s) { return std::fabs(s) > 0.01f; });
    EXPECT_LE(double(loud) / 48000.0, 0.52);
    EXPECT_GE(double(loud) / 48000.0, 0.45);
}

TEST_F(LiveTalkTest, AHowlOnAnOpenMicrophoneIsNotchedWithinATick)
{
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    advance(100);
    // This hands the guard a finding directly, without the detector, so the test covers the
    // guard's reaction alone; the ringing-tone test below goes through real audio.
    engine->setCurrentHowls(PAEngine::LiveSource::mic, howlAt(2000));
    advance(100);
    const auto& band = engine->micNotches().bands.at(0);
    EXPECT_FALSE(band.bypass);
    EXPECT_DOUBLE_EQ(band.frequency, 2000);
    EXPECT_DOUBLE_EQ(band.gainDB, -6);
    EXPECT_TRUE(logged("Computer microphone: Feedback at 2.00 kHz: notch -6 dB"));
    ASSERT_FALSE(events.empty());
    // The log line puts the source before the message, while the event keeps the two apart, with
    // the source in its last field.
    EXPECT_EQ(events.front(),
              (SystemEventNote{"Feedback at 2.00 kHz: notch -6 dB", SystemEventOutcome::warning, "Feedback guard",
                               "Computer microphone"}));
}

TEST_F(LiveTalkTest, ARingingToneAtTheMicrophoneIsDetectedAndCut)
{
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    speak(1500, 2000, 0.8f);
    ASSERT_FALSE(engine->micGuard().notches.empty());
    EXPECT_NEAR(engine->micGuard().notches[0].frequency, 2000, 30);
    // The meter shows peak level: an amplitude of 0.8 is about -1.9 dB.
    EXPECT_GT(engine->micLevelDB(), -6);
    // The notch takes the tone down on the PA; a tone elsewhere passes.
    const double start = rendered();
    speak(300, 2000, 0.1f);
    const double notched = levelAt(start + 0.1, 0.2, 2000);
    const double start2 = rendered();
    speak(300, 700, 0.1f);
    // The level steps of the guard apply to both; the notch only to the ringing tone.
    const double level = 0.1 * std::pow(10.0, engine->micGuard().gainDB / 20.0);
    EXPECT_NEAR(levelAt(start2 + 0.1, 0.2, 700), level, 0.15 * level);
    EXPECT_LT(notched, 0.5 * level);
}

TEST_F(LiveTalkTest, ACloseSourceGivesItsGuardNoHowls)
{
    // The gate is shut: the program it picks up is not its own feedback.
    engine->setCurrentHowls(PAEngine::LiveSource::mic, howlAt(2000));
    engine->setCurrentHowls(PAEngine::LiveSource::phone, howlAt(1500));
    // Three seconds give the guards many ticks in which to take up the howls wrongly.
    advance(3000);
    EXPECT_TRUE(engine->micGuard().notches.empty());
    EXPECT_TRUE(engine->phoneGuard().notches.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(LiveTalkTest, UncontrollableFeedbackMutesTheMicrophoneAndEndsThePhone)
{
    auto howls = [] {
        std::vector<HowlDetector::Howl> list;
        // Twelve howls from 400 to 3810 Hz, 310 Hz apart, are more than separate notches can bring
        // under control, which drives the guard to its last resort.
        for (int i = 0; i < 12; ++i)
            list.push_back({400.0 + 310.0 * i, -6, 30});
        return list;
    };
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    // The howls are reported again before each 100 ms step, so they never seem to die away. The
    // bound of 600 rounds, 60 s of fake time, makes a guard that never mutes fail the test instead
    // of hanging it.
    for (int i = 0; i < 600 && !engine->micMutedForFeedback(); ++i) {
        engine->setCurrentHowls(PAEngine::LiveSource::mic, howls());
        advance(100);
    }
    ASSERT_TRUE(engine->micMutedForFeedback());
    EXPECT_EQ(mutes, std::vector{PAEngine::LiveSource::mic});
    EXPECT_EQ(engine->micNotches().globalGainDB, -96);
    ASSERT_TRUE(engine->nowPlaying());
    EXPECT_EQ(engine->nowPlaying()->title, "Mic"); // current, silent, until released
    EXPECT_TRUE(std::ranges::any_of(events, [](const SystemEventNote& e) {
        return e.outcome == SystemEventOutcome::failed && e.detail == "Computer microphone";
    }));
    // The release lifts the mute, so the next talk does not start silent.
    engine->endMicTalk();
    EXPECT_TRUE(logged("Computer microphone: Unmuted after the talk ended"));
    EXPECT_FALSE(engine->micMutedForFeedback());
    EXPECT_NE(engine->micNotches().globalGainDB, -96);

    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    for (int i = 0; i < 600 && engine->remoteLiveOpen(); ++i) {
        engine->setCurrentHowls(PAEngine::LiveSource::phone, howls());
        // Frames keep coming every 100 ms so that the stall check cannot be what closes the
        // stream; the reason compared below confirms it was the feedback.
        phoneFrame(0.1f, 500, 100);
    }
    EXPECT_FALSE(engine->remoteLiveOpen());
    const std::string reason = "Muted: feedback. Move away from the speaker, or use Record, then send.";
    EXPECT_EQ(remote.back(), (Remote{false, reason}));
    EXPECT_EQ(endings.back(), (Ending{"Phone", PlayOutcome::interrupted}));
    EXPECT_EQ(mutes.back(), PAEngine::LiveSource::phone);
}

TEST_F(LiveTalkTest, SwitchingFeedbackControlOffClearsTheBanksOnce)
{
    bool on = true;
    // The engine asks this function again as it runs, so changing `on` is enough to flip the
    // switch.
    engine->feedbackControlEnabled = [&on] { return on; };
    on = false;
    advance(300);
    EXPECT_EQ(count("Feedback control off: notches cleared"), 0); // clean guards: nothing to say

    on = true;
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    engine->setCurrentHowls(PAEngine::LiveSource::mic, howlAt(2000));
    advance(100);
    ASSERT_FALSE(engine->micNotches().bands.at(0).bypass);
    on = false;
    advance(100);
    EXPECT_TRUE(std::ranges::all_of(engine->micNotches().bands, [](const auto& b) { return b.bypass; }));
    EXPECT_FALSE(engine->micMutedForFeedback());
    // The switch stays off through several more ticks, and the message must not be repeated on
    // each of them.
    advance(500);
    EXPECT_EQ(count("Feedback control off: notches cleared"), 1);
}

TEST_F(LiveTalkTest, ALowMarginPlacesAPreemptiveNotchOnlyWhileTheSourceIsOpen)
{
    // The notch goes to the third value, 1587 Hz, and not to the first, 1000 Hz, as the check on
    // the guard's notch shows.
    LoopEstimator::Band band{1000, -2.4, 1587, true};
    const PAEngine::MarginBands bands = std::vector{band};
    engine->applyMargins(1, bands, std::nullopt);
    EXPECT_EQ(engine->micMarginDB(), 2.0);
    EXPECT_EQ(engine->phoneMarginDB(), std::nullopt);
    EXPECT_TRUE(engine->micGuard().notches.empty()); // the gate is shut

    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    // The same bands as before, now with the gate open: the margin was reported both times, but a
    // notch is placed just this time.
    engine->applyMargins(2, bands, std::nullopt);
    ASSERT_EQ(engine->micGuard().notches.size(), 1u);
    EXPECT_DOUBLE_EQ(engine->micGuard().notches[0].frequency, 1587);
    EXPECT_FALSE(engine->micNotches().bands[0].bypass);
    EXPECT_TRUE(
        std::ranges::any_of(logs, [](const std::string& l) { return l.starts_with("Computer microphone: Close"); }));
}

TEST_F(LiveTalkTest, TheRingingScanFollowsOnlyWhileTheSearchIsOn)
{
    int levels = 0;
    QObject::connect(engine.get(), &PAEngine::micLevelChanged, [&] { ++levels; });
    engine->setFeedbackSearch(true);
    speak(1000, 1000, 0.3f); // the gate stays shut: the meter and the scan run all the same
    ASSERT_TRUE(engine->feedbackHz());
    EXPECT_NEAR(*engine->feedbackHz(), 1000, 15);
    EXPECT_NEAR(engine->micLevelDB(), -10.5, 1.5);
    // speak pushes 100 blocks in this second, yet the signal may fire three to five times: the
    // meter's updates are throttled to about four a second.
    EXPECT_GE(levels, 3);
    EXPECT_LE(levels, 5);

    engine->setFeedbackSearch(false);
    // With the search off the meter still follows the input, 0.05 being about -26 dB, but the scan
    // keeps its last finding near 1000 Hz and ignores the new tone at 2500 Hz.
    speak(1000, 2500, 0.05f);
    EXPECT_NEAR(*engine->feedbackHz(), 1000, 15);
    EXPECT_LT(engine->micLevelDB(), -20);
}

TEST_F(LiveTalkTest, DisablingDuringATalkEndsItFirst)
{
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    speak(500);
    EXPECT_GT(engine->micLevelDB(), -20);
    engine->disableMic();
    const auto off = std::ranges::find(logs, "Mic off");
    ASSERT_NE(off, logs.end());
    // The talk's own ending must come directly before the disarming, so that it is closed properly
    // and not cut off by the input going away.
    EXPECT_EQ(*(off + 1), "Push-to-talk off");
    // -160 is the meter's floor; a level left over from the talk would suggest an input that still
    // listens.
    EXPECT_EQ(engine->micLevelDB(), -160);
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_FALSE(engine->beginMicTalk(nullptr));
}

TEST_F(LiveTalkTest, ArmingStopsWhatPlaysAndRestartsTheOutput)
{
    // SetUp has armed the microphone already, so it is disarmed first to make the enableMic below
    // a real arming.
    engine->disableMic();
    engine->play(request("Doors", tone(400, 0.2f, 3)));
    advance(100);
    const int starts = output->startCount();
    ASSERT_TRUE(engine->enableMic().has_value());
    // Arming ends the play as stopped, not interrupted, since no talk has taken its place.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Doors", PlayOutcome::stopped}}));
    EXPECT_EQ(output->startCount(), starts + 1);
    EXPECT_TRUE(engine->isRunning());
    // The input opens without holding the caller: push-to-talk is on once it has started.
    EXPECT_TRUE(engine->micArming());
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_FALSE(logged("Push-to-talk ready on USB Mixer input"));
    advance(20);
    EXPECT_FALSE(engine->micArming());
    EXPECT_TRUE(engine->micEnabled());
    EXPECT_TRUE(logged("Push-to-talk ready on USB Mixer input"));
}

TEST_F(LiveTalkTest, StopAllTellsThePhoneAndClosesItsStream)
{
    ASSERT_TRUE(engine->beginPhoneTalk(nullptr));
    engine->stop();
    // The phone's user did not end this talk, so the closing carries a reason to show them;
    // endPhoneTalk without one gives "-".
    EXPECT_EQ(remote.back(), (Remote{false, "Stopped on the computer"}));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Phone", PlayOutcome::stopped}}));
    advance(100);
    EXPECT_FALSE(engine->remoteLiveOpen());
    // A frame still on its way when the talk was stopped is dropped and does not reopen the
    // stream.
    phoneFrame();
    EXPECT_EQ(engine->remoteFramesQueued(), 0);
}

TEST_F(LiveTalkTest, ArmingWithoutInputsFailsAndLeavesPushToTalkOff)
{
    engine->disableMic();
    ASSERT_TRUE(engine->pin(find("usb-pa")).has_value());
    const auto armed = engine->enableMic();
    ASSERT_FALSE(armed.has_value());
    // A device without inputs is known at once, so the error comes back from enableMic itself,
    // unlike a failed input start, which is reported later.
    EXPECT_EQ(armed.error(), CoreAudioError::notFound("microphone input on the PA device"));
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_FALSE(engine->beginMicTalk(nullptr));
    EXPECT_EQ(engine->lastRefusal(), PAEngine::Refusal::engine);
}

// An input that gives up after enableMic returned: push-to-talk stays off, the engine plays on,
// and the operator hears which input and what to do, in words.
TEST_F(LiveTalkTest, AFailedInputStartLeavesTheEngineRunningAndSaysWhichInputInWords)
{
    const struct {
        OSStatus status;
        std::string why;
    } cases[] = {
        {audioStatus::notRunning,
         "the sound server did not answer in time. Check that the computer's sound server "
         "runs, then switch push-to-talk on again (Settings ▸ Speakers)."},
        {audioStatus::badDevice,
         "the sound server offers no input on it. Check that the device is plugged in and its "
         "input enabled, then switch push-to-talk on again (Settings ▸ Speakers)."},
        {audioStatus::illegalOperation,
         "the sound server refused it. Switch push-to-talk on again (Settings ▸ "
         "Speakers); if it keeps failing, restart the sound server."},
    };
    std::vector<std::string> told;
    QObject::connect(engine.get(), &PAEngine::micDidNotStart,
                     [&](const QString& text) { told.push_back(text.toStdString()); });
    for (const auto& c : cases) {
        // Each case arms afresh: the input is switched off, the messages cleared and the next
        // failure set before enableMic.
        engine->disableMic();
        told.clear();
        input->setStartFailure(c.status);
        // The call succeeds even though the start will fail, because the input's answer comes
        // during the 20 ms that follow.
        ASSERT_TRUE(engine->enableMic().has_value());
        advance(20);
        EXPECT_FALSE(engine->micEnabled());
        EXPECT_FALSE(engine->micArming());
        EXPECT_TRUE(engine->isRunning());
        EXPECT_TRUE(output->isRunning());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front(), "The microphone input of USB Mixer did not start: " + c.why);
        EXPECT_TRUE(logged("Microphone did not start: " + told.front()));
        EXPECT_FALSE(engine->beginMicTalk(nullptr));
    }
    // Once the input starts again, push-to-talk arms.
    input->setStartFailure(0);
    ASSERT_TRUE(engine->enableMic().has_value());
    advance(20);
    EXPECT_TRUE(engine->micEnabled());
    // Still the one message from the last failed case: a successful start tells the operator
    // nothing through this signal.
    EXPECT_EQ(told.size(), 1u);
}

// Switched off while the input still opens: its later answer changes nothing.
TEST_F(LiveTalkTest, SwitchingOffWhileTheInputOpensDropsItsAnswer)
{
    engine->disableMic();
    ASSERT_TRUE(engine->enableMic().has_value());
    EXPECT_TRUE(engine->micArming());
    // No time has passed since enableMic, so the input's answer is still outstanding. The 20 ms
    // below let it arrive, and it must neither arm push-to-talk nor leave the input running.
    engine->disableMic();
    EXPECT_FALSE(engine->micArming());
    advance(20);
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_FALSE(input->isRunning());
    EXPECT_FALSE(logged("Push-to-talk ready on USB Mixer input"));
}

TEST_F(LiveTalkTest, RepinningToADeviceWithoutInputsDisarms)
{
    // No disableMic comes first here: the pin alone has to disarm, as the new device has no input
    // to listen on.
    ASSERT_TRUE(engine->pin(find("usb-pa")).has_value());
    EXPECT_FALSE(engine->micEnabled());
    EXPECT_TRUE(logged("Push-to-talk off"));
}

} // namespace
} // namespace orvane::test
