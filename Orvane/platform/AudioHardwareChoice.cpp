/*
 * Tries one connection to PulseAudio and falls back to a simulated backend with a single stereo
 * output plugged in, so the result holds hardware on either path.
 */
#include "Orvane/platform/AudioHardwareChoice.h"

#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"

namespace orvane {

AudioHardwareChoice chooseAudioHardware(MainExecutor& executor)
{
    AudioHardwareChoice choice;
    std::string why;
    if (auto real = PulseAudioHardware::connect(&why)) {
        // The description has to be read first, because the move on the next line leaves `real`
        // null.
        choice.logLine = "Audio devices: " + real->description();
        choice.hardware = std::move(real);
        choice.isReal = true;
    } else {
        auto sim = std::make_unique<SimulatedAudioHardware>(&executor);
        SimulatedDevice output;
        output.uid = "orvane-simulated-output";
        output.name = "Simulated Output";
        output.outputChannels = 2;
        output.transportType = audioTransport::virtualDevice;
        sim->plug(output);
        choice.logLine = "Audio devices: simulated (" + why + ")";
        choice.hardware = std::move(sim);
    }
    return choice;
}

} // namespace orvane
