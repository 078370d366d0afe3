#include "Orvane/platform/linux/QtProcessRunner.h"
#include "platform/ProcessTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(QtProcessRunnerGroup, TimeOutEndsTheChildAndWhatItStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pidFile = dir.filePath("grandchild").toStdString();
    QtProcessRunner runner;
    // The shell starts a grandchild, notes its pid and waits for it: killing only the shell
    // would leave the grandchild running.
    const auto r = runner.run({"/bin/sh", "-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, 500ms);
    EXPECT_EQ(r.end, ProcessResult::End::timedOut);

    const long pid = test::pidFromFile(pidFile);
    ASSERT_GT(pid, 0) << "the grandchild did not start";
    EXPECT_TRUE(test::processEndsSoon(pid)) << "grandchild " << pid << " still runs";
}

TEST(QtProcessRunnerGroup, WorkingFolderAndDiscardedOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtProcessRunner runner;
    const auto r = runner.run({"/bin/sh", "-c", "pwd; pwd >&2"}, 30s, ProcessOptions{dir.path().toStdString(), true});
    ASSERT_TRUE(r.succeeded()) << r.errorText;
    EXPECT_EQ(r.standardOutput, "");
    EXPECT_EQ(r.standardError, dir.path().toStdString() + "\n");

    // A working folder that does not exist: nothing runs.
    const auto missing = runner.run({"/bin/true"}, 30s, ProcessOptions{dir.filePath("nowhere").toStdString(), false});
    EXPECT_EQ(missing.end, ProcessResult::End::failedToStart);
}

} // namespace
} // namespace orvane
