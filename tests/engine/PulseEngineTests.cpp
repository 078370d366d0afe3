// The engine against the private sound server of the test run: a null sink is the PA, and a
// recording of its monitor shows what the audience would hear. Skipped without the server.

#include "Orvane/audio/TestTone.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "engine/EngineFixture.h"
#include "engine/PulseHardwareFixture.h"
#include "engine/PulseRecording.h"
#include "platform/PassiveMonitorRecording.h"
#include "platform/PulseTestServer.h"
#include "platform/StampedMonitorRecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <thread>

namespace orvane::test {
namespace {

// A null sink with `channels` discrete channels, loaded while it lives.
class NullSink {
public:
    // `rate`: the sink's rate (Hz), the server's default when 0.
    NullSink(const std::string& name, int channels, const std::string& properties = {}, int rate = 0)
        : name_(name), channels_(channels), rate_(rate), properties_(properties)
    {
        load();
    }
    ~NullSink() { unload(); }
    void load()
    {
        QStringList arguments{"load-module",
                              "module-null-sink",
                              QString::fromStdString("sink_name=" + name_),
                              QString("channels=%1").arg(channels_),
                              "channel_map=" + channelMap(),
                              QString::fromStdString("sink_properties=\"device.description=" + name_ +
                                                     (properties_.empty() ? "" : " " + properties_) + "\"")};
        if (rate_ > 0)
            arguments << QString("rate=%1").arg(rate_);
        if (auto module = pactl(arguments))
            module_ = *module;
    }
    void unload()
    {
        if (!module_.empty())
            pactl({"unload-module", QString::fromStdString(module_)});
        module_.clear();
    }
    bool loaded() const { return !module_.empty(); }
    const std::string& name() const { return name_; }
    QString channelMap() const
    {
        QStringList names;
        for (int c = 0; c < channels_; ++c)
            names << QString("aux%1").arg(c);
        return names.join(',');
    }

private:
    std::string name_;
    int channels_;
    int rate_;
    std::string properties_;
    std::string module_;
};

// The sink's state as the server lists it: "RUNNING", "IDLE" or "SUSPENDED" (the server
// suspends a sink once nothing has played on it for its idle time).
std::string sinkState(const std::string& name)
{
    const auto sinks = pactl({"list", "short", "sinks"});
    for (const auto& line : QString::fromStdString(sinks.value_or("")).split('\n')) {
        const auto fields = line.split('\t');
        if (fields.size() >= 5 && fields[1].toStdString() == name)
            return fields[4].trimmed().toStdString();
    }
    return {};
}

// The properties that make both test servers suspend a sink after a second of idleness.
constexpr const char* kSuspendAfterASecond = "module-suspend-on-idle.timeout=1 session.suspend-timeout-seconds=1";

class PulseEngineTest : public PulseHardwareTest {
protected:
    void SetUp() override
    {
        PulseHardwareTest::SetUp();
        if (setUpStopped())
            return;
        std::string why;
        auto stream = PulseOutputStream::connect(&why);
        ASSERT_NE(stream, nullptr) << why;
        output = stream.get();
        engine = std::make_unique<PAEngine>(*hardware, std::move(stream), clock, *executor);
        engine->log = [this](const std::string& line) { logs.push_back(line); };
        engine->onEvent = [this](const SystemEventNote& note) { events.push_back(note); };
        engine->onPlaybackEnded = [this](const PlayRequest& r, PlayOutcome) { ended.push_back(r.title); };
        engine->setChain(flatChain());
    }

    void TearDown() override
    {
        engine.reset();
        executor.reset();
        hardware.reset();
    }

    // Pins the engine to the loaded sink (under ASSERT_NO_FATAL_FAILURE).
    void pinTo(const NullSink& sink)
    {
        ASSERT_TRUE(sink.loaded());
        auto pa = device(sink.name());
        ASSERT_TRUE(pa);
        ASSERT_TRUE(engine->pin(*pa).has_value());
        // The pin returns with the stream opening; the tests begin once the server has it.
        ASSERT_TRUE(waitUntil([&] { return !output->opening(); }));
    }

    // Pins the engine to the loaded sink while another program plays on it at 44100 Hz, then ends
    // that program: the sink keeps that rate until the engine's output wakes it from its idle
    // suspension, and then takes the output's (PulseAudio switches a sink's rate as a lone stream
    // starts on it, suspending and resuming it on the way). Under ASSERT_NO_FATAL_FAILURE.
    void pinWhileAnotherPlaysAt44100(const NullSink& sink)
    {
        QProcess other;
        other.start("pacat",
                    {"-d", QString::fromStdString(sink.name()), "--rate=44100", "--format=s16le", "--channels=2",
                     "--raw", "/dev/zero"});
        ASSERT_TRUE(other.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return sinkState(sink.name()) == "RUNNING"; }));
        ASSERT_NO_FATAL_FAILURE(pinTo(sink));
        other.kill();
        other.waitForFinished();
    }

    // A stream of the test's own (not the engine's) for the loaded sink, connected to the server.
    // Under ASSERT_NO_FATAL_FAILURE.
    static void connectOwnStream(const NullSink& sink, std::unique_ptr<PulseOutputStream>& stream)
    {
        ASSERT_TRUE(sink.loaded());
        std::string why;
        stream = PulseOutputStream::connect(&why);
        ASSERT_NE(stream, nullptr) << why;
    }

    int eventsTitled(const std::string& title) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.title == title; }));
    }

    std::unique_ptr<PAEngine> engine;
    PulseOutputStream* output = nullptr; // the engine's
    std::vector<std::string> logs;
    std::vector<SystemEventNote> events;
    std::vector<std::string> ended;
};

