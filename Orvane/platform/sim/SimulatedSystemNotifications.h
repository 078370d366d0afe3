#pragma once
// Notifications that tests send by hand.

#include "Orvane/platform/SystemNotifications.h"

namespace orvane {

class SimulatedSystemNotifications final : public SystemNotifications {
    Q_OBJECT

public:
    using SystemNotifications::SystemNotifications;
    void wake() { emit didWake(); }
    void setClock() { emit clockChanged(); }
};

} // namespace orvane
