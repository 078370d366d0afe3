// The Voices pane's test with real commands through the content runner, and the Controllers
// page over MIDI control with a simulated backend on a fake clock.

#include "app/AppFixture.h"
#include "control/ControlTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/control/MIDIControl.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"
#include "Orvane/ui/settings/MIDIPageModel.h"
#include "Orvane/ui/settings/VoiceTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <fstream>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Whether a process whose command line contains `marker` is running.
bool processRunning(const std::string& marker)
{
    // Entries that aren't processes have no cmdline file, and a process may end during the walk.
    // Both give an unreadable stream and an empty text, which simply doesn't match.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string line;
        // The arguments in cmdline are separated by null characters. This takes the first; the
        // rest follow with their separators still in place, so a marker has to lie within one
        // argument.
        std::getline(in, line, '\0');
        std::string rest((std::istreambuf_iterator<char>(in)), {});
        if ((line + " " + rest).find(marker) != std::string::npos)
            return true;
    }
    return false;
}

// A shell that runs the command without the login start-up files of this machine's account,
// which the test does not control (they may even stall on a lock).
std::string plainShell(const std::filesystem::path& folder)
{
    const auto path = folder / "plain-shell";
    // The script ignores its first argument and runs the second as the command. The stream is a
    // temporary and closes at the end of this statement, which matters because Linux refuses to
    // execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\nexec /bin/sh -c \"$2\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

// Runs VoiceTest with real processes but an inline runner, so start() returns only when the test
// is over. The player is replaced by a callback that notes the file and, if refuse is set, answers
// with the text for a system output that is the PA.
class VoiceTestRun : public ::testing::Test {
protected:
    void SetUp() override { orvane::testing::coreApplication(); }

    VoiceTest make(std::chrono::duration<double> timeout = VoiceTest::kTimeout)
    {
        return VoiceTest({runner, processes,
                          [this](const std::filesystem::path& file) -> std::expected<void, std::string> {
                              // Noted before the refusal, so a refused preview still shows that a
                              // recording was made.
                              played.push_back(file);
                              if (refuse)
                                  return std::unexpected(std::string(AuditionPlayer::kSystemOutputIsPAText));
                              return {};
                          },
                          temp.path(), plainShell(temp.path()), timeout});
    }

    orvane::testing::TempFolder temp;
    InlineRunner runner;
    QtProcessRunner processes;
    std::vector<std::filesystem::path> played;
    bool refuse = false;
};

TEST_F(VoiceTestRun, GeneratesIntoItsOwnFolderAndPlaysHere)
{
    auto test = make();
    test.start("espeak-ng -w {out} {text}", {});
    EXPECT_FALSE(test.testing());
    // Fatal, since the checks below need a recording to look at.
    ASSERT_EQ(test.result(), VoiceTest::kWorked);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].filename(), "speech.wav");
    // The file lies two levels down, in a folder of its own inside the temporary one, so runs
    // don't overwrite each other's speech.wav.
    EXPECT_EQ(played[0].parent_path().parent_path(), temp.path());
    EXPECT_TRUE(QRegularExpression("^ld-tts-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(played[0].parent_path().filename().string()))
                    .hasMatch());
    // A WAV header takes 44 bytes, so a file with no sound in it would fail here.
    EXPECT_GT(std::filesystem::file_size(played[0]), 1000u) << "a real recording, left in place";
}

