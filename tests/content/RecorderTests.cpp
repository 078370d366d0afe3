/*
 * Drives a Recorder through its states, from the count-in over recording to a take, a denial or a
 * failure, and checks the state, the meter and the files left in a temporary folder. Time comes
 * from a fake clock: advancing the executor runs the tasks that fall due, so a count-in of three
 * seconds passes at once and its edges can be tested to the millisecond. The fixture's tests use a
 * simulated input whose permission, answers and refusals are set by hand. The last two tests put a
 * PulseAudio input under the same fake clock, so they must also wait in real time for the server.
 */
#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/Recorder.h"
#include "Orvane/platform/linux/PulseAudioRecorder.h"
#include "Orvane/platform/sim/SimulatedAudioRecorder.h"
#include "content/ContentTestSupport.h"
#include "platform/PulseTestServer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = Recorder::State;
using StateKind = State::Kind;

// Member order matters here: the recorder is built from the executor, the input and the folder
// path, and the executor from the clock. Members are built from top to bottom and destroyed in
// reverse, so the recorder goes before the things it was given.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The slot reads the state back from the recorder, so `seen` holds what a listener would
        // find at the moment of each signal, in order.
        QObject::connect(&recorder, &Recorder::stateChanged, [this] { seen.push_back(recorder.state()); });
    }
    // Starts and runs the count-in to the recording.
    void record()
    {
        recorder.start();
        // Three numbers of 1000 ms each. A failed assertion in this helper returns from the helper
        // alone; the calling test goes on.
        executor.advance(3000ms);
        ASSERT_EQ(recorder.state().kind, StateKind::recording);
    }

    QTemporaryDir dir;
    fs::path temporary = dir.path().toStdString();
    FakeClock clock;
    FakeExecutor executor{clock};
    SimulatedAudioRecorder input;
    Recorder recorder{executor, input, temporary};
    std::vector<State> seen;
};

TEST_F(RecorderTest, AFullTake)
{
    EXPECT_EQ(recorder.state(), State::idle());
    EXPECT_EQ(recorder.levelDB(), -160.0f);
    recorder.start();
    EXPECT_TRUE(seen.empty()); // start returns at once
    // Runs what start queued without moving the clock, so the first number appears at time zero.
    executor.runPending();
    EXPECT_EQ(seen, (std::vector<State>{State::countIn(3)}));
    // One millisecond short of the first number's end, then exactly on it: this pins the length of
    // a number to 1000 ms.
    executor.advance(999ms);
    EXPECT_EQ(recorder.state(), State::countIn(3));
    executor.advance(1ms);
    EXPECT_EQ(recorder.state(), State::countIn(2));
    executor.advance(1000ms);
    EXPECT_EQ(recorder.state(), State::countIn(1));
    // The input is left alone until the count-in is over, so no file exists before then.
    EXPECT_TRUE(input.starts.empty());
    executor.advance(1000ms);
    EXPECT_EQ(recorder.state(), State::recording());
    ASSERT_EQ(input.starts.size(), 1u);
    EXPECT_EQ(input.lastSettings, (RecordingSettings{48000, 1}));
    const fs::path take = input.starts[0];
    EXPECT_EQ(take.parent_path(), temporary);
    const std::string name = take.filename().string();
    // The prefix has 7 characters and the extension 4, which leaves 36 between them and 47 in all.
    EXPECT_TRUE(name.starts_with("ld-rec-") && name.ends_with(".caf") && name.size() == 7 + 36 + 4) << name;

    // The meter reads every 0.05 s.
    input.level = -12.5f;
    input.time = 0.05;
    executor.advance(49ms);
    // The input has had a new level since the recording began, but 49 ms is before the first
    // reading, so the recorder still gives its resting value.
    EXPECT_EQ(recorder.levelDB(), -160.0f);
    executor.advance(1ms);
    EXPECT_EQ(recorder.levelDB(), -12.5f);
    EXPECT_EQ(recorder.elapsed(), 0.05);
    input.level = -20;
    input.time = 2.5;
    // The second reading, 100 ms into the recording. Its values are the ones that must survive the
    // stop below.
    executor.advance(50ms);

    recorder.stop();
    // No task is run between stop and this check, so the take must be ready when stop returns.
    EXPECT_EQ(recorder.state(), State::recorded(take));
    EXPECT_FALSE(input.recording);
    EXPECT_EQ(recorder.elapsed(), 2.5);
    EXPECT_EQ(recorder.levelDB(), -20.0f);
    EXPECT_EQ(executor.pendingCount(), 0u); // the meter has stopped
    EXPECT_TRUE(fs::exists(take));
    // Meter readings add no entries: the list has one state for each real change.
    EXPECT_EQ(seen,
              (std::vector<State>{State::countIn(3), State::countIn(2), State::countIn(1), State::recording(),
                                  State::recorded(take)}));
}

