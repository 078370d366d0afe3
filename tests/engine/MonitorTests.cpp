// The monitor: the ring's fill, drop, priming and skip rules as a table of write/read scripts,
// the device choice and gain as tables, and the controller on the fake clock with simulated
// devices and streams: settings in the defaults, the debounced restart, the problem texts,
// and the PA program arriving on the monitor's own output.

#include "Orvane/base/Defaults.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/MonitorSink.h"
#include "engine/EngineFixture.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace orvane::test {
namespace {

// --- ring ------------------------------------------------------------------------------------

// Writes number every frame from 1 on (left +v, right -v), so a read shows which frames came.
struct RingScript {
    MonitorRing ring;
    // Starts at 1 because audible() takes a zero for silence. Floats hold whole numbers exactly up
    // to 2^24, far above the counts used here, so frames can be compared with ==.
    float next = 1;
    std::vector<float> lastRead;

    RingScript(std::size_t capacity, std::size_t target) : ring(capacity, target) { }
    void write(std::size_t frames)
    {
        std::vector<float> left(frames), right(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = next;
            right[i] = -next;
            next += 1;
        }
        ring.write(left, right);
    }
    void read(std::size_t frames, float gain = 1)
    {
        // The 99s make a sample that the ring leaves untouched fail as non-zero, instead of
        // passing for silence. The buffer is interleaved: left at 2 * i, right at 2 * i + 1.
        lastRead.assign(2 * frames, 99.0f);
        ring.read(lastRead.data(), frames, gain);
    }
    // Frames of the last read that carried sound (they come first).
    std::size_t audible() const
    {
        // Counts frames up to the first zero on the left channel, then demands zeros on both
        // channels to the end. A gap inside the sound therefore ends the count early and fails in
        // the loop below. With a gain of 0 the count would be 0.
        std::size_t n = 0;
        while (2 * n < lastRead.size() && lastRead[2 * n] != 0)
            ++n;
        for (std::size_t i = 2 * n; i < lastRead.size(); ++i)
            EXPECT_EQ(lastRead[i], 0.0f) << "silence after the sound";
        return n;
    }
};

TEST(MonitorRingTest, WriteAndReadScripts)
{
    struct Op {
        char kind; // 'w' write, 'r' read
        std::size_t frames;
    };
    struct Case {
        const char* what;
        std::vector<Op> ops;
        // A row without an 'r' leaves this and firstValue unchecked, because lastRead stays empty;
        // its zeros are fillers.
        std::size_t audible; // of the last read
        float firstValue;    // of the last read, when audible
        MonitorRing::Counters after;
    };
    // A priming ring stays silent until the target fill waits, or 1.5 times the largest chunk when
    // that is more: one write of 4096 is below 6144, two make 8192 and it plays. The late reader
    // finds 20480 frames, skips 13824 and plays 512 from frame 13825 on, which leaves 6144
    // waiting.
    const Case cases[] = {
        {"overflow drops the oldest",
         {{'w', 31000}, {'w', 3000}},
         0,
         0,
         {.readIndex = 1232, .fill = 32768, .largestChunk = 8192, .priming = true, .underruns = 0, .dropped = 1232}},
        {"primes below the target fill",
         {{'w', 1024}, {'r', 512}},
         0,
         0,
         {.readIndex = 0, .fill = 1024, .largestChunk = 1024, .priming = true, .underruns = 0, .dropped = 0}},
        {"plays once the target fill waits",
         {{'w', 1024}, {'w', 1024}, {'r', 512}},
         512,
         1,
         {.readIndex = 512, .fill = 1536, .largestChunk = 1024, .priming = false, .underruns = 0, .dropped = 0}},
        {"large chunks raise the threshold",
         {{'w', 4096}, {'r', 512}},
         0,
         0,
         {.readIndex = 0, .fill = 4096, .largestChunk = 4096, .priming = true, .underruns = 0, .dropped = 0}},
        {"large chunks play at 1.5 chunks",
         {{'w', 4096}, {'w', 4096}, {'r', 512}},
         512,
         1,
         {.readIndex = 512, .fill = 7680, .largestChunk = 4096, .priming = false, .underruns = 0, .dropped = 0}},
        {"a late reader skips ahead",
         {{'w', 4096}, {'w', 4096}, {'w', 4096}, {'w', 4096}, {'w', 4096}, {'r', 512}},
         512,
         13825,
         {.readIndex = 14336, .fill = 6144, .largestChunk = 4096, .priming = false, .underruns = 0, .dropped = 13824}},
        {"a short read plays what is there and primes",
         {{'w', 1174}, {'w', 1174}, {'r', 512}, {'r', 512}, {'r', 512}, {'r', 512}, {'r', 512}},
         300,
         2049,
         {.readIndex = 2348, .fill = 0, .largestChunk = 1174, .priming = true, .underruns = 1, .dropped = 0}},
        {"a write beyond the whole ring keeps its newest frames",
         {{'w', 40000}},
         0,
         0,
         {.readIndex = 0, .fill = 32768, .largestChunk = 8192, .priming = true, .underruns = 0, .dropped = 7232}},
    };
    // In the short-read row 2348 frames serve four full reads; the fifth gets the last 300, from
    // frame 2049, counts one underrun and returns to priming. The threshold does not hold back a
    // ring that is already playing, or the later reads would be silent. Overflow moves readIndex
    // on by the 1232 lost frames (31000 + 3000 - 32768), while the single write of 40000 leaves it
    // at 0 and counts the 7232 surplus frames as dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ring for each row, so the counters start from zero and the frame numbers from 1.
        RingScript script(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill);
        for (const Op& op : c.ops) {
            if (op.kind == 'w')
                script.write(op.frames);
            else
                script.read(op.frames);
        }
        EXPECT_EQ(script.ring.counters(), c.after);
        if (!script.lastRead.empty()) {
            EXPECT_EQ(script.audible(), c.audible);
            if (c.audible > 0) {
                EXPECT_EQ(script.lastRead[0], c.firstValue);
                EXPECT_EQ(script.lastRead[1], -c.firstValue);
                // Frames come out in order.
                EXPECT_EQ(script.lastRead[2 * (c.audible - 1)], c.firstValue + float(c.audible - 1));
            }
        }
    }
}

