/*
 * Holds the console's rules as free functions: readers take a chain, while chain edits go through
 * ChainAccess and assign a whole changed copy. Band 0 is the low cut, and the seven sliders map to
 * bands 1 to 7, an offset that the slider functions and the reset share. An edit aimed at a band
 * the chain lacks changes nothing but still assigns the chain. Slider and master gains are stepped
 * and clamped here, whereas setBand writes what it is given.
 */
#include "Orvane/ui/sound/ConsoleEQ.h"

#include "Orvane/base/Defaults.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace orvane {

EQBody eqBodyFor(bool advanced, const ProcessingChain& chain)
{
    // Advanced wins whatever the layout; the chain's shape matters only when it is off.
    if (advanced)
        return EQBody::advanced;
    return chain.isGraphicLayout() ? EQBody::graphic : EQBody::shapedNote;
}

bool eqAdvanced(const Defaults& defaults)
{
    return defaults.boolValue(kEqAdvancedKey).value_or(false);
}

void setEqAdvanced(Defaults& defaults, bool on)
{
    defaults.set(kEqAdvancedKey, on);
}

// ---- graphic sliders ------------------------------------------------------------------------------

double graphicGain(const ProcessingChain& chain, int slider)
{
    const std::size_t band = std::size_t(slider) + 1;
    return band < chain.eqBands.size() ? chain.eqBands[band].gainDB : 0;
}

void setGraphicGain(const ChainAccess& chain, int slider, double gainDB)
{
    const std::size_t band = std::size_t(slider) + 1;
    chain.edit([&](ProcessingChain& c) {
        // Slider -1 would wrap round to band 0, the low cut, so negative sliders are refused
        // before the band index is used.
        if (slider >= 0 && band < c.eqBands.size())
            c.eqBands[band].gainDB = steppedValue(gainDB, kGraphicGainDB, kGraphicGainStep);
    });
}

std::string graphicGainText(double gainDB)
{
    return formatValue("%+.1f", gainDB);
}

std::string graphicFrequencyLabel(double hz)
{
    if (hz < 1000)
        return fmt::format("{}", std::int64_t(std::round(hz)));
    const double k = hz / 1000;
    // 1000 gives "1k" and 2500 gives "2.5k".
    if (k == std::trunc(k))
        return fmt::format("{}k", std::int64_t(k));
    return formatValue("%.1fk", k);
}

std::string graphicSpokenLabel(int slider)
{
    // The index is not checked, so callers must pass 0 to 6.
    const auto i = std::size_t(slider);
    return fmt::format("{}, {} hertz", graphicWords[i], std::int64_t(ProcessingChain::graphicFrequencies[i]));
}

// ---- keys ---------------------------------------------------------------------------------------------

bool eqIn(const ProcessingChain& chain)
{
    return !chain.eqBypass;
}

void setEqIn(const ChainAccess& chain, bool in)
{
    chain.edit([&](ProcessingChain& c) { c.eqBypass = !in; });
}

bool lowCutOn(const ProcessingChain& chain)
{
    // The key is the inverse of band 0's bypass; a chain without bands reads as off.
    return !chain.eqBands.empty() && !chain.eqBands[0].bypass;
}

void setLowCut(const ChainAccess& chain, bool on)
{
    chain.edit([&](ProcessingChain& c) {
        if (!c.eqBands.empty())
            c.eqBands[0].bypass = !on;
    });
}

std::string lowCutText(const ProcessingChain& chain)
{
    return formatValue("below %.0f Hz", chain.eqBands.empty() ? 0.0 : chain.eqBands[0].frequency);
}

