#pragma once
// The command-line client of the control socket (orvane-ctl): turns its arguments into one
// request, sends it and prints the answer: the message on standard output and exit 0, or the
// refusal on standard error and exit 1 (2 for wrong arguments). With no server yet it keeps
// trying, 100 times 100 ms apart, then says Orvane isn't ready. A socket it may not open (it
// belongs to another user) ends the run at once with that refusal.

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

inline constexpr const char* kControlAccessRefusedText =
    "Access to Orvane's control socket was refused: only the user running Orvane may use it.";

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
    enum class Failure {
        noServer,      // nothing answers the connection (not there yet)
        accessRefused, // the socket is there but this user may not connect
    };
    // Sends one request line and returns the answer line ("" when a server accepted it but
    // gave no answer), or why no server could be reached.
    std::function<std::expected<std::string, Failure>(const std::string& line)> send;
    std::function<void(Milliseconds)> sleep;
};

int runControlClient(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const ControlExchange& exchange);

// Where the client looks for the socket: "$XDG_RUNTIME_DIR/orvane/control" as the variable
// says, without the checks a server makes of the folder (a folder of another user is then
// reported as refused access, not taken for a missing server); the server's path without it.
std::filesystem::path clientSocketPath();

// The real exchange over the control socket at this path (blocking).
ControlExchange socketExchange(const std::filesystem::path& socketPath);

} // namespace orvane
