#pragma once
// The command-line client of the control socket (orvane-ctl): turns its arguments into one
// request, sends it and prints the answer: the message on standard output and exit 0, or the
// refusal on standard error and exit 1 (2 for wrong arguments). With no server yet it keeps
// trying, 100 times 100 ms apart, then says Orvane isn't ready.

#include "Orvane/base/Clock.h"
#include "Orvane/control/ControlProtocol.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* kControlUsage =
    "Usage: orvane-ctl COMMAND\n"
    "  play-button N        play Quick Board button N (1-9)\n"
    "  play ID [TITLE]      play the announcement or sequence with this id\n"
    "  items [TEXT]         list the announcements and sequences (whose title holds TEXT)\n"
    "  stop-all             stop everything\n"
    "  hold | resume        hold or resume the schedule\n"
    "  go-live              go Live\n"
    "  standby [--code C]   go to Standby (the setup code when the volunteer lock is on)\n";

// The request of the arguments (without the program name), or the usage error.
std::expected<ControlRequest, std::string> controlRequestFor(const std::vector<std::string>& args);

struct ControlExchange {
    // Sends one request line and returns the answer line; none when no server answers the
    // connection (not there yet); "" when one accepted it but gave no answer.
    std::function<std::optional<std::string>(const std::string& line)> send;
    std::function<void(Milliseconds)> sleep;
};

int runControlClient(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const ControlExchange& exchange);

// The real exchange over the control socket at this path (blocking).
ControlExchange socketExchange(const std::filesystem::path& socketPath);

} // namespace orvane
