/*
 * Turns the compressor's settings into knob descriptions and its gain reduction into a meter level
 * and a text. Each knob carries two closures: one reads the chain afresh, the other writes through
 * ChainAccess::edit. Both convert between the stored unit and the shown one, so a knob's range,
 * step and reset value are all in the shown unit.
 */
#include "Orvane/ui/sound/CompressorCard.h"

#include <algorithm>
#include <cmath>

namespace orvane {

bool compressorIn(const ProcessingChain& chain)
{
    return chain.compressor.enabled;
}

void setCompressorIn(const ChainAccess& chain, bool on)
{
    chain.edit([&](ProcessingChain& c) { c.compressor.enabled = on; });
}

std::vector<KnobSpec> compressorKnobs(const ChainAccess& chain, const ProcessingChain& reference)
{
    using Field = double ProcessingChain::Compressor::*;
    struct Row {
        const char* title;
        Field field;
        double scale; // shown = stored x scale
        ControlRange range;
        double step;
        bool logarithmic;
        const char* format;
        const char* toolTip;
    };
    const Row rows[] = {
        {"Threshold", &ProcessingChain::Compressor::thresholdDB, 1, {-40, 0}, 1, false, "%.0f dB", ""},
        {"Headroom",
         &ProcessingChain::Compressor::headroomDB,
         1,
         {0.1, 40},
         0.5,
         false,
         "%.1f dB",
         "dB above threshold to full limiting; lower = firmer compression (the compressor has no ratio control)"},
        {"Attack", &ProcessingChain::Compressor::attackSeconds, 1000, {1, 200}, 1, true, "%.0f ms", ""},
        {"Release", &ProcessingChain::Compressor::releaseSeconds, 1000, {10, 3000}, 10, true, "%.0f ms", ""},
        {"Make-up", &ProcessingChain::Compressor::makeupGainDB, 1, {-12, 12}, 0.5, false, "%+.1f dB", ""},
    };
    std::vector<KnobSpec> knobs;
    for (const Row& row : rows) {
        KnobSpec k{row.title,       row.range,  row.step,
                   row.logarithmic, row.format, reference.compressor.*row.field * row.scale,
                   row.toolTip,     {},         {}};
        // The row is captured by value because the table is gone once this function returns.
        k.get = [chain, row] { return chain.get().compressor.*row.field * row.scale; };
        k.set = [chain, row](double shown) {
            // Stepping and clamping come before the conversion: an attack of 12.4 rounds to 12 ms
            // and is stored as 0.012 s.
            const double v = steppedValue(shown, row.range, row.step);
            chain.edit([&](ProcessingChain& c) { c.compressor.*row.field = row.scale == 1 ? v : v / row.scale; });
        };
        knobs.push_back(std::move(k));
    }
    return knobs;
}

float gainReductionMeterLevel(float reductionDB)
{
    // No reduction gives -60, 10 dB gives -30, and 20 dB or more gives 0.
    return std::min(reductionDB, 20.0f) * 3.0f - 60.0f;
}

std::string gainReductionText(float reductionDB)
{
    return formatValue("%.1f dB", reductionDB);
}

} // namespace orvane
