#pragma once
// Waiting on the main thread for what a coverage session does in the background, for the
// tests and benchmarks that drive a session the way the planner does. Main thread.

#include "Orvane/coverage/engine/CoverageSession.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace orvane {

// Runs the event loop until the session has every pole's shadow and no estimate runs, or until
// `limit` has passed; true when it settled. Woken by the session's signals, each check queued so
// that it sees the session after the sender has finished its step.
inline bool waitUntilSettled(CoverageSession& session, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    bool settled = false;
    const auto check = [&] {
        if (session.pendingShadows().empty() && !session.estimating()) {
            settled = true;
            loop.quit();
        }
    };
    QObject::connect(&session, &CoverageSession::pendingShadowsChanged, &loop, check, Qt::QueuedConnection);
    QObject::connect(&session, &CoverageSession::estimatingChanged, &loop, check, Qt::QueuedConnection);
    QTimer::singleShot(0, &loop, check);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return settled;
}

} // namespace orvane
