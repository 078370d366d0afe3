/*
 * Probes for the ALSA sequencer, then builds the matching backend. The probe closes its own handle
 * again, so the caller still has to create the client and the input port on what it gets.
 */
#include "Orvane/platform/MidiBackendChoice.h"

#include "Orvane/platform/linux/AlsaMidiBackend.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"

namespace orvane {

MidiBackendChoice chooseMidiBackend()
{
    MidiBackendChoice choice;
    if (AlsaMidiBackend::available()) {
        choice.backend = std::make_unique<AlsaMidiBackend>();
        choice.isReal = true;
        choice.logLine = "MIDI: the ALSA sequencer";
    } else {
        choice.backend = std::make_unique<SimulatedMidiBackend>();
        choice.logLine = "MIDI: no ALSA sequencer on this machine; MIDI controllers are not heard";
    }
    return choice;
}

} // namespace orvane
