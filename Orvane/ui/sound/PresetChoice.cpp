/*
 * Merges built-in and saved presets into one list and finds the one in use by name. The label and
 * the reference chain follow from that match; builtIn() and saved() split the list again by each
 * preset's own flag, not by its position.
 */
#include "Orvane/ui/sound/PresetChoice.h"

#include <algorithm>

namespace orvane {

namespace {
std::vector<PresetStore::Preset> where(const std::vector<PresetStore::Preset>& all, bool builtIn)
{
    std::vector<PresetStore::Preset> out;
    std::ranges::copy_if(all, std::back_inserter(out),
                         [&](const PresetStore::Preset& p) { return p.isBuiltIn == builtIn; });
    return out;
}
} // namespace

std::vector<PresetStore::Preset> PresetChoice::builtIn() const
{
    return where(presets, true);
}

std::vector<PresetStore::Preset> PresetChoice::saved() const
{
    return where(presets, false);
}

PresetChoice PresetChoice::make(std::vector<PresetStore::Preset> builtIns, std::vector<PresetStore::Preset> saved,
                                const std::string& presetName, const ProcessingChain& inUse)
{
    PresetChoice out;
    out.presets = std::move(builtIns);
    std::ranges::move(saved, std::back_inserter(out.presets));
    // Built-in presets come first in the list, so one of them wins over a saved preset of the same
    // name.
    const auto it =
        std::ranges::find_if(out.presets, [&](const PresetStore::Preset& p) { return p.name == presetName; });
    // With no match `current` stays empty and the reference is the flat chain.
    if (it == out.presets.end()) {
        out.label = "Custom";
        out.reference = ProcessingChain::flat();
        return out;
    }
    // An index rather than an iterator, so it still holds after the struct is copied.
    out.current = std::size_t(it - out.presets.begin());
    out.label = it->chain == inUse ? it->name : it->name + " (edited)";
    // The stored chain, even when the label says " (edited)": a reset goes back to the preset, not
    // to the edits.
    out.reference = it->chain;
    return out;
}

} // namespace orvane