TEST_F(VoiceTestRun, FailuresEndInTheirSentence)
{
    struct Case {
        const char* name;
        std::string command;
        std::vector<std::string> voices;
        std::chrono::duration<double> timeout;
        std::string result;
    };
    // The three ways to fail: the program can't be found, it ends well but writes no file, or it
    // runs past the timeout. In the last, the && makes the shell stay as the parent of sleep, so
    // stopping the shell alone would leave sleep running. The odd duration is the marker looked
    // for in the process list. The sentence says 2 minutes even though this case waits 1 s, as its
    // text is fixed.
    const std::vector<Case> cases{
        {"no such program",
         "no-such-voice-engine-w37 --text {text}",
         {"af_heart"},
         120s,
         "Orvane can't find the program “no-such-voice-engine-w37”. Install it, or check the Command in Settings ▸ "
         "Voices; it must work in Terminal."},
        {"writes nothing",
         "true {voice}",
         {},
         120s,
         "The external voice engine finished but didn't write an audio file. Check the Command in Settings ▸ "
         "Voices."},
        {"runs too long",
         "sleep 47.125 && echo {voice}",
         {"am_puck"},
         1s,
         "The external voice engine took longer than 2 minutes and was stopped."},
    };
    for (const auto& c : cases) {
        auto test = make(c.timeout);
        test.start(c.command, c.voices);
        EXPECT_FALSE(test.testing()) << c.name;
        ASSERT_TRUE(test.result()) << c.name;
        EXPECT_NE(*test.result(), VoiceTest::kWorked) << c.name;
        if (!c.result.empty()) {
            EXPECT_EQ(*test.result(), c.result) << c.name;
        }
    }
    // None of the failures may reach the player.
    EXPECT_TRUE(played.empty());
    // Killed with its group; a killed process can take a moment to leave the process table.
    EXPECT_TRUE(orvane::testing::spinUntil([] { return !processRunning("47.125"); }, 5000))
        << "the whole process group is gone";
}

TEST_F(VoiceTestRun, ARefusedPreviewIsTheOutcome)
{
    refuse = true;
    auto test = make();
    test.start("espeak-ng -w {out} {text}", {"en"});
    // The player's own text becomes the result unchanged.
    EXPECT_EQ(test.result(), AuditionPlayer::kSystemOutputIsPAText);
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(VoiceTestRun, RunsOffTheMainThreadAndShowsTesting)
{
    // Holds the work until runAll(), which makes the state in between visible; the inline runner
    // never shows it.
    ManualRunner manual;
    VoiceTest test({manual, processes,
                    [](const std::filesystem::path&) -> std::expected<void, std::string> { return {}; }, temp.path(),
                    plainShell(temp.path())});
    test.start("true", {});
    EXPECT_TRUE(test.testing());
    // Ignored while the first test is waiting: it isn't queued, so one piece of work is pending
    // and not two.
    test.start("true", {});
    EXPECT_EQ(manual.pendingCount(), 1u) << "one test at a time";
    manual.runAll();
    EXPECT_FALSE(test.testing());
}

TEST(VoicePreview, PlaysHereUnlessTheSystemOutputIsThePA)
{
    orvane::test::AppScene scene;
    scene.standardDevices();
    AppModel& app = scene.make();
    app.selectPADevice("usb-pa");
    // The later refusal depends on this device being the PA, so the test stops if the engine
    // didn't take it.
    ASSERT_EQ(app.engine().pinnedDeviceUID(), "usb-pa");
    orvane::testing::TempFolder temp;
    InlineRunner runner;
    QtProcessRunner processes;
    // Uses the application's own player here in place of a recording callback.
    VoiceTest test({runner, processes, VoiceTest::playThrough(app), temp.path(), plainShell(temp.path())});

    // Both roles move together, so neither the normal output nor the one for system sounds is left
    // on another device.
    for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput})
        scene.hw.setDefaultExternally(role, scene.hw.idOf("speakers"));
    test.start("espeak-ng -w {out} {text}", {});
    EXPECT_EQ(test.result(), VoiceTest::kWorked);
    EXPECT_TRUE(app.audition().playingID()) << "playing on this computer";

    // The PA is now the system output, so a preview would be heard by the audience. The recording
    // is still made, but playing it is refused.
    for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput})
        scene.hw.setDefaultExternally(role, scene.hw.idOf("usb-pa"));
    test.start("espeak-ng -w {out} {text}", {});
    EXPECT_EQ(test.result(), AuditionPlayer::kSystemOutputIsPAText);
    EXPECT_FALSE(app.audition().playingID()) << "nothing reaches the PA";
}

// ---- Controllers page -----------------------------------------------------------------------------