TEST_F(PulseEngineTest, PlaysOnTheMappedChannelsOfThePinnedSinkAndFollowsItsLossAndReturn)
{
    NullSink sink("orvane_engine_pa", 4);
    ASSERT_TRUE(sink.loaded());
    auto pa = device("orvane_engine_pa");
    ASSERT_TRUE(pa);
    engine->setChannelMap({2, 3});
    ASSERT_TRUE(engine->pin(*pa).has_value());
    ASSERT_TRUE(engine->isRunning());

    // Record the sink's monitor while a tone plays.
    MonitorRecording recording("orvane_engine_pa", 4, sink.channelMap());
    ASSERT_TRUE(recording.started());
    QThread::msleep(300);
    engine->play(request("Tone", tone(1000, 0.3f, 1.0)));
    ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
    waitUntil([] { return false; }, 300);
    const auto channels = recording.finish();
    std::string journal;
    for (const auto& line : logs)
        journal += line + "\n";
    ASSERT_GT(channels[0].size(), 48000u) << recording.errors() << journal;
    EXPECT_LT(peak(channels[0]), 1e-4f);
    EXPECT_LT(peak(channels[1]), 1e-4f);
    // The tone, at its level and frequency, on the two mapped channels.
    const auto onset =
        std::find_if(channels[2].begin(), channels[2].end(), [](float s) { return std::fabs(s) > 0.1f; });
    ASSERT_NE(onset, channels[2].end());
    const auto from = std::size_t(onset - channels[2].begin()) + 9600;
    ASSERT_GT(channels[2].size(), from + 19200);
    for (std::size_t c : {2u, 3u}) {
        const std::span<const float> middle(channels[c].data() + from, 19200);
        EXPECT_NEAR(typicalAmplitudeAt(middle, 1000), 0.3, 0.03) << c;
        EXPECT_NEAR(typicalOfWindows(middle, [](auto w) { return rms(w); }), 0.3 / std::sqrt(2.0), 0.02) << c;
    }

    // The sink goes: one loss, however many signals arrive.
    sink.unload();
    ASSERT_TRUE(waitUntil([&] { return engine->deviceMissing(); }));
    engine->devicesChanged(AudioDevice::allOutputs(*hardware));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(eventsTitled("Output device lost"), 1);
    EXPECT_FALSE(engine->isRunning());

    // It comes back under the same name: re-pinned.
    sink.load();
    ASSERT_TRUE(device("orvane_engine_pa"));
    engine->devicesChanged(AudioDevice::allOutputs(*hardware));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->deviceMissing());
    EXPECT_EQ(eventsTitled("Output device reconnected"), 1);
}

TEST_F(PulseEngineTest, ChimeGapAndAudioReachTheSinkInOrder)
{
    NullSink sink("orvane_engine_chime", 2);
    ASSERT_NO_FATAL_FAILURE(pinTo(sink));

    MonitorRecording recording("orvane_engine_chime", 2, sink.channelMap());
    ASSERT_TRUE(recording.started());
    QThread::msleep(300);
    PlayRequest r = request("Ann", tone(1000, 0.3f, 0.5));
    r.chime = tone(500, 0.3f, 0.2);
    r.gapMilliseconds = 300;
    engine->play(r);
    ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
    waitUntil([] { return false; }, 300);
    const auto left = recording.finish()[0];
    // A busy machine can drop a server period (a few ms of silence) anywhere in the recording, so
    // the parts are found by what they are rather than at fixed offsets: the gap is the longest
    // quiet run between sounds after the onset (the silence after the end does not count), the
    // chime what comes before it, the announcement what follows.
    const auto onset = std::find_if(left.begin(), left.end(), [](float s) { return std::fabs(s) > 0.05f; });
    ASSERT_NE(onset, left.end());
    const auto o = std::size_t(onset - left.begin());
    ASSERT_GT(left.size(), o + 48000);
    std::size_t gapStart = o, gapLength = 0;
    for (std::size_t i = o, run = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) < 1e-3f) {
            ++run;
            continue;
        }
        if (run > gapLength) {
            gapLength = run;
            gapStart = i - run;
        }
        run = 0;
    }
    EXPECT_NEAR(double(gapLength) / 48000, 0.3, 0.05); // the gap
    const std::span<const float> chime(left.data() + o, gapStart - o);
    const std::span<const float> audio(left.data() + gapStart + gapLength,
                                       std::min<std::size_t>(left.size() - gapStart - gapLength, 24000));
    EXPECT_NEAR(double(chime.size()) / 48000, 0.2, 0.05);
    EXPECT_NEAR(typicalAmplitudeAt(chime, 500), 0.3, 0.03);
    EXPECT_NEAR(typicalAmplitudeAt(audio, 1000), 0.3, 0.03);
    EXPECT_LT(typicalAmplitudeAt(audio, 500), 0.01);
    EXPECT_EQ(ended, std::vector<std::string>{"Ann"});
}

