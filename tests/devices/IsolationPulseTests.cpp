// The Go Live / Standby round trip against the private sound server that scripts/test starts.

#include "Orvane/base/Json.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "devices/IsolationFixture.h"

#include <QProcessEnvironment>
#include <QTest>

#include <cmath>
#include <fstream>

namespace orvane {
namespace {

// Gives the text pactl prints, such as "Mute: yes". A failed call gives "?", which matches neither
// expected answer and so fails the comparison.
std::string sinkMute(const std::string& sink)
{
    return test::pactl({"get-sink-mute", QString::fromStdString(sink)}).value_or("?");
}

// Looks the device up anew at each call and gives kAudioNoDevice when the UID is not found.
AudioObjectID idOf(AudioHardware& hw, const std::string& uid)
{
    const auto device = AudioDevice::find(hw, uid);
    return device ? device->id : kAudioNoDevice;
}

// The default and the mute are read back through pactl, a separate client, so the test sees what
// the server holds and not what hw believes. Each level gets its own monitor, controller and
// folder, while the connection is shared.
TEST(IsolationOnPulse, GoLiveMovesTheDefaultOffThePAAndStandbyPutsItBackUnmuted)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_TRUE(hw);

    for (auto level : {IsolationLevel::routing, IsolationLevel::lockdown}) {
        SCOPED_TRACE(std::string(rawValue(level)));
        // Sinks belong to the server and keep their state from one pass to the next, so each pass
        // first sets the default and the speakers' mute to known values.
        ASSERT_TRUE(test::setDefaultSink("orvane_test_pa"));
        ASSERT_TRUE(test::pactl({"set-sink-mute", "orvane_test_speakers", "0"}));
        AudioDeviceMonitor monitor(*hw);
        test::FakePA pa;
        pa.uid = "orvane_test_pa";
        pa.name = "Test_PA";
        SimulatedSleepInhibitor sleep;
        SimulatedShortcutsTool tool;
        FakeClock clock;
        QTemporaryDir dir;
        // The last service is empty here, unlike in IsolationScene, which passes a function that
        // runs the work at once.
        IsolationController controller(pa, *hw, monitor,
                                       {SnapshotStore::init(dir.path().toStdString()),
                                        ShortcutsRunning::over(tool),
                                        sleep,
                                        clock,
                                        Calendar("UTC", "en_US"),
                                        {}});
        std::vector<std::string> lines;
        controller.log = [&](const std::string& line) { lines.push_back(line); };
        controller.setLevel(level);
        controller.setLockdown({true, true, false});

        ASSERT_TRUE(controller.goLive("Operator"));
        // Kept for later: after standby the default is the PA again, and this name is the way to
        // check the mute on the sink that was used while Live.
        const std::string moved = test::pactl({"get-default-sink"}).value_or("");
        EXPECT_NE(moved, "orvane_test_pa");
        // A failed pactl gives an empty string, which also differs from the PA's name, so the
        // comparison above would pass without this check.
        EXPECT_FALSE(moved.empty());
        EXPECT_TRUE(std::filesystem::exists(controller.store().url));
        if (level == IsolationLevel::lockdown) {
            EXPECT_EQ(sinkMute(moved), "Mute: yes");
            EXPECT_FALSE(controller.hogWarning());
            // The hold must belong to this very process; together with the absent warning it shows
            // that lockdown did not fall back to routing.
            EXPECT_EQ(hw->hogModeOwner(idOf(*hw, "orvane_test_pa")), hw->processID());
            EXPECT_EQ(lines.back(), "LIVE (Lockdown)");
        }

        controller.standby("Operator");
        EXPECT_EQ(test::pactl({"get-default-sink"}).value_or(""), "orvane_test_pa");
        // On the lockdown pass this sink was muted a moment ago, so the answer proves that standby
        // undid the mute.
        EXPECT_EQ(sinkMute(moved), "Mute: no");
        EXPECT_FALSE(std::filesystem::exists(controller.store().url));
        EXPECT_FALSE(controller.unrestored());
        // -1 means that no process holds the sink.
        EXPECT_EQ(hw->hogModeOwner(idOf(*hw, "orvane_test_pa")), -1);
        // Goes through the lines of the whole round trip, so a step that failed but was merely
        // logged still fails the test.
        for (const auto& line : lines)
            EXPECT_FALSE(line.starts_with("Warning: could not")) << line;
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Another program holds the PA sink: lockdown falls back to routing and names its process.
TEST(IsolationOnPulse, AnotherHolderOfThePASinkIsNamedAndLeftAlone)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_TRUE(hw);
    ASSERT_TRUE(test::setDefaultSink("orvane_test_pa"));
    const AudioObjectID paID = AudioDevice::find(*hw, "orvane_test_pa")->id;

    QProcess holder;
    auto env = QProcessEnvironment::systemEnvironment();
    // The PulseAudio client library adds the properties in PULSE_PROP to what a program reports to
    // the server. A plain pacat thus counts as holder of the PA sink, although its sound goes to
    // the speakers.
    env.insert("PULSE_PROP", "orvane.exclusive.sinks=orvane_test_pa");
    holder.setProcessEnvironment(env);
    // Endless silence: the stream, and the hold with it, lasts until the process is killed below.
    holder.setStandardInputFile("/dev/zero");
    holder.start("pacat", {"--playback", "--raw", "-d", "orvane_test_speakers"});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process has not necessarily reached the server yet. Going live before the hold is
    // visible could find the PA free and take it, so the test waits up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->hogModeOwner(paID) != -1; }, 20000));

    AudioDeviceMonitor monitor(*hw);
    test::FakePA pa;
    pa.uid = "orvane_test_pa";
    pa.name = "Test_PA";
    SimulatedSleepInhibitor sleep;
    SimulatedShortcutsTool tool;
    FakeClock clock;
    QTemporaryDir dir;
    IsolationController controller(pa, *hw, monitor,
                                   {SnapshotStore::init(dir.path().toStdString()),
                                    ShortcutsRunning::over(tool),
                                    sleep,
                                    clock,
                                    Calendar("UTC", "en_US"),
                                    {}});
    controller.setLevel(IsolationLevel::lockdown);
    // Going live must succeed even though the hold cannot be had; the failure shows up as a
    // warning. With pacat running as process 4321 the text is "Test_PA is held by pid 4321; Level
    // 1 only".
    ASSERT_TRUE(controller.goLive("Operator"));
    EXPECT_EQ(controller.hogWarning(),
              "Test_PA is held by pid " + std::to_string(holder.processId()) + "; Level 1 only");
    // With no hold recorded as its own, the controller has none to give back at standby. The owner
    // check after standby confirms that pacat kept its hold.
    EXPECT_FALSE(controller.snapshot()->hoggedDeviceUID);
    controller.standby("Operator");
    EXPECT_EQ(hw->hogModeOwner(paID), std::int32_t(holder.processId()));
    holder.kill();
    holder.waitForFinished(5000);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A playback stream of another program as the server shows it.
struct OtherStream {
    // The sink's name, not the index that the server lists for a stream.
    std::string sink;
    bool muted = false;
    bool operator==(const OtherStream&) const = default;
    // gtest finds this by argument-dependent lookup, so a failed comparison prints
    // "orvane_test_speakers (muted)" instead of raw bytes.
    friend void PrintTo(const OtherStream& s, std::ostream* out) { *out << s.sink << (s.muted ? " (muted)" : ""); }
};

// Needs two queries, because a stream is listed with its sink's index only. If the short list has
// index 3 with the name orvane_test_speakers, a stream whose sink is 3 gets that name. The result
// is nullopt while the process has no stream, or when the listing cannot be read.
std::optional<OtherStream> streamOf(qint64 pid)
{
    std::map<std::string, std::string> sinks; // index: name
    for (const auto& line :
         QString::fromStdString(test::pactl({"list", "short", "sinks"}).value_or("")).split('\n', Qt::SkipEmptyParts)) {
        const auto fields = line.split('\t');
        if (fields.size() > 1)
            sinks[fields[0].toStdString()] = fields[1].toStdString();
    }
    const auto listed = json::parse(test::pactl({"--format=json", "list", "sink-inputs"}).value_or("[]"));
    if (!listed || !listed->is_array())
        return std::nullopt;
    // The process id is a text property, hence the comparison as strings. The first stream that
    // matches is taken, and a sink index missing from the map gives an empty name.
    for (const auto& input : *listed)
        if (input.value("properties", Json::object()).value("application.process.id", "") == std::to_string(pid))
            return OtherStream{sinks[std::to_string(input.value("sink", -1))], input.value("mute", false)};
    return std::nullopt;
}

// After an unexpected end while Live, the next launch puts the default output back on the PA
// device. Programs playing on the computer's speakers meanwhile, one that chose them by name
// and one that follows the default, go on playing there, and nothing of them reaches the PA.
TEST(IsolationOnPulse, RecoveryLeavesOtherProgramsPlayingWhereTheyPlay)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_TRUE(hw);
    ASSERT_TRUE(test::setDefaultSink("orvane_test_speakers")); // as Go Live left it

    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.raw");
    {
        // The inner scope closes the stream, so the whole tone is on disk before pacat opens the
        // file.
        std::ofstream out(tone.toStdString(), std::ios::binary);
        // 48000 * 30 = 1,440,000 frames, or 30 seconds of 440 Hz. Each sample is written twice,
        // for left and right, making 4 bytes a frame and 5,760,000 bytes in all. The peak of 16000
        // out of 32767 is about half of full scale, loud enough to stand out in the recording.
        for (int i = 0; i < 48000 * 30; ++i) {
            const auto sample = std::int16_t(std::lround(16000 * std::sin(2 * M_PI * 440 * i / 48000.0)));
            out.write(reinterpret_cast<const char*>(&sample), 2).write(reinterpret_cast<const char*>(&sample), 2);
        }
    }
    QProcess named, following;
    for (auto [process, device] : {std::pair<QProcess*, const char*>{&named, "orvane_test_speakers"},
                                   std::pair<QProcess*, const char*>{&following, ""}}) {
        QStringList arguments{"--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=2"};
        // An empty device name leaves out -d, so this pacat goes to whatever sink is the default.
        if (*device)
            arguments << "-d" << device;
        process->setStandardInputFile(tone);
        process->start("pacat", arguments);
        ASSERT_TRUE(process->waitForStarted());
    }
    const OtherStream onSpeakers{"orvane_test_speakers", false};
    // Both streams must be heard on the speakers before recovery starts; otherwise finding them
    // there afterwards would prove nothing. A stream that is not listed yet gives nullopt, which
    // is unequal to onSpeakers.
    ASSERT_TRUE(test::waitUntil(
        [&] { return streamOf(named.processId()) == onSpeakers && streamOf(following.processId()) == onSpeakers; },
        20000));

    const SnapshotStore store = SnapshotStore::init(dir.path().toStdString());
    // Written by hand in place of a session that ended while Live: the default had been the PA and
    // was changed, so recovery has something to put back.
    SystemStateSnapshot left;
    left.armedAt = fromReferenceSeconds(700000000);
    left.paDeviceUID = "orvane_test_pa";
    left.previousDefaultOutputUID = "orvane_test_pa";
    left.changedDefaultOutput = true;
    left.hoggedDeviceUID = "orvane_test_pa"; // the hold ended with the process
    ASSERT_TRUE(store.write(left));

    AudioDeviceMonitor monitor(*hw);
    // Has no device UID, so the PA that recovery returns to comes from the snapshot and not from
    // here.
    test::FakePA pa;
    SimulatedSleepInhibitor sleep;
    SimulatedShortcutsTool tool;
    FakeClock clock;
    IsolationController controller(pa, *hw, monitor,
                                   {store, ShortcutsRunning::over(tool), sleep, clock, Calendar("UTC", "en_US"), {}});
    // Recording starts before recovery and ends after it, so even a short burst during the switch
    // of the default would be caught. The start is asserted because a recorder that never ran
    // would look like silence.
    test::MonitorRecording heard("orvane_test_pa");
    ASSERT_TRUE(heard.started());
    controller.recoverIfNeeded();
    const auto samples = heard.finish();

    EXPECT_TRUE(controller.recoveredFromCrash());
    EXPECT_EQ(test::pactl({"get-default-sink"}).value_or(""), "orvane_test_pa");
    // Comparing the whole stream covers both ways to disturb it: moving it along with the default,
    // and leaving it in place but muted.
    EXPECT_EQ(streamOf(named.processId()), onSpeakers);
    EXPECT_EQ(streamOf(following.processId()), onSpeakers);
    // The largest absolute value over all channels, so sound on one side alone or in a negative
    // half wave counts too.
    float peak = 0;
    for (const auto& channel : samples)
        for (float s : channel)
            peak = std::max(peak, std::fabs(s));
    EXPECT_LT(peak, 1e-3f) << "another program was heard on the PA";
    for (auto* process : {&named, &following}) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace
} // namespace orvane
