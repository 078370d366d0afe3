/*
 * Tries espeak-ng once at start and keeps the outcome as a factory, so each later call of make
 * creates its own synthesizer.
 */
#include "Orvane/platform/SpeechSynthesizerChoice.h"

#include "Orvane/platform/linux/EspeakSpeechSynthesizer.h"
#include "Orvane/platform/sim/SimulatedSpeechSynthesizer.h"

namespace orvane {

SpeechSynthesizerChoice chooseSpeechSynthesizer()
{
    SpeechSynthesizerChoice choice;
    std::string why;
    // The result serves only as a test and is not kept; on failure, why supplies the reason for
    // the log line.
    if (EspeakSpeechSynthesizer::create(&why)) {
        choice.make = [] { return std::unique_ptr<SpeechSynthesizer>(EspeakSpeechSynthesizer::create()); };
        choice.isReal = true;
        choice.logLine = "System voices: espeak-ng";
    } else {
        choice.make = [] { return std::unique_ptr<SpeechSynthesizer>(std::make_unique<SimulatedSpeechSynthesizer>()); };
        choice.logLine = "System voices: none (" + why + ")";
    }
    return choice;
}

} // namespace orvane