// A resting output fills the server's whole buffer the moment it wakes: a play that wakes it
// must be in that fill from its first sample, not behind a buffer of silence, while the output
// keeps the program's deep buffer for the play.
TEST_F(PulseEngineTest, APlayWakingTheRestingOutputIsHeardAtOnceOnTheDeepBuffer)
{
    NullSink sink("orvane_engine_wake", 2);
    ASSERT_NO_FATAL_FAILURE(pinTo(sink));
    const double programBuffer = output->bufferMilliseconds();
    ASSERT_GE(programBuffer, 100);
    StampedMonitorRecording recording;
    std::string why;
    ASSERT_TRUE(recording.start("orvane_engine_wake.monitor", why)) << why;

    std::vector<std::chrono::system_clock::time_point> started;
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(waitUntil([&] { return output->resting(); })) << play;
        const auto underrunsBefore = output->underruns();
        started.push_back(std::chrono::system_clock::now());
        engine->play(request("Tone", tone(1000, 0.3f, 0.6)));
        const auto before = ended.size();
        ASSERT_TRUE(waitUntil([&] { return ended.size() > before; })) << play;
        EXPECT_EQ(output->underruns(), underrunsBefore) << play;
        EXPECT_EQ(output->bufferMilliseconds(), programBuffer) << play;
    }
    waitUntil([] { return false; }, 200);
    const auto chunks = recording.stop();
    // Behind a buffer of silence the first sample would land about 100 ms late or more. At once
    // is the server's own latency and the wake's short lead of silence, 40-60 ms on a busy
    // machine: 90 ms keeps room on both sides.
    for (std::size_t play = 0; play < started.size(); ++play) {
        const auto heard = StampedMonitorRecording::listen(chunks, started[play], std::chrono::milliseconds(200));
        EXPECT_FALSE(heard.soundBefore) << play;
        ASSERT_TRUE(heard.firstSound) << play;
        EXPECT_LT(*heard.firstSound - started[play], std::chrono::milliseconds(90)) << play;
    }
}

TEST_F(PulseEngineTest, StopAllSilencesTheSinkWithoutWaitingForTheServerBufferAndTheNextCuePlaysWhole)
{
    NullSink sink("orvane_engine_stop", 2);
    ASSERT_NO_FATAL_FAILURE(pinTo(sink));
    MonitorRecording recording("orvane_engine_stop", 2, sink.channelMap());
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(waitUntil([&] { return engine->outputResting(); }));

    engine->play(request("Long", tone(500, 0.5f, 5)));
    waitUntil([] { return false; }, 1000);
    // How far the engine has rendered: the server holds what it has not played yet of that.
    // While only plays run the reports are drained every 500 ms: drained here, the position is
    // that of the latest pull.
    engine->drainRenderReports();
    const auto rendered = engine->playPosition();
    ASSERT_TRUE(rendered);
    engine->stop();
    // The output plays out what it holds after the drop and rests; the next cue wakes it.
    ASSERT_TRUE(waitUntil([&] { return engine->outputResting(); }));
    engine->play(request("Next", tone(1000, 0.2f, 0.5)));
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
    waitUntil([] { return false; }, 400);
    const auto left = recording.finish()[0];

    // The stopped cue (the loud part) was heard for less than what had been rendered of it
    // (the render side reports its position a little late: without the drop, everything up to
    // it and the fade after it would be heard).
    auto loud = [](float s) { return std::fabs(s) > 0.3f; };
    const auto longFrom = std::find_if(left.begin(), left.end(), loud);
    ASSERT_NE(longFrom, left.end());
    const auto longTo = std::find_if(left.rbegin(), left.rend(), loud).base();
    EXPECT_LT(double(longTo - longFrom) / 48000, *rendered);

    // The next cue, after the silence that follows the stop: from its first sound to its last,
    // no hole, no dropout.
    auto sound = [](float s) { return s != 0.0f; };
    auto silence = longTo;
    for (std::size_t run = 0; silence != left.end() && run < 4800; ++silence)
        run = *silence == 0.0f ? run + 1 : 0;
    const auto nextFrom = std::find_if(silence, left.end(), sound);
    const auto nextTo = std::find_if(left.rbegin(), left.rend(), sound).base();
    ASSERT_LT(nextFrom, nextTo);
    EXPECT_NEAR(double(nextTo - nextFrom) / 48000, 0.5, 0.01);
    std::size_t quiet = 0, longestQuiet = 0;
    for (auto it = nextFrom; it != nextTo; ++it) {
        quiet = *it == 0.0f ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 48u);
    EXPECT_EQ(engine->lastPlayDropouts(), 0u);
    std::string told;
    for (const auto& line : logs)
        told += line + "\n";
    EXPECT_EQ(told.find("ran dry"), std::string::npos) << told;
}

// The meter's level is read from the tap whether or not a view follows it; its publications
// reach the main thread only while one does, and then at the meter's pace.
TEST_F(PulseEngineTest, TheMeterMovesForAFollowerOnlyAndNobodyElseIsWokenForIt)
{
    NullSink sink("orvane_engine_meter", 2);
    ASSERT_NO_FATAL_FAILURE(pinTo(sink));
    ASSERT_TRUE(waitUntil([&] { return engine->outputResting(); }));

    // Calls queued to the engine: a publication of the meter is one.
    struct QueuedCalls : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::MetaCall;
            return false;
        }
    } queued;
    engine->installEventFilter(&queued);

    engine->play(request("Steady", tone(500, 0.5f, 4)));
    ASSERT_TRUE(waitUntil([&] { return engine->meterPeakDB() > -12; })) << "the level follows the sound";
    ASSERT_TRUE(waitUntil([&] { return engine->playPosition().value_or(0) >= 1.5; }));
    EXPECT_EQ(queued.count, 0) << "no view follows the meter";
    EXPECT_FALSE(engine->renderer().tapHurried());

    int changes = 0;
    {
        QObject view;
        QObject::connect(engine.get(), &PAEngine::meterChanged, &view, [&] { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return changes >= 5; })) << "the followed meter moves";
        EXPECT_GT(engine->meterPeakDB(), -12);
        EXPECT_TRUE(engine->renderer().tapHurried());
    }
    engine->removeEventFilter(&queued);
    engine->stop();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
}