TEST(MonitorRingTest, GainMonoAndWrapAround)
{
    MonitorRing ring(4096, 1024);
    // Mono: the same sample on both sides.
    AudioBuffer mono(48000, {std::vector<float>(2048, 0.5f)});
    // One write of 2048 frames is enough for this smaller ring to play. The read takes 512 and
    // leaves the 1536 that the end of the test looks for.
    ring.write(mono);
    std::vector<float> out(2 * 512);
    ring.read(out.data(), 512, 0.5f);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.25f);
    // Wrap: 4500 frames through a 4096-frame ring, read as they come, stay in order.
    RingScript script(4096, 1024);
    // 3000 frames in and 2000 out leave 1000; 1500 more make 2500, which five reads of 500 empty
    // exactly. The fill stays below 4096, so no overflow may occur, and the last read must hold
    // frames 4001 to 4500.
    script.write(1500);
    script.write(1500);
    for (int round = 0; round < 4; ++round)
        script.read(500);
    script.write(1500);
    for (int round = 0; round < 5; ++round)
        script.read(500);
    EXPECT_EQ(script.audible(), 500u);
    EXPECT_EQ(script.lastRead[0], 4001.0f);
    // The last read gets its full 500 frames, so running the ring down to exactly empty is not an
    // underrun.
    EXPECT_EQ(script.ring.counters().underruns, 0u);
    // A buffer without channels writes nothing.
    ring.write(AudioBuffer{});
    EXPECT_EQ(ring.counters().fill, 1536u);
}

