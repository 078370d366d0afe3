#pragma once
// What a phone's Go Live or Go to Standby request came to. Main thread.

#include <string>

namespace orvane::control {

struct SetLiveOutcome {
    enum class Kind { ok, wrongCode, failed };
    Kind kind = Kind::ok;
    std::string message; // only for failed

    static SetLiveOutcome ok() { return {Kind::ok, {}}; }
    static SetLiveOutcome wrongCode() { return {Kind::wrongCode, {}}; }
    static SetLiveOutcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool operator==(const SetLiveOutcome&) const = default;
};

} // namespace orvane::control
