// The system state file on a file system that runs full: the old file stays, the error reaches
// the caller, and a Go Live that cannot record the state changes nothing.

#include "base/SmallFilesystem.h"
#include "devices/IsolationFixture.h"

namespace orvane {
namespace {

using test::SmallFilesystem;

// The first write goes in while there is room, and its bytes are kept for comparison. The second
// snapshot differs from it and is longer, so a partly written or replaced file would show up as
// changed bytes.
TEST(SnapshotOnFullDisk, TheOldFileStaysAndTheWriterHearsWhy)
{
    SmallFilesystem disk;
    if (!disk.why().empty())
        GTEST_SKIP() << "needs a small file system of its own: " << disk.why();
    const SnapshotStore store = SnapshotStore::init(disk.path());
    SystemStateSnapshot first;
    first.armedAt = fromReferenceSeconds(700000000);
    first.paDeviceUID = "pa";
    first.previousDefaultOutputUID = "pa";
    ASSERT_TRUE(store.write(first));
    const std::string before = store.read().bytes;
    ASSERT_TRUE(disk.fill());

    SystemStateSnapshot next = first;
    next.changedDefaultOutput = true;
    next.mutedDeviceUIDs = {"speakers", "headphones"};
    const auto written = store.write(next);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Couldn't save system-state.json: No space left on device");
    const auto contents = store.read();
    EXPECT_EQ(contents.kind, SnapshotStore::Contents::Kind::present);
    EXPECT_EQ(contents.bytes, before);
}

class GoLiveOnFullDisk : public test::IsolationFixture { };

// Both levels must stop at the first snapshot write, before any default, hold or mute is touched.
// The system's error text reaches the caller unchanged, and no log line claims that something was
// done.
TEST_F(GoLiveOnFullDisk, ChangesNothingAndSaysWhy)
{
    SmallFilesystem disk;
    if (!disk.why().empty())
        GTEST_SKIP() << "needs a small file system of its own: " << disk.why();
    // The snapshot has to land on the small disk, so the folder is switched before a controller is
    // made.
    folder = disk.path();
    for (auto level : {IsolationLevel::routing, IsolationLevel::lockdown}) {
        SCOPED_TRACE(std::string(rawValue(level)));
        auto c = makeController(); // makes the library folder while there is room
        c->setLevel(level);
        c->setLockdown({true, true, false});
        // One fill is enough: the disk stays full for the lockdown pass that follows.
        if (level == IsolationLevel::routing) {
            ASSERT_TRUE(disk.fill());
        }
        const auto before = state();
        // Calls and lines from setting up the controller are dropped, so the counts below belong
        // to goLive() alone.
        hw.clearCalls();
        lines.clear();

        const auto result = c->goLive("Operator");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().localizedDescription(), "Couldn't save system-state.json: No space left on device");
        EXPECT_FALSE(c->isArmed());
        EXPECT_EQ(state(), before);
        EXPECT_EQ(hw.count(HardwareCall::setDefaultDevice), 0u);
        EXPECT_EQ(hw.count(HardwareCall::setHogModeOwner), 0u);
        EXPECT_EQ(hw.count(HardwareCall::setOutputMute), 0u);
        EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
        EXPECT_TRUE(lines.empty());
        EXPECT_FALSE(sleep.isHeld());
    }
}

} // namespace
} // namespace orvane
