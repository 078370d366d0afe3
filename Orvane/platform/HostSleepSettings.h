#pragma once
// The host's power management settings that decide whether it can sleep on its own or comes
// back after a power cut, by the names the power management tool lists them under:
// "sleep" (system sleep after that many idle minutes, "0" = never) and "autorestart"
// ("1" = start again after a power failure). A setting the host does not reveal is absent.

#include <map>
#include <string>

namespace orvane {

class HostSleepSettings {
public:
    virtual ~HostSleepSettings() = default;
    // Blocks while the settings are read (child processes, bus calls): call off the main thread.
    virtual std::map<std::string, std::string> settings() = 0;
};

} // namespace orvane
