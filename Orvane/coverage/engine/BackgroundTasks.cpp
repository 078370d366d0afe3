/*
 * Runs work and then its continuation, either through the thread pool and the Qt event loop or by
 * hand from a queue.
 */
#include "Orvane/coverage/engine/BackgroundTasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace orvane {

void ThreadPoolTaskRunner::start(BackgroundWork work)
{
    QThreadPool::globalInstance()->start([work = std::move(work)] {
        MainContinuation next = work();
        QCoreApplication* app = QCoreApplication::instance();
        if (!next || !app)
            return;
        QMetaObject::invokeMethod(app, std::move(next), Qt::QueuedConnection);
    });
}

bool ManualTaskRunner::runAt(std::size_t index)
{
    if (index >= queue_.size())
        return false;
    // Taken out of the queue before it runs, so the work or its continuation can start further
    // tasks, which runAll then also runs.
    BackgroundWork work = std::move(queue_[index]);
    queue_.erase(queue_.begin() + std::ptrdiff_t(index));
    if (MainContinuation next = work())
        next();
    return true;
}

void ManualTaskRunner::runAll()
{
    while (runNext()) { }
}

} // namespace orvane
