#pragma once
// What the engine reports of one step of a playing sequence: it started, it ended with an
// outcome, or the sequence waits before it (for GO, or held by a higher tier).

#include "Orvane/model/values/PlayOutcome.h"

#include <variant>

namespace orvane {

struct StepEvent {
    struct Started {
        bool operator==(const Started&) const = default;
    };
    struct Ended {
        PlayOutcome outcome = PlayOutcome::played;
        bool operator==(const Ended&) const = default;
    };
    struct Waiting {
        bool held = false;
        bool operator==(const Waiting&) const = default;
    };
    std::variant<Started, Ended, Waiting> value;

    static StepEvent started() { return {Started{}}; }
    static StepEvent ended(PlayOutcome outcome) { return {Ended{outcome}}; }
    static StepEvent waiting(bool held) { return {Waiting{held}}; }
    bool operator==(const StepEvent&) const = default;
};

} // namespace orvane
