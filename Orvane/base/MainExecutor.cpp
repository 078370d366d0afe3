#include "Orvane/base/MainExecutor.h"

#include <QObject>
#include <QTimer>

namespace orvane {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>())
{
}
QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

TaskId QtMainExecutor::postDelayed(Milliseconds delay, std::function<void()> task)
{
    return start(delay, false, std::move(task));
}

TaskId QtMainExecutor::repeating(Milliseconds interval, std::function<void()> task)
{
    return start(interval, true, std::move(task));
}

TaskId QtMainExecutor::start(Milliseconds interval, bool repeat, std::function<void()> task)
{
    const TaskId id = nextId_++;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, repeat, task = std::move(task)] {
        if (!repeat) {
            auto it = timers_.find(id);
            if (it != timers_.end()) {
                it->second->deleteLater();
                timers_.erase(it);
            }
        }
        task();
    });
    timers_[id] = timer;
    timer->start(std::chrono::milliseconds(std::max<Milliseconds::rep>(0, interval.count())));
    return id;
}

void QtMainExecutor::cancel(TaskId id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

TaskId FakeExecutor::add(TimePoint due, Milliseconds interval, bool repeat, std::function<void()> fn)
{
    const TaskId id = nextId_++;
    tasks_.emplace(id, Task{due, interval, repeat, std::move(fn)});
    return id;
}

void FakeExecutor::post(std::function<void()> task)
{
    add(clock_.now(), Milliseconds(0), false, std::move(task));
}

TaskId FakeExecutor::postDelayed(Milliseconds delay, std::function<void()> task)
{
    return add(clock_.now() + delay, delay, false, std::move(task));
}

TaskId FakeExecutor::repeating(Milliseconds interval, std::function<void()> task)
{
    // A zero interval would spin forever on a fake clock.
    const Milliseconds step = std::max(interval, Milliseconds(1));
    return add(clock_.now() + step, step, true, std::move(task));
}

void FakeExecutor::cancel(TaskId id)
{
    tasks_.erase(id);
}

bool FakeExecutor::runNextDue(TimePoint limit)
{
    // Earliest due first; ties in the order they were added.
    auto next = tasks_.end();
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->second.due <= limit && (next == tasks_.end() || it->second.due < next->second.due))
            next = it;
    }
    if (next == tasks_.end())
        return false;
    if (next->second.due > clock_.now())
        clock_.set(next->second.due);
    std::function<void()> fn = next->second.fn;
    if (next->second.repeat) {
        next->second.due += next->second.interval;
    } else {
        tasks_.erase(next);
    }
    fn();
    return true;
}

void FakeExecutor::runPending()
{
    while (runNextDue(clock_.now())) { }
}

void FakeExecutor::advance(Milliseconds by)
{
    const TimePoint target = clock_.now() + by;
    while (runNextDue(target)) { }
    clock_.set(target);
}

} // namespace orvane
