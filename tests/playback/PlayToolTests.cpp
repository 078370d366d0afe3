// orvane-play against the private sound server of the test run: a library with the profile's
// chime and gap, a tone file added through the tool, and a recording of the PA sink's monitor
// that must hold the chime, the silent gap and the announcement at house loudness.

#include "engine/EngineFixture.h"
#include "platform/PulseTestServer.h"

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/audio/BuiltInChimeSound.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

using namespace orvane;
using namespace orvane::test;

namespace {

// Stored in the profile as 0.5 * 1000 = 500 ms, and used again to find the gap in the recording.
constexpr double kGapSeconds = 0.5;
// About -26 dB below full scale, low enough that playing at house loudness has to raise it.
constexpr float kToneAmplitude = 0.05f;

// Prepares a library, runs the tool as a separate process while the sink's monitor is recorded,
// then checks the play log and the sound.
TEST(PlayTool, PlaysChimeGapAndAnnouncementAtHouseLoudnessAndLogsOneRow)
{
    if (!testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    coreApplication();
    QTemporaryDir dir;
    const std::filesystem::path library = std::filesystem::path(dir.path().toStdString()) / "Library";
    const std::filesystem::path source = std::filesystem::path(dir.path().toStdString()) / "Doors.wav";
    SystemClock clock;
    {
        // The inner block lets go of the store before the tool opens the same library.
        auto store = LibraryStore::open(library, false, clock);
        ASSERT_TRUE(store);
        // With the compressor off and ceiling and master gain at 0 dB, the level of the recorded
        // tone depends on the loudness gain alone, which the last check relies on.
        ProcessingChain plain = ProcessingChain::flat();
        plain.compressor.enabled = false;
        plain.limiterCeilingDB = 0;
        plain.masterGainDB = 0;
        (*store)->context().modify((*store)->currentProfile(), [&](OutputProfile& p) {
            p.chimeRaw = "builtin:twoTone";
            p.preRollGapMS = std::int64_t(kGapSeconds * 1000);
            p.deviceUID = "orvane_test_pa";
            setProcessing(p, plain);
        });
        (*store)->save();
    }
    ASSERT_TRUE(
        AudioFileWriter::write(*tone(1000, kToneAmplitude, 2.0), source, AudioFileWriter::FileType::wavFloat32));

    MonitorRecording recording("orvane_test_pa");
    ASSERT_TRUE(recording.started());
    // The recording runs before the tool starts, so the first sample of the chime is not missed.
    // The pause after the tool ends lets the last sound reach the monitor.
    QThread::msleep(300);
    QProcess tool;
    tool.start(ORVANE_PLAY_TOOL,
               {"--import", QString::fromStdString(source.string()), QString::fromStdString(library.string())});
    ASSERT_TRUE(tool.waitForFinished(60000));
    QThread::msleep(200);
    const auto left = recording.finish()[0];
    const std::string output = tool.readAllStandardOutput().toStdString() + tool.readAllStandardError().toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << output;
    EXPECT_NE(output.find("Play log:"), std::string::npos) << output;

    // Opened after the tool has exited, to read the announcement and the log row it wrote.
    auto store = LibraryStore::open(library, false, clock);
    ASSERT_TRUE(store);
    const auto announcements = (*store)->allAnnouncements();
    ASSERT_EQ(announcements.size(), 1u);
    const double loudness = announcements[0]->loudnessLUFS;
    const auto rows = (*store)->context().fetch<PlaybackEvent>();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u) << output;
    EXPECT_EQ((*rows)[0]->outcomeRaw, "played");
    EXPECT_EQ((*rows)[0]->announcementTitle, "Doors");

    // The chime from its first sample, then the gap, then the tone raised to -18 LUFS.
    const auto onset = std::ranges::find_if(left, [](float s) { return std::fabs(s) > 0.01f; });
    ASSERT_NE(onset, left.end()) << output;
    const double chimeSeconds = BuiltInChimeSound::buffer(BuiltInChime::twoTone)->frameLength() / 48000.0;
    // All times below count from the first sample of the chime, so the tool's start-up time does
    // not matter.
    const std::size_t o = std::size_t(onset - left.begin());
    auto slice = [&](double from, double seconds) {
        // Both ends are clamped to the recording: a slice that reaches past it comes out shorter
        // or empty instead of reading out of range.
        const auto begin = std::min(left.size(), o + std::size_t(from * 48000));
        return std::span<const float>(left.data() + begin, std::min(left.size() - begin, std::size_t(seconds * 48000)));
    };
    ASSERT_GT(left.size(), o + std::size_t((chimeSeconds + kGapSeconds + 2) * 48000)) << output;
    EXPECT_GT(rms(slice(0, chimeSeconds)), 0.01); // the chime
    // Almost nothing at 1000 Hz during the chime: the announcement's tone has not begun yet.
    EXPECT_LT(amplitudeAt(slice(0, chimeSeconds), 1000), 0.002);
    // Leaves out 0.1 s at either end, so the middle 0.3 s of the gap is measured and a small shift
    // does not fail the check.
    EXPECT_LT(peak(slice(chimeSeconds + 0.1, kGapSeconds - 0.2)), 1e-3f); // the gap
    // The gain lifts the measured loudness to -18 LUFS but is capped at 12 dB. For example, -28
    // LUFS needs 10 dB, a factor of about 3.16, which makes 0.05 about 0.158; below -30 LUFS the
    // cap applies.
    const double expected = kToneAmplitude * std::pow(10.0, std::min(12.0, -18 - loudness) / 20);
    // Measures from 0.2 s to 1.7 s of the 2 s tone, away from both its edges, and allows 0.5 dB
    // either way.
    EXPECT_NEAR(db(typicalAmplitudeAt(slice(chimeSeconds + kGapSeconds + 0.2, 1.5), 1000)), db(expected), 0.5)
        << "measured " << loudness << " LUFS";
}

TEST(PlayTool, WrongUseExitsNonZeroWithAClearMessage)
{
    QTemporaryDir dir;
    const QString library = dir.path() + "/Library";
    {
        // Creates an empty library and closes it again before the tool is run on it.
        SystemClock clock;
        ASSERT_TRUE(LibraryStore::open(library.toStdString(), false, clock));
    }
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    // Exit code 2 is for arguments the tool cannot accept, 1 for a well-formed request that cannot
    // be carried out, and 0 for help. The library is empty, so "Doors" is not found and there is
    // nothing to play.
    const Case cases[] = {
        {"help", {"--help"}, 0, "Usage: orvane-play"},
        {"no folder", {}, 2, "give the library folder"},
        {"unknown option", {"--loud", library}, 2, "unknown argument"},
        {"option without value", {library, "--item"}, 2, "--item needs a value"},
        {"folder missing", {dir.path() + "/Nowhere", "--item", "Doors"}, 1, "no library folder at"},
        {"item unknown", {library, "--item", "Doors"}, 1, "no announcement or sequence is titled"},
        {"nothing to play", {library}, 1, "nothing to play"},
        {"file to add missing", {library, "--import", dir.path() + "/none.wav"}, 1, "could not add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess tool;
        tool.start(ORVANE_PLAY_TOOL, c.arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        // Both streams are joined, so a row passes whichever one its message is printed on.
        const std::string output =
            tool.readAllStandardOutput().toStdString() + tool.readAllStandardError().toStdString();
        EXPECT_EQ(tool.exitCode(), c.exitCode) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // A missing library folder must be reported, not created by the attempt to open it.
    EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/Nowhere"));
}

} // namespace
