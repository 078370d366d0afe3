// The Qt main executor on a real event loop: long delays are held in steps and never run early.

#include "Orvane/base/MainExecutor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "orvane-base-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` holds or `limit` passes.
template <class Done> void spin(std::chrono::milliseconds limit, Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtMainExecutor, DelaysBeyondATimersRangeDoNotRunEarly)
{
    application();
    QtMainExecutor exec;
    // 25 days no longer fits a timer's int; 2^32 ms + 100 ms wraps to 100 ms.
    const std::chrono::milliseconds delays[] = {std::chrono::days(25), std::chrono::days(49),
                                                std::chrono::milliseconds((1LL << 32) + 100)};
    int ran = 0;
    for (auto delay : delays)
        exec.postDelayed(delay, [&] { ++ran; });
    exec.postDelayed(300ms, [] {});
    spin(2s, [&] { return exec.pendingCount() == std::size(delays); });
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(exec.pendingCount(), std::size(delays));
}

TEST(QtMainExecutor, ALongDelayRunsAfterItsStepsAndCanBeCancelledBetweenThem)
{
    application();
    QtMainExecutor exec(5ms); // steps of 5 ms stand in for steps of a day
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfter = -1;
    bool cancelledRan = false;
    exec.postDelayed(60ms, [&] { ranAfter = clock.elapsed(); });
    const TaskId cancelled = exec.postDelayed(60ms, [&] { cancelledRan = true; });
    exec.postDelayed(12ms, [&] { exec.cancel(cancelled); });
    int ticks = 0;
    const TaskId tick = exec.repeating(20ms, [&] { ++ticks; });
    spin(10s, [&] { return ranAfter >= 0 && ticks >= 3; });
    exec.cancel(tick);
    EXPECT_GE(ranAfter, 60);
    EXPECT_FALSE(cancelledRan);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(exec.pendingCount(), 0u);
}

} // namespace
