#pragma once
// The system voices at start: espeak-ng when it loads with its voice data, else a stand-in
// with no voices that speaks nothing (generation then reports that the voice produced no
// audio). The line says which, for the operator log; the choice prints nothing itself (the log prints it once).

#include "Orvane/platform/SpeechSynthesizer.h"

#include <functional>
#include <memory>
#include <string>

namespace orvane {

struct SpeechSynthesizerChoice {
    // Makes one synthesizer for one generation or voice listing.
    std::function<std::unique_ptr<SpeechSynthesizer>()> make;
    bool isReal = false;
    std::string logLine;
};

SpeechSynthesizerChoice chooseSpeechSynthesizer();

} // namespace orvane