TEST(MonitorRingTest, ConcurrentWriterAndReaderLoseNothingUncounted)
{
    // The tap thread writes 1024-frame chunks while the stream thread reads 512 at a time:
    // every frame comes out once, in order, or is counted as dropped.
    MonitorRing ring(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill);
    constexpr int kChunks = 400;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::vector<float> left(1024), right(1024);
        float next = 1;
        for (int chunk = 0; chunk < kChunks; ++chunk) {
            for (std::size_t i = 0; i < 1024; ++i) {
                left[i] = next;
                right[i] = -next;
                next += 1;
            }
            ring.write(left, right);
            // Lets the reader in now and then so that the two threads mix. The checks hold for any
            // interleaving.
            if (chunk % 8 == 0)
                std::this_thread::yield();
        }
        // Set after the last write, so a reader that sees true knows that no more frames will
        // come.
        done = true;
    });
    std::vector<float> out(2 * 512);
    float last = 0;
    std::size_t heard = 0;
    bool ordered = true;
    for (;;) {
        // Loaded before the read: once it is true, the read and the fill check below work on a
        // ring that nobody writes to any more.
        const bool finished = done.load();
        ring.read(out.data(), 512, 1.0f);
        for (std::size_t i = 0; i < 512; ++i) {
            // Frames are numbered from 1, so a zero is the silence of a priming or short read, not
            // a frame.
            if (out[2 * i] == 0)
                continue;
            // Asks for a larger number than the last, not for the next one, because dropped frames
            // leave gaps; the sum at the end accounts for those. The right side must be the
            // negated left, which catches a frame put together from two different ones.
            ordered = ordered && out[2 * i] > last && out[2 * i + 1] == -out[2 * i];
            last = out[2 * i];
            ++heard;
        }
        // Stops below the target fill and not at empty: a priming ring plays nothing at that
        // level, so waiting for zero could loop for ever. The frames left over enter the sum as
        // fill.
        if (finished && ring.counters().fill < MonitorRing::kMonitorTargetFill)
            break;
    }
    writer.join();
    const auto counters = ring.counters();
    EXPECT_TRUE(ordered);
    // 409600 frames went in (400 * 1024). A frame lost without being counted, or played twice,
    // would upset the sum.
    EXPECT_EQ(heard + counters.dropped + counters.fill, std::size_t(kChunks) * 1024);
}

TEST(MonitorSinkTest, FeedsOnlyTheRingItHolds)
{
    MonitorSink sink;
    // The test keeps its own reference, so the ring can still be inspected after the sink has let
    // go of it. Of three writes of 256 frames the middle one alone arrives; a sink that held on to
    // the ring would leave 512.
    auto ring = std::make_shared<MonitorRing>(4096, 1024);
    AudioBuffer buffer(48000, {std::vector<float>(256, 0.1f), std::vector<float>(256, 0.1f)});
    sink.write(buffer); // no ring: nothing happens
    sink.setRing(ring);
    sink.write(buffer);
    sink.setRing(nullptr);
    sink.write(buffer);
    EXPECT_EQ(ring->counters().fill, 256u);
}

// --- choice and gain ------------------------------------------------------------------------

AudioDevice dev(std::string uid, bool builtIn, std::int64_t outputs = 2,
                AudioDevice::Connection connection = AudioDevice::Connection::other)
{
    // The uid serves as the name too. Channels and connection have defaults, so a call states just
    // what its row depends on.
    AudioDevice d;
    d.uid = uid;
    d.name = uid;
    d.isBuiltIn = builtIn;
    d.outputChannels = outputs;
    d.connection = connection;
    return d;
}

