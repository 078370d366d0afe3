#pragma once
// One system event as a service reports it; the application object turns each note into one
// system event row.

#include "Orvane/model/values/SystemEventOutcome.h"

#include <string>

namespace orvane {

struct SystemEventNote {
    std::string title; // what happened, one short line
    SystemEventOutcome outcome = SystemEventOutcome::ok;
    std::string source; // who or what caused it, e.g. "System" or "Operator"
    std::string detail; // possibly empty

    bool operator==(const SystemEventNote&) const = default;
};

} // namespace orvane
