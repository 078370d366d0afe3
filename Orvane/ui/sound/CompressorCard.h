#pragma once
// The compressor card's rules: the COMP IN key, the five knobs (attack and release shown in
// milliseconds, stored in seconds) with their reset values from the reference chain, and the
// gain-reduction row (each dB of reduction moves the meter 3 dB; 20 dB or more fills it). Main
// thread for the edits.

#include "Orvane/ui/sound/ChainAccess.h"
#include "Orvane/ui/sound/ControlValues.h"

#include <functional>
#include <string>
#include <vector>

namespace orvane {

// One labelled knob: what it shows and edits.
struct KnobSpec {
    std::string title;
    ControlRange range;
    double step = 0;
    bool logarithmic = false;
    std::string format;
    double resetTo = 0;
    std::string toolTip;
    std::function<double()> get;
    // Stepped and held to the range, then written.
    std::function<void(double)> set;
};

bool compressorIn(const ProcessingChain& chain);
void setCompressorIn(const ChainAccess& chain, bool on);
std::vector<KnobSpec> compressorKnobs(const ChainAccess& chain, const ProcessingChain& reference);

inline constexpr int kGainReductionSegments = 24;
// The level fed to the meter: min(g, 20) x 3 - 60 dB.
float gainReductionMeterLevel(float reductionDB);
// "%.1f dB".
std::string gainReductionText(float reductionDB);

} // namespace orvane
