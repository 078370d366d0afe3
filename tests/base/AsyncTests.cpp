/*
 * Tests how background results get back to their callbacks and how a serial queue orders
 * asynchronous operations. A manually driven runner holds the callbacks until the test runs them,
 * which makes each intermediate state observable without threads or waiting. The queue test builds
 * its operations on that same runner, so an operation stays unfinished until its callback is run.
 */
#include "Orvane/base/Async.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace orvane;

TEST(Async, ResultsOfBackgroundWorkReachTheirCallbackWhenTheRunnerRunsThem)
{
    ManualRunner runner;
    std::vector<std::string> seen;
    runInBackground(
        runner, [] { return std::make_unique<std::string>("first"); },
        [&](std::unique_ptr<std::string> text) { seen.push_back(*text); }); // a move-only result
    runInBackground(
        runner, [] { return 2; },
        [&](int n) {
            seen.push_back(std::to_string(n));
            runInBackground(
                runner, [] { return 3; }, [&](int m) { seen.push_back(std::to_string(m)); });
        });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(runner.pendingCount(), 2u);
    ASSERT_TRUE(runner.runNext());
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
    runner.runAll(); // includes the work a continuation started
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "2", "3"}));
    EXPECT_FALSE(runner.runNext());
}

TEST(Async, SerialQueueRunsOneOperationAtATimeInOrder)
{
    ManualRunner runner;
    SerialQueue queue;
    std::vector<std::string> log;
    auto operation = [&](std::string name) {
        // The name and `finished` are captured by value because the callback runs after the calls
        // that received them have returned.
        return [&, name](std::function<void()> finished) {
            log.push_back("start " + name);
            runInBackground(
                runner, [] { return 0; },
                [&, name, finished](int) {
                    log.push_back("end " + name);
                    finished();
                    // If this counted, it would end "b", which the first call has just started,
                    // and "instant" would be logged before "end b".
                    finished(); // a second call is ignored
                });
        };
    };
    queue.enqueue(operation("a"));
    queue.enqueue(operation("b"));
    // One that finishes at once, and one added while another runs.
    queue.enqueue([&](std::function<void()> finished) {
        log.push_back("instant");
        queue.enqueue(operation("c"));
        finished();
    });
    // "a" starts inside its own enqueue call; the others wait for its `finished`.
    EXPECT_EQ(log, (std::vector<std::string>{"start a"}));
    EXPECT_FALSE(queue.idle());
    runner.runAll();
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "end a", "start b", "end b", "instant", "start c", "end c"}));
    EXPECT_TRUE(queue.idle());
}
