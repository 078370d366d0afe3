/*
 * Sorts sound levels into coverage bands and gives each band its heat-map colour.
 */
#include "Orvane/coverage/engine/CoverageTypes.h"

namespace orvane {

std::optional<CoverageBand> coverageBandFromRaw(int raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return CoverageBand(raw);
}

CoverageBand classifyCoverage(float levelDB, double ambientDB)
{
    // A level on a limit takes the higher band: against 70 dB of noise, 76 is clear, 85 strong and
    // 95 tooLoud. From 80 dB of noise up strong disappears, as ambient plus 15 reaches 95.
    const double level = levelDB;
    if (level < ambientDB)
        return CoverageBand::lost;
    if (level < ambientDB + 6)
        return CoverageBand::audible;
    if (level < ambientDB + 15)
        return CoverageBand::clear;
    if (levelDB < 95.0f)
        return CoverageBand::strong;
    return CoverageBand::tooLoud;
}

const std::array<BandColor, 5>& coverageBandColors()
{
    static const std::array<BandColor, 5> colors{{
        {20, 26, 34, 120},
        {240, 191, 42, 140},
        {92, 201, 127, 140},
        {31, 154, 107, 140},
        {224, 73, 60, 175},
    }};
    return colors;
}

} // namespace orvane