TEST_F(RecorderTest, Permission)
{
    struct Case {
        const char* name;
        MicrophonePermission status;
        // An empty answer leaves the request open until the test calls answerRequest.
        std::optional<bool> answer;
        State result;
        int requests;
    };
    // Where the status is already settled, the answer is set to contradict it. A recorder that
    // asked anyway would then reach the wrong state as well as the wrong request count.
    const Case cases[] = {
        {"authorised", MicrophonePermission::authorized, false, State::countIn(3), 0},
        {"denied in the settings", MicrophonePermission::denied, true, State::denied(), 0},
        {"restricted", MicrophonePermission::restricted, true, State::denied(), 0},
        {"asked and refused", MicrophonePermission::notDetermined, false, State::denied(), 1},
        {"asked and approved", MicrophonePermission::notDetermined, true, State::countIn(3), 1},
    };
    for (const auto& c : cases) {
        SimulatedAudioRecorder mic;
        mic.status = c.status;
        mic.answer = c.answer;
        Recorder r(executor, mic, temporary);
        r.start();
        executor.runPending();
        EXPECT_EQ(r.state(), c.result) << c.name;
        EXPECT_EQ(mic.requests, c.requests) << c.name;
        // The cases share the fixture's executor, so the count-in must be cancelled before this
        // recorder goes out of scope.
        r.discard();
    }

    // An answer that comes after the start was cancelled changes nothing.
    input.status = MicrophonePermission::notDetermined;
    input.answer.reset();
    recorder.start();
    executor.runPending();
    recorder.stop();
    input.answerRequest(true);
    // Longer than a whole count-in of 3000 ms, so a start revived by the late answer would have
    // reached the input by now.
    executor.advance(5000ms);
    EXPECT_EQ(recorder.state(), State::idle());
    EXPECT_TRUE(input.starts.empty());
}

TEST_F(RecorderTest, StopAndStartAgainDuringTheCountIn)
{
    recorder.start();
    executor.advance(1000ms);
    ASSERT_EQ(recorder.state(), State::countIn(2));
    recorder.stop();
    EXPECT_EQ(recorder.state(), State::idle());
    executor.advance(5000ms);
    EXPECT_EQ(recorder.state(), State::idle());
    EXPECT_TRUE(input.starts.empty());
    EXPECT_TRUE(test::filesIn(temporary).empty());

    // A second start cancels the first count-in and counts from 3 again.
    recorder.start();
    // Halfway through the second number. Had the first count-in survived the restart, its next
    // step would come 500 ms later and it would reach the input 1500 ms before the new one; the
    // single entry in `starts` below rules that out.
    executor.advance(1500ms);
    ASSERT_EQ(recorder.state(), State::countIn(2));
    recorder.start();
    executor.runPending();
    EXPECT_EQ(recorder.state(), State::countIn(3));
    executor.advance(1000ms);
    EXPECT_EQ(recorder.state(), State::countIn(2));
    executor.advance(2000ms);
    EXPECT_EQ(recorder.state(), State::recording());
    EXPECT_EQ(input.starts.size(), 1u);
}

TEST_F(RecorderTest, StartWhileRecordingOrHoldingATakeDiscardsIt)
{
    for (const bool holding : {false, true}) {
        record();
        const fs::path first = input.starts.back();
        if (holding)
            recorder.stop();
        recorder.start();
        // Checked before the executor runs again: the old file is gone and the input stopped as
        // soon as start returns, not when the new count-in ends.
        EXPECT_FALSE(fs::exists(first)) << holding;
        EXPECT_FALSE(input.recording);
        executor.advance(3000ms);
        EXPECT_EQ(recorder.state(), State::recording());
        // A meter left over from the first recording would make this 2.
        EXPECT_EQ(executor.pendingCount(), 1u) << "one meter timer";
        recorder.discard();
    }
}

