#pragma once
// The two notifications of the computer the schedule listens to: the computer woke from sleep,
// and the wall clock was set (by hand, by time synchronisation or a time-zone change). Both are
// delivered on the main thread.

#include <QObject>

namespace orvane {

class SystemNotifications : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemNotifications() override = default;

signals:
    void didWake();
    void clockChanged();
};

} // namespace orvane
