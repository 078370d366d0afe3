/*
 * Computes an EQ curve one frequency at a time by adding up, in dB, the gain of each active band
 * and the global gain. Bypassing the whole EQ gives 0 dB, global gain included.
 */
#include "Orvane/model/sound/EqResponse.h"

#include "Orvane/base/BiquadMath.h"

namespace orvane {
biquad::FilterKind filterKind(ProcessingChain::EQBand::Kind kind)
{
    using K = ProcessingChain::EQBand::Kind;
    switch (kind) {
    case K::highPass:
        return biquad::FilterKind::highPass;
    case K::lowShelf:
        return biquad::FilterKind::lowShelf;
    case K::parametric:
        return biquad::FilterKind::parametric;
    case K::highShelf:
        return biquad::FilterKind::highShelf;
    case K::lowPass:
        return biquad::FilterKind::lowPass;
    }
    // Reached only by a value outside the enumerators.
    return biquad::FilterKind::parametric;
}

double eqResponseDB(const std::vector<ProcessingChain::EQBand>& bands, double globalGainDB, bool bypass,
                    double frequencyHz)
{
    if (bypass)
        return 0;
    // The phase depends on the frequency alone, so one value serves all bands.
    const biquad::Phase phase = biquad::phaseAt(frequencyHz);
    double sum = globalGainDB;
    for (const auto& band : bands) {
        if (band.bypass)
            continue;
        const auto k = biquad::coefficients(filterKind(band.kind), band.frequency, band.gainDB, band.q);
        // Filters in series multiply their magnitudes, which is a sum in dB.
        sum += biquad::magnitudeDB(k, phase);
    }
    return sum;
}

} // namespace orvane
