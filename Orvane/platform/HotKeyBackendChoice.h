#pragma once
// The hot-key backend at start: X11 key grabs when an X display can be opened, else the
// simulated backend refusing every combination, so the operator is told the keys are not
// available. The line says which, for the operator log; the choice prints nothing itself (the log prints it once).

#include "Orvane/platform/HotKeyBackend.h"

#include <memory>
#include <string>

namespace orvane {

struct HotKeyBackendChoice {
    std::unique_ptr<HotKeyBackend> backend;
    bool isReal = false;
    std::string logLine;
};

HotKeyBackendChoice chooseHotKeyBackend();

} // namespace orvane
