/*
 * Runs real child programs through QtProcessRunner and checks how each end is reported, along with
 * exit code, output and error text; every run gets a fresh runner and its own time limit.
 */
#include "Orvane/platform/linux/QtProcessRunner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using End = ProcessResult::End;

TEST(QtProcessRunner, DrainsBothPipesWhileTheChildRuns)
{
    // Far more than a pipe holds on each side: a runner that read only at the end would stall
    // the child until its limit.
    QtProcessRunner runner;
    const auto r = runner.run(
        {"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2; exit 3"},
        60s);
    // A non-zero exit still counts as finished; it is the code 3 that makes succeeded() false.
    EXPECT_EQ(r.end, End::finished);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.standardOutput, std::string(300000, 'a'));
    EXPECT_EQ(r.standardError, std::string(200000, 'b'));
}

TEST(QtProcessRunner, ArgumentsArePassedAsTheyAreNotThroughAShell)
{
    QtProcessRunner runner;
    const auto r = runner.run({"/bin/echo", "a b", "$HOME", "; rm -rf x"}, 30s);
    ASSERT_TRUE(r.succeeded());
    // echo joins its arguments with single spaces; a shell would have expanded $HOME and ended the
    // command at the semicolon.
    EXPECT_EQ(r.standardOutput, "a b $HOME ; rm -rf x\n");
}

TEST(QtProcessRunner, EndsThatAreNotANormalExit)
{
    struct Case {
        std::vector<std::string> argv;
        std::chrono::milliseconds timeout;
        End end;
    };
    // The sleep outlasts its 200 ms limit by far; in the last case $$ is the shell's own pid, so
    // it dies by a signal.
    for (const auto& k :
         {Case{{"/bin/sleep", "30"}, 200ms, End::timedOut}, Case{{"/nonexistent/program"}, 30s, End::failedToStart},
          Case{{}, 30s, End::failedToStart}, Case{{"/bin/sh", "-c", "kill -9 $$"}, 30s, End::crashed}}) {
        QtProcessRunner runner;
        const auto r = runner.run(k.argv, k.timeout);
        // front() on the empty argv would be undefined, hence the label.
        EXPECT_EQ(r.end, k.end) << (k.argv.empty() ? "(empty)" : k.argv.front());
        EXPECT_FALSE(r.succeeded());
        EXPECT_FALSE(r.errorText.empty());
    }
}

} // namespace
} // namespace orvane
