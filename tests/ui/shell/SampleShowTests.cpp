// The sample show the build makes, imported as the demo library loads it and as the samples
// are added to an operator's library.

#include "app/ShellTestSupport.h"

#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/ShellCommands.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvane::shelltest {
namespace {

#ifdef ORVANE_SAMPLE_SHOW

// Brings the sample show into a library in a temporary folder, by the two commands an operator
// has, and checks what arrives. The fixture sets the environment variable that names the show's
// folder before each test and clears it afterwards, so the setting does not leak into other tests.
// Loading the demo keeps the schedules enabled, while adding the samples to a library leaves them
// off.
class SampleShow : public ::testing::Test {
protected:
    SampleShow() : host(root()), commands(host, dialogs, root() / "Orvane")
    {
        ::setenv(DemoLibrary::kSampleFolderVariable, std::filesystem::absolute(ORVANE_SAMPLE_SHOW).c_str(), 1);
    }
    ~SampleShow() override { ::unsetenv(DemoLibrary::kSampleFolderVariable); }
    fs::path root() const { return fs::path(dir.path().toStdString()); }

    // Must stay the first member: root() reads it while host and commands are being constructed,
    // and it is destroyed after them.
    QTemporaryDir dir;
    RecordingHost host;
    ScriptedDialogs dialogs;
    ShellCommands commands;
};

TEST_F(SampleShow, LoadsIntoAnEmptyLibraryWithItsSchedulesAndBoard)
{
    commands.loadDemoAtLaunch();
    EXPECT_TRUE(host.toasts.empty()) << host.toasts[0];
    EXPECT_EQ(host.store().allAnnouncements().size(), 16u);
    EXPECT_EQ(host.store().allSequences().size(), 2u);
    const auto cues = host.store().allCues();
    EXPECT_EQ(cues.size(), 7u);
    for (const auto& cue : cues)
        EXPECT_TRUE(cue->isEnabled);
    for (std::int64_t slot = 1; slot <= 9; ++slot)
        EXPECT_TRUE(host.store().itemOnSlot(slot)) << "slot " << slot;
    auto events = host.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title, "Loaded the demo library");
    EXPECT_NE(events[0]->detail.find("16 announcements added"), std::string::npos) << events[0]->detail;
}

TEST_F(SampleShow, AddedTwiceMatchesTheAudioAndSwitchesTheSchedulesOff)
{
    dialogs.alertAnswers = {0, 0};
    commands.addSampleContent();
    commands.addSampleContent();
    ASSERT_EQ(host.toasts.size(), 2u);
    // All 16 announcements are matched the second time, so the library stays at 16 instead of
    // growing to 32.
    EXPECT_NE(host.toasts[1].find("16 already in the library"), std::string::npos) << host.toasts[1];
    EXPECT_EQ(host.store().allAnnouncements().size(), 16u);
    for (const auto& cue : host.store().allCues())
        EXPECT_FALSE(cue->isEnabled);
}

#endif

} // namespace
} // namespace orvane::shelltest
