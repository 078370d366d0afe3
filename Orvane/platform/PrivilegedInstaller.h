#pragma once
// Runs an installation step that changes the system's audio plug-ins with administrator
// rights: the system asks the operator for an administrator's name and password. Blocks for as
// long as that and the step take, so it is called off the main thread.

#include <optional>
#include <string>

namespace orvane {

struct PrivilegedRequest {
    enum class Action { install, remove };
    Action action = Action::install;
    // The shell command the step consists of.
    std::string command;
    // The same command wrapped as a script for the system's script runner.
    std::string script;

    bool operator==(const PrivilegedRequest&) const = default;
};

struct PrivilegedOutcome {
    // Set when the runner could not be started: the start error's description.
    std::optional<std::string> startError;
    int exitStatus = 0;
    // Everything the runner wrote to its standard error, as bytes.
    std::string standardError;

    bool operator==(const PrivilegedOutcome&) const = default;
};

class PrivilegedInstaller {
public:
    virtual ~PrivilegedInstaller() = default;
    virtual PrivilegedOutcome run(const PrivilegedRequest& request) = 0;
};

} // namespace orvane
