// The Qt main executor on a real event loop: long delays are held in steps and never run early;
// a task may post its successor or cancel itself from within.

#include "Orvane/base/MainExecutor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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

// Counts the timer events of every object of the main thread while it lives.
class TimerEvents : public QObject {
public:
    TimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Timer;
        return false;
    }
};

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

TEST(QtMainExecutor, ATaskPostsItsSuccessorAndARepeatingTaskCancelsItselfFromWithin)
{
    application();
    QtMainExecutor exec;
    // A clock's tick: each run posts the next one.
    int ticks = 0;
    std::function<void()> tick = [&] {
        if (++ticks < 20)
            exec.postDelayed(1ms, tick);
    };
    exec.postDelayed(1ms, tick);
    int repeats = 0;
    TaskId repeating = 0;
    repeating = exec.repeating(2ms, [&] {
        if (++repeats == 3)
            exec.cancel(repeating);
    });
    spin(10s, [&] { return ticks == 20 && repeats >= 3 && exec.pendingCount() == 0; });
    // Done, nothing more fires: a stopped task stays stopped and no timer of a finished one runs on.
    TimerEvents timers;
    spin(50ms, [] { return false; });
    EXPECT_EQ(timers.count, 0);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(exec.pendingCount(), 0u);
}

} // namespace
