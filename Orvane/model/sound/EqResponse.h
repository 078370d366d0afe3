#pragma once
// The response in dB of an EQ (its bands, global gain and bypass) at one frequency, as the
// engine's filters produce it: each active band one biquad at 48 kHz.

#include "Orvane/base/BiquadMath.h"
#include "Orvane/model/sound/ProcessingChain.h"

#include <vector>

namespace orvane {

// The biquad filter kind that runs a band of this kind.
biquad::FilterKind filterKind(ProcessingChain::EQBand::Kind kind);

double eqResponseDB(const std::vector<ProcessingChain::EQBand>& bands, double globalGainDB, bool bypass,
                    double frequencyHz);

inline double eqResponseDB(const ProcessingChain& chain, double frequencyHz)
{
    return eqResponseDB(chain.eqBands, chain.eqGlobalGainDB, chain.eqBypass, frequencyHz);
}

} // namespace orvane
