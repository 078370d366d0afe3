#pragma once
// Work that waits for a window's first paint: afterFirstPaint runs a function once the window's
// first paint has finished (from the event loop, after the paint in progress), so that start-up
// work the first window does not show does not hold it up. announceFirstPaint, for the
// start-up benchmark (ORVANE_ANNOUNCE_FIRST_PAINT=1, and its bare Qt window), prints the line
// "first paint" on stderr at that moment. Main thread.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

namespace orvane {

inline void afterFirstPaint(QWidget& window, std::function<void()> then)
{
    struct Watch final : QObject {
        Watch(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) { }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                // After the paint in progress has finished; bound to the window.
                QTimer::singleShot(0, watched, std::move(then_));
                deleteLater();
            }
            return false;
        }
        std::function<void()> then_;
    };
    window.installEventFilter(new Watch(&window, std::move(then)));
}

inline void announceFirstPaint(QWidget& window)
{
    afterFirstPaint(window, [] {
        std::fputs("first paint\n", stderr);
        std::fflush(stderr);
    });
}

} // namespace orvane
