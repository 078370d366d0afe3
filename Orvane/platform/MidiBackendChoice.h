#pragma once
// The MIDI backend at start: the ALSA sequencer when this machine has one, else the simulated
// backend with no sources, so MIDI control hears nothing. The line says which, for the
// operator log; the choice prints nothing itself (the log prints it once).

#include "Orvane/platform/MidiBackend.h"

#include <memory>
#include <string>

namespace orvane {

struct MidiBackendChoice {
    std::unique_ptr<MidiBackend> backend;
    bool isReal = false;
    std::string logLine;
};

MidiBackendChoice chooseMidiBackend();

} // namespace orvane
