#pragma once
// The sleep inhibitor at start: the login manager's lock when the system bus has a login
// manager, else a stand-in that refuses, so that Go Live warns that sleep is not prevented.
// The line says which, for the operator log; the choice prints nothing itself (the log prints it once).

#include "Orvane/platform/SleepInhibitor.h"

#include <memory>
#include <string>

namespace orvane {

struct SleepInhibitorChoice {
    std::unique_ptr<SleepInhibitor> inhibitor;
    bool isReal = false;
    std::string logLine;
};

SleepInhibitorChoice chooseSleepInhibitor();

} // namespace orvane
