/*
 * Runs background work on Qt's pool or by hand from a queue, and chains asynchronous operations.
 * In SerialQueue both enqueue and the finished callback lead to pump, which starts an operation
 * only while none is running.
 */
#include "Orvane/base/Async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace orvane {

void ThreadPoolRunner::start(BackgroundWork work)
{
    QThreadPool::globalInstance()->start([work = std::move(work)] {
        MainContinuation next = work();
        QCoreApplication* app = QCoreApplication::instance();
        if (!next || !app)
            return;
        QMetaObject::invokeMethod(app, std::move(next), Qt::QueuedConnection);
    });
}

BackgroundRunner& sharedBackgroundRunner()
{
    static ThreadPoolRunner runner;
    return runner;
}

bool ManualRunner::runNext()
{
    if (queue_.empty())
        return false;
    // Taken off the queue before it runs, because the work or its continuation may queue more.
    BackgroundWork work = std::move(queue_.front());
    queue_.pop_front();
    if (MainContinuation next = work())
        next();
    return true;
}

void ManualRunner::runAll()
{
    while (runNext()) { }
}

void SerialQueue::enqueue(Operation operation)
{
    waiting_.push_back(std::move(operation));
    pump();
}

void SerialQueue::pump()
{
    // A loop rather than recursion: operations that finish at once do not deepen the stack.
    if (pumping_)
        return;
    pumping_ = true;
    while (!running_ && !waiting_.empty()) {
        Operation operation = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        // Only the first call of an operation's `finished` counts.
        auto called = std::make_shared<bool>(false);
        operation([this, called] {
            if (*called)
                return;
            *called = true;
            // If the operation finishes inside its own call, pumping_ is still true, so the nested
            // pump returns and the loop goes on; if it finishes later, pump restarts the loop.
            running_ = false;
            pump();
        });
    }
    pumping_ = false;
}

} // namespace orvane