// Sound that comes while the stream drains to rest meets a server buffer that may just have run
// dry: that is the drain's end, no dropout, and no reason to deepen the buffer.
TEST_F(PulseEngineTest, SoundWhileTheOutputDrainsToRestIsNoDropout)
{
    NullSink sink("orvane_engine_drain", 2);
    std::unique_ptr<PulseOutputStream> stream;
    ASSERT_NO_FATAL_FAILURE(connectOwnStream(sink, stream));
    stream->setRenderCallback([](std::span<float* const> channels, std::uint32_t frames) {
        for (float* c : channels)
            std::fill(c, c + frames, 0.1f);
    });
    bool raised = false;
    stream->setEventHandler([&](StreamEvent event, double) { raised = raised || event == StreamEvent::bufferRaised; });
    ASSERT_TRUE(stream->open("orvane_engine_drain", 2).has_value());
    ASSERT_TRUE(stream->start().has_value());
    const double buffer = stream->bufferMilliseconds();
    waitUntil([] { return false; }, 300);

    // How long the drain takes; then the sound comes back at each millisecond before its end,
    // where the server's buffer runs dry (the server's word of that may cross the sound).
    stream->setRestAllowed(true);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(waitUntil([&] { return stream->resting(); }));
    const int drain = int(timer.elapsed());
    stream->setRestAllowed(false);
    waitUntil([] { return false; }, int(buffer) + 50);
    for (int after = drain - 12; after <= drain + 2; ++after) {
        stream->setRestAllowed(true);
        timer.start();
        while (timer.elapsed() < after)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        stream->setRestAllowed(false);
        waitUntil([] { return false; }, int(buffer) + 50);
    }
    EXPECT_EQ(stream->underruns(), 0u) << "drain " << drain << " ms";

    EXPECT_FALSE(raised);
    EXPECT_EQ(stream->bufferMilliseconds(), buffer);
}

bool sinkSuspended(const std::string& name)
{
    return sinkState(name) == "SUSPENDED";
}

// The stretches of sound in a recording, in samples: runs above a floor, with gaps shorter
// than 1 ms inside them (a sine's zero crossings) counted as sound.
std::vector<std::size_t> soundLengths(const std::vector<float>& samples)
{
    std::vector<std::size_t> lengths;
    std::size_t from = 0, quiet = 0;
    bool inSound = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > 1e-3f) {
            if (!inSound)
                from = i;
            inSound = true;
            quiet = 0;
        } else if (inSound && ++quiet >= 48) {
            lengths.push_back(i + 1 - quiet - from);
            inSound = false;
        }
    }
    if (inSound)
        lengths.push_back(samples.size() - quiet - from);
    return lengths;
}

// What happened around each wake, stamped in ms from its start: the engine's lines and events,
// the server's word of the sink and its streams (`pactl subscribe`), the wakes and their outcomes.
// A cut wake is told with what happened from the rest before it to its end.
class WakeJournal {
public:
    explicit WakeJournal(const std::string& sink) : sink_(sink)
    {
        clock_.start();
        QObject::connect(&subscription_, &QProcess::readyReadStandardOutput, [this] {
            while (subscription_.canReadLine())
                add("server", subscription_.readLine().trimmed().toStdString());
        });
        subscription_.start("pactl", {"subscribe"});
        subscription_.waitForStarted();
    }
    ~WakeJournal()
    {
        subscription_.kill();
        subscription_.waitForFinished();
    }

    void add(const std::string& from, const std::string& what) { lines_.push_back({clock_.elapsed(), from, what}); }
    // The wake `index` begins now, `after` ms after the output rested.
    void wakeBegins(int index, int after)
    {
        if (std::size_t(index) >= wakes_.size())
            wakes_.resize(std::size_t(index) + 1);
        wakes_[std::size_t(index)] = {clock_.elapsed() - after, clock_.elapsed(), -1};
        add("test", "wake " + std::to_string(index) + " (" + std::to_string(after) + " ms after the rest)");
    }
    void wakeEnds(int index)
    {
        wakes_[std::size_t(index)].ended = clock_.elapsed();
        add("test", "wake " + std::to_string(index) + " ended");
    }

    // The lines from the rest before wake `index` to its end, and a little after (or to now),
    // headed by `what` and the wake's number.
    std::string around(int index, const char* what = "cut wake", bool untilNow = false) const
    {
        if (std::size_t(index) >= wakes_.size())
            return {};
        const auto& wake = wakes_[std::size_t(index)];
        const qint64 to = (wake.ended < 0 || untilNow ? clock_.elapsed() : wake.ended) + 200;
        std::string told = std::string(what) + " " + std::to_string(index) + " on " + sink_ + ":\n";
        for (const auto& line : lines_)
            if (line.at >= wake.rested - 200 && line.at <= to)
                told += "  " + std::to_string(line.at) + " ms " + line.from + ": " + line.what + "\n";
        return told;
    }

private:
    struct Line {
        qint64 at;
        std::string from, what;
    };
    struct Wake {
        qint64 rested, began, ended;
    };
    std::string sink_;
    QElapsedTimer clock_;
    QProcess subscription_;
    std::vector<Line> lines_;
    std::vector<Wake> wakes_;
};

const char* outcomeName(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::playing:
        return "playing";
    case PlayOutcome::played:
        return "played";
    default:
        return "cut short";
    }
}