TEST_F(RecorderTest, DiscardInEachState)
{
    // A file the recorder did not make, in the same folder and with the same extension as a take.
    // Discard must delete its own file and leave this one.
    std::ofstream{temporary / "keep.caf"};
    struct Case {
        const char* name;
        // Takes the recorder from idle, where the previous case's discard left it, to the state
        // under test.
        std::function<void()> reach;
        StateKind kind;
    };
    const Case cases[] = {
        {"idle", [] {}, StateKind::idle},
        {"counting in", [&] { recorder.start(), executor.advance(1000ms); }, StateKind::countIn},
        {"recording", [&] { record(); }, StateKind::recording},
        {"recorded", [&] { record(), recorder.stop(); }, StateKind::recorded},
        {"failed",
         [&] {
             // The input is shared by the cases, so the refusal is switched off again once the
             // failure has been reached.
             input.refusesToStart = true;
             recorder.start(), executor.advance(3000ms);
             input.refusesToStart = false;
         },
         StateKind::failed},
        {"denied",
         [&] {
             input.status = MicrophonePermission::denied;
             recorder.start(), executor.runPending();
             input.status = MicrophonePermission::authorized;
         },
         StateKind::denied},
    };
    for (const auto& c : cases) {
        c.reach();
        // Without this, a case that never reached its state would pass the checks below for
        // nothing.
        ASSERT_EQ(recorder.state().kind, c.kind) << c.name;
        recorder.discard();
        EXPECT_EQ(recorder.state(), State::idle()) << c.name;
        EXPECT_EQ(test::filesIn(temporary), (std::vector<fs::path>{temporary / "keep.caf"})) << c.name;
        EXPECT_EQ(executor.pendingCount(), 0u) << c.name;
        executor.advance(5000ms);
        EXPECT_EQ(recorder.state(), State::idle()) << c.name;
    }
    // Stop in a state without a recording is idle as well.
    input.refusesToStart = true;
    recorder.start();
    executor.advance(3000ms);
    EXPECT_EQ(recorder.state(), State::failed("Recording could not start."));
    recorder.stop();
    EXPECT_EQ(recorder.state(), State::idle());
}

// The input answers a start later (a sound server's stream): the count-in's last number stays
// until it does; a stop before the answer ends the start and deletes its file, and the late
// answer changes nothing. A refusal in words is shown as given.
TEST_F(RecorderTest, AStartTheInputAnswersLater)
{
    input.answersLater = true;
    recorder.start();
    executor.advance(3000ms);
    EXPECT_EQ(recorder.state(), State::countIn(1));
    ASSERT_EQ(input.starts.size(), 1u);
    // The file is already there while the input has yet to answer, so a cancelled start has
    // something to clean up.
    EXPECT_TRUE(fs::exists(input.starts.back()));
    recorder.stop();
    EXPECT_EQ(recorder.state(), State::idle());
    EXPECT_FALSE(fs::exists(input.starts.back()));
    input.answerStart();
    executor.runPending();
    EXPECT_EQ(recorder.state(), State::idle());

    recorder.start();
    executor.advance(3000ms);
    input.answerStart();
    EXPECT_EQ(recorder.state(), State::countIn(1)); // heard as a task of its own
    executor.runPending();
    EXPECT_EQ(recorder.state(), State::recording());
    recorder.discard();

    // The input still answers later, so this refusal too arrives through answerStart.
    input.refusesToStart = true;
    input.refusal = "Recording could not start: the sound server did not answer in time.";
    recorder.start();
    executor.advance(3000ms);
    input.answerStart();
    executor.runPending();
    EXPECT_EQ(recorder.state(), State::failed(input.refusal));
    EXPECT_TRUE(test::filesIn(temporary).empty());
}