void resetToReference(const ChainAccess& chain, const ProcessingChain& reference)
{
    // A reference that is not in the slider layout is converted first, so that its gains line up
    // with the seven sliders.
    const ProcessingChain r = reference.isGraphicLayout() ? reference : reference.convertedToGraphic();
    const std::vector<double> gains = r.graphicGains();
    chain.edit([&](ProcessingChain& c) {
        const std::size_t n = std::min<std::size_t>(gains.size(), 7);
        // Gain i lands in band i + 1, stopping at the shorter of the two; a reference gain of 14
        // is written as 12.
        for (std::size_t i = 0; i < n && i + 1 < c.eqBands.size(); ++i)
            c.eqBands[i + 1].gainDB = std::clamp(gains[i], kGraphicGainDB.lo, kGraphicGainDB.hi);
    });
    // Without a band 0 in the reference there is no low cut to copy, so only the gains have been
    // reset.
    if (r.eqBands.empty())
        return;
    chain.edit([&](ProcessingChain& c) {
        if (!c.eqBands.empty())
            c.eqBands[0].bypass = r.eqBands[0].bypass;
    });
    chain.edit([&](ProcessingChain& c) {
        if (!c.eqBands.empty())
            c.eqBands[0].frequency = r.eqBands[0].frequency;
    });
}

void useSliders(const ChainAccess& chain)
{
    // Replaces the whole chain with its converted form, so set() is called directly instead of
    // edit().
    chain.set(chain.get().convertedToGraphic());
}

std::vector<PresetKey> presetKeys(const std::vector<PresetStore::Preset>& presets, const std::string& current,
                                  const ProcessingChain& inUse)
{
    std::vector<PresetKey> keys;
    for (const auto& p : presets) {
        std::string upper = p.name;
        // Taking unsigned char matters: toupper is undefined for the negative values a plain char
        // may hold.
        std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        const bool isCurrent = p.name == current;
        // Lit needs the current preset's stored chain to equal the one in use, so an edit puts the
        // key out and restoring the exact values lights it again.
        keys.push_back({p.id(), upper, isCurrent, isCurrent && p.chain == inUse});
    }
    return keys;
}

// ---- band strips -------------------------------------------------------------------------------------

std::string bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::highPass:
        return "HPF";
    case BandKind::lowShelf:
        return "Lo shelf";
    case BandKind::parametric:
        return "Peak";
    case BandKind::highShelf:
        return "Hi shelf";
    case BandKind::lowPass:
        return "LPF";
    }
    return "";
}

bool bandHasGain(BandKind kind)
{
    return kind != BandKind::highPass && kind != BandKind::lowPass;
}

bool bandHasWidth(BandKind kind)
{
    return kind == BandKind::parametric;
}

std::string bandLampHelp(const ProcessingChain::EQBand& band)
{
    // The id counts from 0 and the text from 1, so id 2 prints as "Band 3".
    return fmt::format("Band {}{}", band.id + 1,
                       band.bypass ? " is out: click to put it in" : " is in: click to take it out");
}

std::string bandAccessibleLabel(const ProcessingChain::EQBand& band)
{
    return fmt::format("EQ band {}, {}", band.id + 1, bandKindName(band.kind));
}

std::string bandWidthText(double q)
{
    return formatValue("Q %.1f", q);
}

ProcessingChain::EQBand referenceBand(const ProcessingChain& reference, std::size_t k,
                                      const ProcessingChain::EQBand& band)
{
    // Falling back to the band itself means that going back to the reference leaves such a band as
    // it is.
    return k < reference.eqBands.size() ? reference.eqBands[k] : band;
}

void setBand(const ChainAccess& chain, std::size_t k, const ProcessingChain::EQBand& band)
{
    chain.edit([&](ProcessingChain& c) {
        // Replaces every field of the band, its id included, so start from a copy of the current
        // band.
        if (k < c.eqBands.size())
            c.eqBands[k] = band;
    });
}

void setMasterGain(const ChainAccess& chain, double gainDB)
{
    // 3.3 becomes 3.5, and 7 is held to 6.
    chain.edit([&](ProcessingChain& c) { c.masterGainDB = steppedValue(gainDB, kMasterGainDB, 0.5); });
}

} // namespace orvane