// While the output rests its sink goes idle, and desktops suspend an idle sink (1 s here). A cue
// that wakes the output just as the sink suspends or resumes is heard whole, and the engine
// keeps its pin: a suspension is no change of the output. The wakes sweep the moments around
// the suspension; ORVANE_SUSPEND_WAKES asks for more of them (scripts/suspend-wakes), and
// ORVANE_SUSPEND_JOURNAL=all tells what happened around each one, cut or not.
TEST_F(PulseEngineTest, CuesWakingTheOutputAsItsSinkSuspendsAreHeardWholeWithoutARepin)
{
    NullSink sink("orvane_engine_suspend", 2, kSuspendAfterASecond);
    WakeJournal journal(sink.name());
    engine->log = [&](const std::string& line) {
        logs.push_back(line);
        journal.add("engine", line);
    };
    engine->onEvent = [&](const SystemEventNote& note) {
        events.push_back(note);
        journal.add("event", note.title + (note.detail.empty() ? "" : ": " + note.detail));
    };
    // Another program plays on the sink at its own rate while the engine pins.
    ASSERT_NO_FATAL_FAILURE(pinWhileAnotherPlaysAt44100(sink));
    std::map<std::string, PlayOutcome> outcomes;
    engine->onPlaybackEnded = [&](const PlayRequest& r, PlayOutcome outcome) {
        outcomes[r.title] = outcome;
        journal.add("engine", "\"" + r.title + "\" ended: " + outcomeName(outcome));
    };
    constexpr double kToneSeconds = 0.25;
    // The first cue wakes the suspended sink, which takes the output's rate as it resumes.
    ASSERT_TRUE(waitUntil([&] { return sinkSuspended(sink.name()); }, 15000));
    engine->play(request("First", tone(1000, 0.3f, kToneSeconds)));
    ASSERT_TRUE(waitUntil([&] { return outcomes.contains("First") && output->resting(); }));
    // From here the sink is recorded where a recording leaves it to suspend (PulseAudio; the
    // recording starts at the sink's new rate); PipeWire keeps a sink awake while anything
    // records it, and there the outcomes alone tell.
    PassiveMonitorRecording recording;
    std::string why;
    ASSERT_TRUE(recording.start("orvane_engine_suspend.monitor", why)) << why;
    const bool recorded = waitUntil([&] { return sinkSuspended(sink.name()); }, 8000);
    if (!recorded) {
        recording.stop();
        ASSERT_TRUE(waitUntil([&] { return sinkSuspended(sink.name()); }, 15000));
    }

    const char* asked = std::getenv("ORVANE_SUSPEND_WAKES");
    const int wakes = asked ? std::max(1, std::atoi(asked)) : 12;
    QElapsedTimer timer;
    for (int wake = 0; wake < wakes; ++wake) {
        // From 880 to 1120 ms after the output rested: the first wakes spread over that span,
        // 240 of them fall on every millisecond of it.
        const int after = 880 + (wake * 37) % 240;
        // An output that does not come to rest: whether the engine let it, and what happened since
        // the wake before.
        ASSERT_TRUE(waitUntil([&] { return output->resting(); }))
            << "before wake " << wake << ", rest allowed: " << output->restAllowed() << "\n"
            << (wake > 0 ? journal.around(wake - 1, "the output did not rest after wake", true) : std::string());
        timer.start();
        while (timer.elapsed() < after)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const std::string title = "Wake " + std::to_string(wake);
        journal.wakeBegins(wake, after);
        engine->play(request(title, tone(1000, 0.3f, kToneSeconds)));
        ASSERT_TRUE(waitUntil([&] { return outcomes.contains(title); })) << title << "\n" << journal.around(wake);
        journal.wakeEnds(wake);
    }
    ASSERT_TRUE(waitUntil([&] { return output->resting(); }));
    const auto lengths = soundLengths(recording.stop());

    int cut = 0;
    std::set<int> toldWakes; // the wakes whose journal is told below
    for (const auto& [title, outcome] : outcomes) {
        if (outcome == PlayOutcome::played)
            continue;
        ++cut;
        if (title.starts_with("Wake "))
            toldWakes.insert(std::atoi(title.c_str() + 5));
    }
    const auto whole = std::count_if(lengths.begin(), lengths.end(), [&](std::size_t n) {
        return std::fabs(double(n) / 48000 - kToneSeconds) < 0.005;
    });
    if (recorded)
        cut = std::max(cut, wakes - int(whole));
    std::cout << "suspend wakes: " << outcomes.size() << ", cut: " << cut
              << (recorded ? " (recorded)" : " (by outcome)") << "\n";
    // Which sounds were not whole, in the order heard, and how long they were. The sounds before
    // the first that is not whole are one a wake; from there a sound cut in two shifts the count,
    // so the wake before is told as well.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (std::fabs(double(lengths[i]) / 48000 - kToneSeconds) >= 0.005) {
            std::cout << "  sound " << i + 1 << " of " << lengths.size() << ": " << double(lengths[i]) / 48.0
                      << " ms\n";
            for (const int wake : {int(i) - 1, int(i)})
                if (wake >= 0 && wake < wakes && toldWakes.size() < 8)
                    toldWakes.insert(wake);
        }
    // ORVANE_SUSPEND_JOURNAL=all tells every wake's journal, cut or not.
    const bool tellAll = std::getenv("ORVANE_SUSPEND_JOURNAL") != nullptr;
    for (int wake = 0; wake < wakes; ++wake)
        if (tellAll || toldWakes.contains(wake))
            std::cout << journal.around(wake, toldWakes.contains(wake) ? "cut wake" : "wake");
    std::string told;
    for (const auto& line : logs)
        told += line + "\n";
    EXPECT_EQ(cut, 0) << told;
    if (recorded) {
        EXPECT_EQ(lengths.size(), std::size_t(wakes)) << told;
    }
    EXPECT_EQ(eventsTitled("Output format changed"), 0) << told;
    EXPECT_EQ(told.find("re-pinning"), std::string::npos) << told;
    EXPECT_TRUE(engine->isRunning());
}

