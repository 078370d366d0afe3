#pragma once
// For the start-up benchmark (ORVANE_ANNOUNCE_FIRST_PAINT=1, and its bare Qt window): the
// line "first paint" on stderr once the window's first paint has finished. Main thread.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace orvane {

inline void announceFirstPaint(QWidget& window)
{
    struct Watch final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                // After the paint in progress has finished.
                QTimer::singleShot(0, [] {
                    std::fputs("first paint\n", stderr);
                    std::fflush(stderr);
                });
                deleteLater();
            }
            return false;
        }
    };
    window.installEventFilter(new Watch(&window));
}

} // namespace orvane
