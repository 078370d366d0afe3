/*
 * Uses X11 key grabs when that backend opens, and otherwise a simulated one set to refuse, so the
 * caller gets a backend object either way.
 */
#include "Orvane/platform/HotKeyBackendChoice.h"

#include "Orvane/platform/linux/X11HotKeyBackend.h"
#include "Orvane/platform/sim/SimulatedHotKeyBackend.h"

namespace orvane {

HotKeyBackendChoice chooseHotKeyBackend()
{
    HotKeyBackendChoice choice;
    if (auto x11 = X11HotKeyBackend::open()) {
        choice.backend = std::move(x11);
        choice.isReal = true;
        choice.logLine = "Global hot keys: X11 key grabs";
    } else {
        auto refusing = std::make_unique<SimulatedHotKeyBackend>();
        // Must be set before the move, which leaves `refusing` null.
        refusing->refuseAll = true;
        choice.backend = std::move(refusing);
        choice.logLine = "Global hot keys: no X display; hot keys are not available";
    }
    return choice;
}

} // namespace orvane