// The sink's rate as the server lists it (Hz), 0 when it does not list the sink.
int sinkRate(const std::string& name)
{
    const auto sinks = pactl({"list", "short", "sinks"});
    for (const auto& line : QString::fromStdString(sinks.value_or("")).split('\n')) {
        const auto fields = line.split('\t');
        if (fields.size() >= 4 && fields[1].toStdString() == name)
            return fields[3].section(' ', 2, 2).remove("Hz").toInt();
    }
    return 0;
}

// A sink held at 44100 Hz by another program while the engine pins it comes back from its idle
// suspension at the output's 48000 Hz as a cue wakes it: the cue is heard whole without a
// re-pin, the engine takes the new rate once the output rests, and the next cue plays whole at
// it. A sink that leaves and comes back at another rate is another device: re-pinned at its rate.
TEST_F(PulseEngineTest, ASinkResumingAtAnotherRateKeepsTheCueAndTheEngineTakesTheRateBetweenPlays)
{
    NullSink sink("orvane_engine_rate", 2, kSuspendAfterASecond);
    ASSERT_NO_FATAL_FAILURE(pinWhileAnotherPlaysAt44100(sink));
    const double pinnedAt = engine->pinnedSampleRate();
    // PipeWire keeps its null sinks at the graph's 48000 Hz whoever plays on them: there only
    // the return of another device at another rate is tried.
    if (pinnedAt != 48000) {
        ASSERT_EQ(pinnedAt, 44100);
        std::map<std::string, PlayOutcome> outcomes;
        engine->onPlaybackEnded = [&](const PlayRequest& r, PlayOutcome outcome) { outcomes[r.title] = outcome; };
        ASSERT_TRUE(waitUntil([&] { return output->resting() && sinkSuspended(sink.name()); }, 15000));
        PassiveMonitorRecording recording;
        std::string why;
        ASSERT_TRUE(recording.start("orvane_engine_rate.monitor", why)) << why;

        constexpr double kToneSeconds = 0.5;
        engine->play(request("First", tone(1000, 0.3f, kToneSeconds)));
        ASSERT_TRUE(waitUntil([&] { return outcomes.contains("First"); }));
        EXPECT_EQ(sinkRate(sink.name()), 48000);
        ASSERT_TRUE(waitUntil([&] { return output->resting() && engine->pinnedSampleRate() == 48000; }));
        engine->play(request("Second", tone(1000, 0.3f, kToneSeconds)));
        ASSERT_TRUE(waitUntil([&] { return outcomes.contains("Second") && output->resting(); }));
        EXPECT_EQ(sinkRate(sink.name()), 48000);
        const auto lengths = soundLengths(recording.stop());

        std::string told;
        for (const auto& line : logs)
            told += line + "\n";
        EXPECT_EQ(outcomes["First"], PlayOutcome::played) << told;
        EXPECT_EQ(outcomes["Second"], PlayOutcome::played) << told;
        ASSERT_EQ(lengths.size(), 2u) << told;
        for (const std::size_t n : lengths)
            EXPECT_NEAR(double(n) / 48000, kToneSeconds, 0.005) << told;
        EXPECT_EQ(eventsTitled("Output format changed"), 0) << told;
        EXPECT_EQ(told.find("re-pinning"), std::string::npos) << told;
        EXPECT_NE(told.find("Output rate of orvane_engine_rate: 48000 Hz (was 44100 Hz)"), std::string::npos) << told;
    }

    // The sink leaves and another comes under its name at 32000 Hz with one channel: lost, then
    // re-pinned at its rate.
    sink.unload();
    ASSERT_TRUE(waitUntil([&] { return engine->deviceMissing(); }));
    NullSink mono("orvane_engine_rate", 1, {}, 32000);
    ASSERT_TRUE(mono.loaded());
    ASSERT_TRUE(device("orvane_engine_rate"));
    engine->devicesChanged(AudioDevice::allOutputs(*hardware));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->pinnedSampleRate(), 32000);
    EXPECT_EQ(engine->deviceOutputChannels(), 2);
    EXPECT_EQ(eventsTitled("Output device reconnected"), 1);
}

// The silent runs in a recording longer than `atLeast` samples, as (start, length).
std::vector<std::pair<std::size_t, std::size_t>> silentRuns(const std::vector<float>& samples, std::size_t atLeast)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t run = 0;
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        if (i < samples.size() && std::fabs(samples[i]) < 1e-3f) {
            ++run;
            continue;
        }
        if (run > atLeast)
            runs.emplace_back(i - run, run);
        run = 0;
    }
    return runs;
}