TEST_F(RecorderTest, RecorderThatCannotBeMade)
{
    input.createFailure = "The recording file could not be created (disk full).";
    recorder.start();
    executor.advance(3000ms);
    // The input's own words reach the state unchanged, and no count-in or meter task is left
    // behind.
    EXPECT_EQ(recorder.state(), State::failed("The recording file could not be created (disk full)."));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST(RecorderOnTheSoundServer, NoServerRefusesToStartAndLeavesNoFile)
{
    test::coreApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    const char* previous = std::getenv("PULSE_SERVER");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards `previous` serves
    // just to tell a variable that was unset from one that was set, so that the right one of the
    // two is restored.
    const std::string kept = previous ? previous : "";
    // Nothing creates a socket at this path in the fresh folder, so there is no server to connect
    // to.
    setenv("PULSE_SERVER", ("unix:" + (folder / "no-server").string()).c_str(), 1);
    FakeClock clock;
    FakeExecutor executor(clock);
    PulseAudioRecorder input;
    Recorder recorder(executor, input, folder);
    recorder.start();
    executor.advance(3000ms);
    // The count-in runs on the fake clock but the input's answer takes real time, so the executor
    // is run again on each try. The result is not asserted here: the environment is restored
    // first, and a timeout shows in the state check below.
    test::waitUntil([&] {
        executor.runPending();
        return recorder.state().kind == StateKind::failed;
    });
    if (previous)
        setenv("PULSE_SERVER", kept.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_EQ(recorder.state(), State::failed("Recording could not start."));
    EXPECT_TRUE(test::filesIn(folder).empty());
}

// A 1 kHz tone played into a null sink, recorded from its monitor as the default source.
TEST(RecorderOnTheSoundServer, RecordsTheToneOfTheDefaultSource)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "the test sound server is not running (scripts/pulse-env)";
    test::coreApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();

    const int rate = 48000;
    std::vector<float> tone(static_cast<std::size_t>(rate) * 3);
    // At 48000 samples a second, one period of 1000 Hz is 48 samples. The peak is 0.5, about -6
    // dB.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
    ASSERT_TRUE(
        AudioFileWriter::write(AudioBuffer(rate, {tone}), folder / "tone.wav", AudioFileWriter::FileType::wavFloat32));

    const auto previous = test::pactl({"get-default-source"});
    ASSERT_TRUE(test::pactl({"set-default-source", "orvane_test_pa.monitor"}));
    FakeClock clock;
    FakeExecutor executor(clock);
    PulseAudioRecorder input;
    Recorder recorder(executor, input, folder);
    recorder.start();
    executor.advance(3000ms);
    // The server's answer arrives on the event loop; the recorder takes it as a task of its own.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            executor.runPending();
            return recorder.state() == State::recording();
        },
        20000))
        << int(recorder.state().kind);

    QProcess player;
    player.start("paplay", {"-d", "orvane_test_pa", QString::fromStdString((folder / "tone.wav").string())});
    ASSERT_TRUE(player.waitForFinished(30000));
    // The fake clock has stood still since the recording began, so this is the meter's first
    // reading, taken after the tone has been played.
    executor.advance(50ms);
    EXPECT_GT(recorder.levelDB(), -12.0f);
    EXPECT_GT(recorder.elapsed(), 1.0);
    recorder.stop();
    // Put back before the assertions on the take, which may leave the test early.
    if (previous)
        test::pactl({"set-default-source", QString::fromStdString(*previous)});
    ASSERT_EQ(recorder.state().kind, StateKind::recorded);

    auto reader = AudioFileLoader::openForReading(recorder.state().take);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->processingFormat(), (AudioFormat{48000, 1}));
    const auto take = reader->readAll();
    ASSERT_TRUE(take);
    const auto samples = take->channel(0);
    // More than one second is needed for the count below; it also means there is a largest sample
    // to find.
    ASSERT_GT(samples.size(), static_cast<std::size_t>(rate));
    // The tone at full level, and its first second from its onset: 1000 rising zero crossings.
    // (The tone may begin at once: PipeWire starts the recording sooner than PulseAudio.) A
    // busy machine may make the player miss a period of the server, a short gap in the tone.
    const auto loudest = std::ranges::max_element(samples, {}, [](float s) { return std::fabs(s); });
    EXPECT_NEAR(std::fabs(*loudest), 0.5f, 0.05f);
    // Half the peak marks the onset, which skips quiet samples before the tone. If no sample is
    // loud enough, the onset is the end of the take and the length check below fails before the
    // slice is made.
    const auto onset = std::ranges::find_if(samples, [](float s) { return std::fabs(s) > 0.25f; });
    const std::size_t from = static_cast<std::size_t>(onset - samples.begin());
    ASSERT_GE(samples.size(), from + rate);
    const auto second = samples.subspan(from, rate);
    int crossings = 0;
    for (std::size_t i = 1; i < second.size(); ++i)
        crossings += second[i - 1] < 0 && second[i] >= 0;
    EXPECT_NEAR(crossings, 1000, 25);
}

} // namespace
} // namespace orvane
