#pragma once
// How a sequence step starts relative to the step before it. Stored as a one-key object:
// {"afterPrevious":{"gap":s}}, {"crossfade":{"seconds":s}}, {"waitForGo":{"autoContinueMinutes":n}}.

#include "Orvane/base/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace orvane {

struct StepStart {
    struct AfterPrevious {
        double gap = 0; // seconds of silence after the previous step
        bool operator==(const AfterPrevious&) const = default;
    };
    struct Crossfade {
        double seconds = 0; // overlap with the previous step
        bool operator==(const Crossfade&) const = default;
    };
    struct WaitForGo {
        std::optional<std::int64_t> autoContinueMinutes; // go on alone after this long
        bool operator==(const WaitForGo&) const = default;
    };

    std::variant<AfterPrevious, Crossfade, WaitForGo> value = AfterPrevious{};

    static StepStart afterPrevious(double gap) { return {AfterPrevious{gap}}; }
    static StepStart crossfade(double seconds) { return {Crossfade{seconds}}; }
    static StepStart waitForGo(std::optional<std::int64_t> minutes = std::nullopt) { return {WaitForGo{minutes}}; }

    Json toJson() const;
    static JsonResult<StepStart> fromJson(const Json& object);

    bool operator==(const StepStart&) const = default;
    // The case index, then the value; -0 hashes as 0, and the minutes of waitForGo add a
    // presence marker first.
    std::size_t hashValue() const;
};

} // namespace orvane

template <> struct std::hash<orvane::StepStart> {
    std::size_t operator()(const orvane::StepStart& s) const noexcept { return s.hashValue(); }
};