// A stream that ran dry deepens its buffer; the deeper buffer never costs a hole of its own,
// neither while the stream plays on nor once the server has it. The log names the size each
// raise went to.
TEST_F(PulseEngineTest, ARaiseOfTheBufferAfterADropoutLeavesNoHoleAtTheSink)
{
    NullSink sink("orvane_engine_raise", 2);
    std::unique_ptr<PulseOutputStream> stream;
    ASSERT_NO_FATAL_FAILURE(connectOwnStream(sink, stream));
    std::atomic<int> stallMilliseconds{0};
    stream->setRenderCallback([&](std::span<float* const> channels, std::uint32_t frames) {
        if (const int stall = stallMilliseconds.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        for (float* c : channels)
            std::fill(c, c + frames, 0.1f);
    });
    std::vector<double> raisedTo;
    stream->setEventHandler([&](StreamEvent event, double milliseconds) {
        if (event == StreamEvent::bufferRaised)
            raisedTo.push_back(milliseconds);
    });
    ASSERT_TRUE(stream->open("orvane_engine_raise", 2).has_value());
    MonitorRecording recording("orvane_engine_raise", 2, sink.channelMap());
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(stream->start().has_value());
    const double buffer = stream->bufferMilliseconds();
    auto sounding = [](float s) { return s > 0.05f; };
    // Sound at the sink, then a scripted dropout: the render side stalls for longer than the
    // buffer.
    ASSERT_TRUE(waitUntil([&] {
        const auto left = recording.samples()[0];
        return std::count_if(left.begin(), left.end(), sounding) > 24000;
    }));
    stallMilliseconds = int(buffer) + 200;
    ASSERT_TRUE(waitUntil([&] { return stream->underruns() > 0 && !raisedTo.empty(); }));
    // A second and a half of sound after the raise.
    const auto soundAfterHole = [&] {
        const auto left = recording.samples()[0];
        const auto runs = silentRuns(left, 480);
        const std::size_t holeEnd = runs.empty() ? left.size() : runs.back().first + runs.back().second;
        return left.size() > holeEnd + 72000;
    };
    ASSERT_TRUE(waitUntil(soundAfterHole, 20000));
    const auto left = recording.finish()[0];
    const auto onset = std::find_if(left.begin(), left.end(), sounding);
    ASSERT_NE(onset, left.end());
    const std::vector<float> played(onset, left.end());
    // A busy machine may skip a step of the server's graph (up to about 21 ms on PipeWire)
    // whatever the stream does; a hole of the stream's own is longer.
    constexpr std::size_t kServerStep = 1200;
    // PipeWire plays the first of the refill after a dropout at once: a busy machine that holds
    // the loop's thread back again before the rest is written leaves another short hole, which
    // the server may report as an underrun of its own (and the stream raises again). A hole that
    // starts within 100 ms of the last one's end is still the dropout's.
    constexpr std::size_t kRefill = 4800;
    const auto holes = silentRuns(played, kServerStep);
    ASSERT_FALSE(holes.empty());
    std::size_t dropoutEnd = holes.front().first + holes.front().second;
    std::string later;
    for (std::size_t i = 1; i < holes.size(); ++i) {
        const auto [at, length] = holes[i];
        if (at <= dropoutEnd + kRefill)
            dropoutEnd = at + length;
        else
            later += " at " + std::to_string(double(at) / 48000) + " s, " + std::to_string(double(length) / 48000) +
                " s long;";
    }
    EXPECT_EQ(later, "") << "holes after the dropout";
    // One raise for each underrun, the first to half as deep again.
    ASSERT_FALSE(raisedTo.empty());
    EXPECT_EQ(raisedTo.front(), buffer * 1.5);
    EXPECT_EQ(stream->underruns(), raisedTo.size());

    // Resting, the stream takes its deeper buffer; woken, it plays without a hole.
    stream->setRestAllowed(true);
    ASSERT_TRUE(waitUntil([&] { return stream->resting(); }));
    EXPECT_EQ(stream->bufferMilliseconds(), raisedTo.back());
    MonitorRecording after("orvane_engine_raise", 2, sink.channelMap());
    ASSERT_TRUE(after.started());
    stream->setRestAllowed(false);
    ASSERT_TRUE(waitUntil([&] {
        const auto l = after.samples()[0];
        return std::count_if(l.begin(), l.end(), sounding) > 48000;
    }));
    const auto woken = after.finish()[0];
    const auto from = std::find_if(woken.begin(), woken.end(), sounding);
    const auto to = std::find_if(woken.rbegin(), woken.rend(), sounding).base();
    ASSERT_LT(from, to);
    EXPECT_TRUE(silentRuns(std::vector<float>(from, to), kServerStep).empty());
    EXPECT_EQ(stream->underruns(), raisedTo.size());
}

// The pin returns before the server has answered; the server's refusal comes after it, in words.
// A cue that fits in the buffer is all with the server the moment it wakes the resting stream,
// whatever the server had asked for when the stream rested: a busy machine that holds back the
// loop's thread right after the wake (here its first render after the wake stalls for most of the
// buffer) cannot cut it.
TEST_F(PulseEngineTest, ACueThatFitsTheBufferIsWholeAtTheSinkWhenTheLoopStallsAfterTheWake)
{
    NullSink sink("orvane_engine_stall", 2);
    std::unique_ptr<PulseOutputStream> stream;
    ASSERT_NO_FATAL_FAILURE(connectOwnStream(sink, stream));
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> cueFrames{0}; // still to render
    std::atomic<int> stallMilliseconds{0};
    stream->setRenderCallback([&](std::span<float* const> channels, std::uint32_t frames) {
        // The wake's fill renders on the main thread; what follows on the loop's.
        if (std::this_thread::get_id() != mainThread)
            if (const int stall = stallMilliseconds.exchange(0))
                std::this_thread::sleep_for(std::chrono::milliseconds(stall));
        const int cue = std::min(cueFrames.load(), int(frames));
        cueFrames -= cue;
        for (float* c : channels) {
            std::fill(c, c + cue, 0.1f);
            std::fill(c + cue, c + frames, 0.0f);
        }
    });
    ASSERT_TRUE(stream->open("orvane_engine_stall", 2).has_value());
    ASSERT_TRUE(stream->start().has_value());
    ASSERT_TRUE(waitUntil([&] { return !stream->opening(); }));
    const double buffer = stream->bufferMilliseconds();
    // The buffer less the wake's silent lead (at most 42 ms) and a margin.
    const double cueMilliseconds = buffer - 60;
    constexpr std::size_t kServerStep = 1200; // a step of the server's graph a busy machine may skip
    for (int wake = 0; wake < 3; ++wake) {
        stream->setRestAllowed(true);
        ASSERT_TRUE(waitUntil([&] { return stream->resting(); })) << wake;
        MonitorRecording recording("orvane_engine_stall", 2, sink.channelMap());
        ASSERT_TRUE(recording.started()) << wake;
        cueFrames = int(cueMilliseconds * 48);
        stallMilliseconds = int(cueMilliseconds);
        stream->setRestAllowed(false);
        ASSERT_TRUE(waitUntil([&] { return cueFrames == 0 && stallMilliseconds == 0; })) << wake;
        waitUntil([] { return false; }, int(buffer) + 300);
        const auto left = recording.finish()[0];
        auto sounding = [](float s) { return s > 0.05f; };
        const auto from = std::find_if(left.begin(), left.end(), sounding);
        const auto to = std::find_if(left.rbegin(), left.rend(), sounding).base();
        ASSERT_LT(from, to) << wake;
        const std::vector<float> cue(from, to);
        EXPECT_TRUE(silentRuns(cue, kServerStep).empty()) << wake;
        EXPECT_NEAR(double(cue.size()) / 48, cueMilliseconds, 25) << wake;
    }
}

TEST_F(PulseEngineTest, AnUnknownSinkFailsToPin)
{
    AudioDevice ghost;
    ghost.uid = "orvane_no_such_sink";
    ghost.name = "Ghost";
    ghost.outputChannels = 2;
    std::vector<std::string> told;
    QObject::connect(engine.get(), &PAEngine::outputDidNotStart,
                     [&](const QString& text) { told.push_back(text.toStdString()); });
    ASSERT_TRUE(engine->pin(ghost).has_value());
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 20000));
    EXPECT_EQ(told.front(),
              "The PA output Ghost did not start: the sound server no longer offers it. Check that it "
              "is plugged in and switched on, then choose it again (Settings ▸ Speakers).");
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(eventsTitled("Pinned to Ghost"), 2); // the pin, then its failure
}

