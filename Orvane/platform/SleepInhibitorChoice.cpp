/*
 * Looks for the login manager on the system bus and hands that same connection to the real
 * inhibitor. No lock is requested here; that is left to acquire() on the returned object.
 */
#include "Orvane/platform/SleepInhibitorChoice.h"

#include "Orvane/platform/linux/LogindSleepInhibitor.h"
#include "Orvane/platform/sim/SimulatedSleepInhibitor.h"

#include <QDBusConnectionInterface>

namespace orvane {

SleepInhibitorChoice chooseSleepInhibitor()
{
    SleepInhibitorChoice choice;
    QDBusConnection bus = QDBusConnection::systemBus();
    const bool present = bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value();
    if (present) {
        choice.inhibitor = std::make_unique<LogindSleepInhibitor>(bus);
        choice.isReal = true;
        choice.logLine = "Idle sleep: the login manager's inhibitor lock";
    } else {
        auto refusing = std::make_unique<SimulatedSleepInhibitor>();
        // Set before the object is handed over as a plain SleepInhibitor, through which the field
        // can no longer be reached.
        refusing->grants = false;
        choice.inhibitor = std::move(refusing);
        choice.logLine = "Idle sleep: no login manager on the system bus; sleep cannot be prevented";
    }
    return choice;
}

} // namespace orvane
