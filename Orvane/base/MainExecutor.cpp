/*
 * Runs tasks later in two ways: from Qt timer events, and from a fake clock moved by hand. In the
 * Qt one a timer event passes from TimerOwner to fired, which finds the task by its timer id and
 * either re-arms it or runs it, so tasks_ and byTimer_ have to change together. The fake one picks
 * the earliest due task at each step. Both settle a task's next turn or its removal before calling
 * it.
 */
#include "Orvane/base/MainExecutor.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>

namespace orvane {

// Owns the executor's timers on the event loop and hands their events back to it.
class QtMainExecutor::TimerOwner final : public QObject {
public:
    explicit TimerOwner(QtMainExecutor& executor) : executor_(executor) { }

protected:
    void timerEvent(QTimerEvent* event) override { executor_.fired(event->timerId()); }

private:
    QtMainExecutor& executor_;
};

// A step of at least 1 ms keeps a long delay from re-arming zero-length timers over and over.
QtMainExecutor::QtMainExecutor(Milliseconds longestStep)
    : longestStep_(std::max(longestStep, Milliseconds(1))), context_(std::make_unique<TimerOwner>(*this))
{
}
// Defined here because unique_ptr needs the complete TimerOwner to delete it.
QtMainExecutor::~QtMainExecutor() = default;

// Goes through Qt's event queue, not tasks_, so a posted task has no id to cancel and pendingCount
// leaves it out.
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
    interval = std::max(interval, Milliseconds(0));
    auto& added = tasks_[id] = Task{0, std::chrono::steady_clock::now() + interval, interval, repeat, std::move(task)};
    arm(id, added);
    return id;
}

void QtMainExecutor::arm(TaskId id, Task& task)
{
    disarm(task);
    // Rounded up, so that a remainder of 0.4 ms waits 1 ms instead of firing early. With 24-hour
    // steps, a 60-hour delay takes timers of 24, 24 and 12 hours.
    const auto left = std::chrono::ceil<Milliseconds>(task.due - std::chrono::steady_clock::now());
    task.timer = context_->startTimer(std::clamp(left, Milliseconds(0), longestStep_), Qt::PreciseTimer);
    if (task.timer)
        byTimer_[task.timer] = id;
}

void QtMainExecutor::disarm(Task& task)
{
    if (!task.timer)
        return;
    context_->killTimer(task.timer);
    byTimer_.erase(task.timer);
    task.timer = 0;
}

void QtMainExecutor::fired(int timer)
{
    // A timer no waiting task holds is stopped.
    const auto owner = byTimer_.find(timer);
    const auto it = owner == byTimer_.end() ? tasks_.end() : tasks_.find(owner->second);
    if (it == tasks_.end()) {
        context_->killTimer(timer);
        if (owner != byTimer_.end())
            byTimer_.erase(owner);
        return;
    }
    const TaskId id = it->first;
    Task& task = it->second;
    const auto now = std::chrono::steady_clock::now();
    if (now < task.due) {
        arm(id, task); // one step of a long delay
        return;
    }
    std::function<void()> fn = task.fn; // the task may cancel itself
    if (task.repeat) {
        // Counting from the old due time avoids drift: due at 1000 with interval 100, a run at
        // 1050 sets 1100, while a run at 1250 sets 1350.
        task.due += task.interval;
        if (task.due <= now) // missed turns are not made up
            task.due = now + task.interval;
        arm(id, task);
    } else {
        disarm(task);
        tasks_.erase(it);
    }
    // Called last, as the task may change tasks_ and leave the references above dangling.
    fn();
}

void QtMainExecutor::cancel(TaskId id)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end())
        return;
    disarm(it->second);
    tasks_.erase(it);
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

// Runs at most one task, so that whatever it adds or cancels counts in the next search.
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
    // An overdue task runs at the current time; the clock is not set back for it.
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
    // Ends once nothing is due; a task that posts itself again each time would keep this going.
    while (runNextDue(clock_.now())) { }
}

void FakeExecutor::advance(Milliseconds by)
{
    // Advancing 250 ms with a task repeating every 100 ms runs it at 100 and 200, then leaves the
    // clock at 250 and the next turn at 300.
    const TimePoint target = clock_.now() + by;
    while (runNextDue(target)) { }
    clock_.set(target);
}

} // namespace orvane
