#pragma once
// A control-surface action's refusal: its text alone is what the caller shows.

#include <string>

namespace orvane {

struct ActionRefused {
    std::string message;
    bool operator==(const ActionRefused&) const = default;
};

inline constexpr const char* kNotReadyText = "Orvane isn't ready yet. Try again in a moment.";

} // namespace orvane
