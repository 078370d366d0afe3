#pragma once
// The silent output on a PulseAudio server: installing loads a null sink named with the
// silent output's uid (a leftover one is unloaded first), removing unloads every null sink of
// that name. The server needs no administrator rights for this, so the request's shell command
// and script are not run; pactl does the work through the given process runner. The sink lasts
// until it is removed or the server stops.

#include "Orvane/platform/PrivilegedInstaller.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvane {

class ProcessRunner;

class PulseSilentOutputInstaller final : public PrivilegedInstaller {
public:
    PulseSilentOutputInstaller(ProcessRunner& runner, std::string sinkName, std::string description,
                               std::string pactl = "pactl");
    PrivilegedOutcome run(const PrivilegedRequest& request) override;

    // The index of every null-sink module in a `pactl list short modules` listing whose
    // sink_name argument is exactly `sinkName`.
    static std::vector<std::string> modulesOfSink(const std::string& listing, const std::string& sinkName);

private:
    PrivilegedOutcome unloadAll();

    ProcessRunner& runner_;
    std::string sinkName_;
    std::string description_;
    std::string pactl_;
    static constexpr std::chrono::seconds kTimeout{30};
};

} // namespace orvane
