#pragma once
// The application's audio hardware at start: the sound server of the session when one
// answers, else the simulated devices. The line says which, for the operator log; the choice prints nothing itself (the
// log prints it once).

#include "Orvane/platform/AudioHardware.h"

#include <memory>

namespace orvane {

class MainExecutor;

struct AudioHardwareChoice {
    std::unique_ptr<AudioHardware> hardware;
    bool isReal = false;
    std::string logLine;
};

// `executor` delivers the simulated backend's notifications; it must outlive the result.
AudioHardwareChoice chooseAudioHardware(MainExecutor& executor);

} // namespace orvane