TEST(MonitorChoiceTest, DeviceChoiceAndProblemTexts)
{
    using C = AudioDevice::Connection;
    // deadbuiltin is built in but has no output channels, so it must be passed over as a default.
    // That is why the row with an empty uid and speakers as the PA ends in kIsPAText instead of
    // choosing it.
    const std::vector<AudioDevice> list = {dev("speakers", true), dev("phones", false),
                                           dev("air", false, 2, C::airPlay), dev("box1", false),
                                           dev("deadbuiltin", true, 0)};
    struct Case {
        const char* what;
        std::string uid;
        std::vector<AudioDevice> outputs;
        std::optional<std::string> pa;
        std::vector<std::string> members;
        // Rows expect either a device or a problem, not both.
        std::optional<std::string> device;
        std::optional<std::string> problem;
    };
    // An empty uid asks for a default: a built-in output other than the PA, so hdmi is taken when
    // speakers is the PA. The order of the checks shows in the text: air is both a network speaker
    // and the PA, and the network text wins.
    const Case cases[] = {
        {"built-in by default", "", list, "phones", {}, "speakers", std::nullopt},
        {"chosen device", "phones", list, "speakers", {}, "phones", std::nullopt},
        {"chosen device missing", "gone", list, std::nullopt, {}, std::nullopt, MonitorController::kDeviceMissingText},
        {"no built-in output",
         "",
         {dev("phones", false), dev("deadbuiltin", true, 0)},
         std::nullopt,
         {},
         std::nullopt,
         MonitorController::kNoBuiltInText},
        {"another built-in than the PA",
         "",
         {dev("speakers", true), dev("hdmi", true)},
         "speakers",
         {},
         "hdmi",
         std::nullopt},
        {"the only built-in is the PA", "", list, "speakers", {}, std::nullopt, MonitorController::kIsPAText},
        {"chosen is the PA", "phones", list, "phones", {}, std::nullopt, MonitorController::kIsPAText},
        {"A network speaker before the PA check",
         "air",
         list,
         "air",
         {},
         std::nullopt,
         MonitorController::kNetworkSpeakerText},
        {"a zone box", "box1", list, "speakers", {"box1"}, std::nullopt, MonitorController::kIsZoneText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = MonitorController::resolve(c.uid, c.outputs, c.pa, c.members);
        EXPECT_EQ(r.device ? std::optional(r.device->uid) : std::nullopt, c.device);
        EXPECT_EQ(r.problem, c.problem);
    }
}

TEST(MonitorChoiceTest, GainFromLevelDimAndMute)
{
    struct Case {
        double levelDB;
        bool dim, micOpen, muted;
        float gain;
    };
    // Dimming takes off 18 dB and needs both the setting and an open microphone: -6 dB becomes -24
    // dB, a factor of about 0.063. With the setting off, an open microphone leaves 0 dB at 1.0.
    // Mute beats level and dim and gives exactly 0.
    const Case cases[] = {
        {-6, true, false, false, std::pow(10.0f, -6.0f / 20)},
        {-6, true, true, false, std::pow(10.0f, -24.0f / 20)},
        {0, false, true, false, 1.0f},
        {6, false, false, true, 0.0f},
        {6, true, true, true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MonitorController::gainFor(c.levelDB, c.dim, c.micOpen, c.muted), c.gain)
            << c.levelDB << " dB dim " << c.dim << " mic " << c.micOpen << " muted " << c.muted;
}

// --- controller -----------------------------------------------------------------------------

class MonitorControllerTest : public EngineFixture {
protected:
    MonitorControllerTest()
    {
        // Both devices are plugged in before the AudioDeviceMonitor is made, so they belong to the
        // starting state and are not changes during a test.
        speakers = hardware.plug(device("builtin-speakers", "Speakers", 2, audioTransport::builtIn));
        phones = hardware.plug(device("phones", "Phones", 2));
        devices = std::make_unique<AudioDeviceMonitor>(hardware);
        defaults = std::make_unique<Defaults>(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
    }
    // Ends the controller while the engine and the members it refers to still exist.
    ~MonitorControllerTest() override { controller.reset(); }

    void makeController()
    {
        // The old controller has to go first: make_unique would otherwise build the new one while
        // the old still lives, both attached to the same engine. A second call stands for a
        // relaunch, since the defaults stay.
        controller.reset();
        controller = std::make_unique<MonitorController>(*engine, *devices, hardware, *defaults, executor, [this] {
            auto stream = std::make_unique<SimulatedOutputStream>(
                executor, [this](const std::string& uid) { return hardware.idOf(uid) != kAudioNoDevice; });
            // Not owned. A restart makes a new stream, so older pointers may dangle; the tests use
            // this vector for its size and take the live stream from monitorStream().
            streams.push_back(stream.get());
            return stream;
        });
    }
    SimulatedOutputStream* monitorStream() const
    {
        // The cast holds because the factories in these tests make nothing but
        // SimulatedOutputStream. The result is null while the monitor has no stream.
        return static_cast<SimulatedOutputStream*>(controller->output().stream());
    }

    // Declared first and so destroyed last, after the defaults whose file lies in it.
    QTemporaryDir dir;
    AudioObjectID speakers = 0, phones = 0;
    std::unique_ptr<AudioDeviceMonitor> devices;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<MonitorController> controller;
    std::vector<SimulatedOutputStream*> streams;
};

TEST_F(MonitorControllerTest, SettingsComeFromAndGoToTheDefaults)
{
    defaults->set(MonitorController::kLevelKey, "loud"); // not a number: the default level
    defaults->set(MonitorController::kDimKey, 3);        // not a Boolean: dims
    defaults->set(MonitorController::kDeviceKey, "phones");
    makeController();
    EXPECT_EQ(controller->levelDB(), -6);
    EXPECT_TRUE(controller->dimWhileMicOpen());
    EXPECT_FALSE(controller->rememberOn());
    EXPECT_EQ(controller->deviceUID(), "phones");
    EXPECT_FALSE(controller->isOn());

    controller->setLevelDB(-12);
    controller->setDimWhileMicOpen(false);
    controller->setRememberOn(true);
    controller->setOn(true);
    EXPECT_EQ(defaults->doubleValue(MonitorController::kLevelKey), -12);
    EXPECT_EQ(defaults->boolValue(MonitorController::kDimKey), false);
    EXPECT_EQ(defaults->boolValue(MonitorController::kRememberKey), true);
    EXPECT_EQ(defaults->boolValue(MonitorController::kWasOnKey), true);
    EXPECT_FLOAT_EQ(controller->output().gain(), std::pow(10.0f, -12.0f / 20));

    // Remembered: on again at the next launch, on the stored device.
    makeController();
    // The previous controller was destroyed while on. Its teardown must not store the monitor as
    // off, or this one would start off.
    EXPECT_TRUE(controller->isOn());
    ASSERT_NE(monitorStream(), nullptr);
    EXPECT_EQ(monitorStream()->deviceUID(), "phones");
    EXPECT_EQ(engine->monitorSink().ring(), controller->ring());

    // Off: stored as not on; the next launch stays off.
    controller->setOn(false);
    EXPECT_EQ(engine->monitorSink().ring(), nullptr);
    // Remembering is still stored as true; the stored off state alone keeps the monitor off.
    makeController();
    EXPECT_FALSE(controller->isOn());
}

TEST_F(MonitorControllerTest, ProblemsShowAndClear)
{
    pinUSB();
    makeController();
    controller->setDeviceUID("usb-pa");
    controller->setOn(true);
    EXPECT_EQ(controller->problem(), std::optional<std::string>(MonitorController::kIsPAText));
    EXPECT_EQ(controller->output().stream(), nullptr);
    EXPECT_EQ(engine->monitorSink().ring(), nullptr);
    // Being on is a wish that survives a problem: there is no stream and no ring, yet isOn stays
    // true, so the monitor can start once the cause is gone.
    EXPECT_TRUE(controller->isOn());

    controller->setOn(false);
    EXPECT_EQ(controller->problem(), std::nullopt);

    // A muted device plays, with a warning naming it.
    hardware.setOutputMute(phones, true);
    controller->setDeviceUID("phones");
    controller->setOn(true);
    EXPECT_NE(controller->output().stream(), nullptr);
    EXPECT_EQ(controller->problem(),
              std::optional<std::string>(std::string("Phones") + MonitorController::kMutedSuffix));

    // The output fails to start: its status in the text, no stream left behind.
    controller.reset();
    // The streams of this factory refuse to start. Remembering was not turned on, so the new
    // controller begins off and has to be switched on.
    controller = std::make_unique<MonitorController>(*engine, *devices, hardware, *defaults, executor, [this] {
        auto stream = std::make_unique<SimulatedOutputStream>(executor);
        stream->setStartFailure(-50);
        return stream;
    });
    controller->setOn(true);
    EXPECT_EQ(controller->problem(), std::optional<std::string>("The monitor couldn't start (error -50)."));
    EXPECT_EQ(controller->output().stream(), nullptr);
}

TEST_F(MonitorControllerTest, DeviceChangesRestartOnceAfterABurst)
{
    makeController();
    controller->setOn(true);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(monitorStream()->deviceUID(), "builtin-speakers");
    // The restart due 200 ms after creation.
    advance(250);
    ASSERT_EQ(streams.size(), 2u);

    // Three changes within 200 ms: one restart, 200 ms after the last.
    hardware.plug(device("a", "A", 2));
    advance(100);
    hardware.plug(device("b", "B", 2));
    advance(100);
    hardware.plug(device("c", "C", 2));
    // Counted from the first plug, the changes come at 0, 100 and 200 ms, so the restart is due at
    // 400. The check at 350 must still find two streams, the one at 410 three. A timer that later
    // changes did not push back would fire at 200 and fail the first check.
    advance(150);
    EXPECT_EQ(streams.size(), 2u);
    advance(60);
    EXPECT_EQ(streams.size(), 3u);

    // A missing device comes back by itself.
    controller->setDeviceUID("later");
    // The problem shows at once, without the clock moving. It clears after the plug and the
    // debounce wait, with no further call to the controller.
    EXPECT_EQ(controller->problem(), std::optional<std::string>(MonitorController::kDeviceMissingText));
    hardware.plug(device("later", "Later", 2));
    advance(250);
    EXPECT_EQ(controller->problem(), std::nullopt);
    ASSERT_NE(monitorStream(), nullptr);
    EXPECT_EQ(monitorStream()->deviceUID(), "later");

    // Off: changes restart nothing.
    controller->setOn(false);
    const auto count = streams.size();
    hardware.plug(device("d", "D", 2));
    advance(250);
    EXPECT_EQ(streams.size(), count);
}

TEST_F(MonitorControllerTest, CandidatesLeaveOutThePAAndItsZones)
{
    hardware.plug(device("air", "Air", 2, audioTransport::airPlay));
    hardware.plug(device(std::string(AudioDevice::zonesAggregateUID), "Zones", 4, audioTransport::aggregate));
    hardware.plug(device("box", "Box", 2));
    devices->refresh();
    pinUSB();
    engine->setMemberUIDs({"box"});
    makeController();
    // usb-pa is left out as the PA, box as a zone member, air as a network speaker, and the zones
    // aggregate as well. The result is sorted because the order of candidates is not under test.
    std::vector<std::string> uids;
    for (const auto& d : controller->candidates())
        uids.push_back(d.uid);
    std::ranges::sort(uids);
    EXPECT_EQ(uids, (std::vector<std::string>{"builtin-speakers", "phones"}));
}

TEST_F(MonitorControllerTest, MicOpenDimsOnTheNextTurn)
{
    makeController();
    controller->setLevelDB(0);
    // Nothing is stored for dimming, which counts as on. The gain is still 1.0 right after the
    // call because a task on the executor applies the change; runPending carries it out and the
    // gain falls to about 0.126. Mute, by contrast, acts within the call.
    controller->setMicOpen(true);
    EXPECT_FLOAT_EQ(controller->output().gain(), 1.0f);
    executor.runPending();
    EXPECT_FLOAT_EQ(controller->output().gain(), std::pow(10.0f, -18.0f / 20));
    controller->setMuted(true);
    EXPECT_EQ(controller->output().gain(), 0.0f);
}

TEST_F(MonitorControllerTest, MonitorPlaysTheProgram)
{
    pinUSB();
    engine->setChain(plainChain());
    makeController();
    controller->setLevelDB(-6);
    controller->setDeviceUID("phones");
    controller->setOn(true);
    // Pumps the tap every 10 ms of fake time, on the executor that the simulated streams use too,
    // so filling and reading the ring keep step without real threads.
    const auto pump = executor.repeating(Milliseconds(10), [this] { engine->pumpTap(); });
    advance(250); // past the restart due 200 ms after creation
    // Makes the PA recording begin with the request. The monitor's recording is not cleared: it
    // starts with the stream made at the restart, about 50 ms earlier, and the window taken from
    // it leaves room for that.
    output->clearRecorded();
    engine->play(request("Ann", tone(1000, 0.4f, 1.0)));
    advance(1200);
    executor.cancel(pump);

    const auto& heard = monitorStream()->recorded();
    ASSERT_EQ(heard.size(), 2u);
    // Guards the window below, samples 24000 to 43200, against running past the recording. At 48
    // kHz that is 0.5 to 0.9 s, inside the one-second tone.
    ASSERT_GT(heard[0].size(), 48000u);
    // The monitor is held against the level measured on the PA, not against 0.4. The factor 0.501
    // is 10^(-6/20), so about 0.2 is expected.
    const double pa = amplitudeAt(recorded(0, 0.3, 0.4), 1000);
    EXPECT_NEAR(pa, 0.4, 0.02);
    // The same tone, 6 dB down, a short delay later, on both channels.
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_NEAR(amplitudeAt(std::span<const float>(heard[c]).subspan(24000, 19200), 1000), pa * 0.501, 0.01);
    EXPECT_EQ(controller->ring()->counters().dropped, 0u);
    EXPECT_EQ(controller->ring()->counters().underruns, 0u);
}

} // namespace
} // namespace orvane::test