class MIDIPage : public ::testing::Test {
protected:
    void SetUp() override { orvane::testing::coreApplication(); }
    // The order of the fields matters: the defaults need the folder, MIDI control needs the
    // defaults, clock and backend, and the page needs MIDI control. They are destroyed in reverse.
    orvane::testing::TempFolder folder;
    Defaults defaults{folder.path() / "defaults.json"};
    FakeClock clock{fromReferenceSeconds(800'000'000)};
    SimulatedMidiBackend backend;
    MIDIControl midi{defaults, clock, backend};
    MIDIPageModel page{midi, clock};
};

TEST_F(MIDIPage, HeardLineAndActivityLight)
{
    page.setEnabled(true);
    EXPECT_EQ(page.heardText(), "Nothing yet");
    EXPECT_FALSE(page.lightLit());
    EXPECT_TRUE(page.noDevices());
    // The empty text stands for listening to all devices and is offered even when none is there.
    EXPECT_EQ(page.sourceChoices(), (std::vector<MIDIPageModel::SourceChoice>{{"All devices", ""}}));

    // Handed straight to MIDI control, past the backend. The channel comes before the note number,
    // while the shown text has them the other way round.
    midi.dispatch({MIDIMessage::Kind::note, 10, 36}, "Pad");
    EXPECT_EQ(page.heardText(), "Note 36, channel 10 · Pad");
    // The steps add up to 0, 100, 299, 300 and 5300 ms. The light is on at 299 and off at 300.
    for (auto [by, lit] : std::vector<std::pair<std::chrono::milliseconds, bool>>{
             {0ms, true}, {100ms, true}, {199ms, true}, {1ms, false}, {5s, false}}) {
        clock.advance(by);
        EXPECT_EQ(page.lightLit(), lit) << by.count();
    }
    EXPECT_STREQ(ActivityLight::accessibilityLabel(false), "No MIDI message");
}

TEST_F(MIDIPage, AnUnpluggedSourceStaysSelected)
{
    page.setEnabled(true);
    // No such device is connected. The page adds the name to the choices, so the picker still has
    // an entry for what is stored.
    page.setSource("Desk");
    EXPECT_EQ(page.sourceChoices(), (std::vector<MIDIPageModel::SourceChoice>{{"All devices", ""}, {"Desk", "Desk"}}));
    EXPECT_EQ(MIDISettings::load(defaults).device, "Desk") << "saved";
}

TEST_F(MIDIPage, LearnCancelAndClear)
{
    page.setEnabled(true);
    // Fetches the row again at each call, since the page changes between checks. The rows are in
    // the order of MIDIAction, so the action serves as the index.
    auto row = [this](MIDIAction a) { return page.rows()[std::size_t(a)]; };
    EXPECT_EQ(page.rows().size(), 13u);
    EXPECT_EQ(row(MIDIAction::go).binding, "Not set");
    EXPECT_FALSE(row(MIDIAction::go).canClear);

    page.learn(MIDIAction::stopAll);
    page.learn(MIDIAction::go);
    EXPECT_FALSE(row(MIDIAction::stopAll).learning) << "only one row learns";
    EXPECT_TRUE(row(MIDIAction::go).learning);
    // The first message after learn() becomes the binding and ends the learning.
    midi.dispatch({MIDIMessage::Kind::note, 1, 60}, "Pad");
    EXPECT_FALSE(row(MIDIAction::go).learning);
    EXPECT_EQ(row(MIDIAction::go).binding, "Note 60, channel 1");
    EXPECT_EQ(page.lastResult(), "Note 60, channel 1 now does GO.");

    page.learn(MIDIAction::hold);
    page.cancelLearning();
    // Arrives after the cancel, so it must not be bound to the row that was learning.
    midi.dispatch({MIDIMessage::Kind::program, 2, 4}, "Pad");
    EXPECT_EQ(row(MIDIAction::hold).binding, "Not set") << "cancelled";

    // GO held the only binding, so the saved list is empty afterwards.
    page.clear(MIDIAction::go);
    EXPECT_EQ(row(MIDIAction::go).binding, "Not set");
    EXPECT_TRUE(MIDISettings::load(defaults).bindings.empty()) << "saved";

    // Left waiting on purpose: switching off must end it, or a message after switching on again
    // could be taken as a binding.
    page.learn(MIDIAction::next);
    page.setEnabled(false);
    EXPECT_FALSE(midi.learning()) << "switching off ends learning";
}

} // namespace