TEST_F(PulseEngineTest, AnInternalSinkIsThePAOnlyWithTheSilentOutput)
{
    NullSink internal("orvane_engine_internal", 2, "device.form_factor=internal");
    ASSERT_TRUE(internal.loaded());
    auto speakers = device("orvane_engine_internal");
    ASSERT_TRUE(speakers);
    const auto refused = engine->pin(*speakers);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(std::holds_alternative<PinError>(refused.error()));
    EXPECT_FALSE(engine->pinnedDeviceUID().has_value());

    NullSink silent(std::string(AudioDevice::silentOutputUID), 2);
    ASSERT_TRUE(silent.loaded());
    ASSERT_TRUE(device(std::string(AudioDevice::silentOutputUID)));
    EXPECT_TRUE(engine->pin(*speakers).has_value());
    EXPECT_TRUE(engine->isRunning());
}

// A calibration tone is the installer's reference for the amplifier: it reaches the sink at the
// level its label names, in the measure the label names, whatever the sound settings.
TEST_F(PulseEngineTest, TestTonesReachTheSinkAtTheirLabelsWhateverTheMasterLevel)
{
    NullSink sink("orvane_engine_tone", 2);
    ASSERT_NO_FATAL_FAILURE(pinTo(sink));
    struct Case {
        TestTone tone;
        bool byPeak; // else by RMS
        double labelDB;
    };
    const Case cases[] = {
        {TestTone::reference1k, true, -20}, {TestTone::quickCheck, true, -30}, {TestTone::pinkNoise, false, -20}};
    for (const double masterGainDB : {-12.0, 0.0, 4.0}) {
        ProcessingChain chain = ProcessingChain::flat(); // EQ, compressor and ceiling as shipped
        chain.masterGainDB = masterGainDB;
        engine->setChain(chain);
        for (const Case& c : cases) {
            MonitorRecording recording("orvane_engine_tone", 2, sink.channelMap());
            ASSERT_TRUE(recording.started());
            QThread::msleep(300);
            PlayRequest r = request("Tone", std::make_shared<AudioBuffer>(testToneBuffer(c.tone, kWorkingFormat, 2)));
            r.isTestTone = true;
            const auto before = ended.size();
            engine->play(r);
            ASSERT_TRUE(waitUntil([&] { return ended.size() > before; }));
            waitUntil([] { return false; }, 200);
            const auto left = recording.finish()[0];
            const auto onset = std::find_if(left.begin(), left.end(), [](float s) { return std::fabs(s) > 1e-3f; });
            ASSERT_GT(left.end() - onset, 48000 * 3 / 2) << recording.errors();
            const std::span<const float> middle(&*onset + 24000, 48000);
            // Random pink noise is set to its level over the whole tone; a one-second part of it
            // can stray by more than the tolerance, so it is measured whole.
            const auto last = std::find_if(left.rbegin(), left.rend(), [](float s) { return std::fabs(s) > 1e-3f; });
            const std::span<const float> whole(&*onset, std::size_t(left.rend() - last - (onset - left.begin())));
            const double level =
                c.byPeak ? db(typicalOfWindows(middle, [](auto w) { return double(peak(w)); })) : db(rms(whole));
            EXPECT_NEAR(level, c.labelDB, 0.5) << label(c.tone) << " at master " << masterGainDB << " dB";
        }
    }
    // The sound settings are back for the next announcement.
    EXPECT_EQ(engine->masterNodes().referenceLevel, false);
}

} // namespace
} // namespace orvane::test
