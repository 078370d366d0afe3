#pragma once
// What the Sound page derives from the presets each time it is drawn: the list (built-in
// first, then the saved ones), the current preset (the first of that name), its label (the
// name, with " (edited)" unless its chain equals the one in use exactly, or "Custom") and the
// reference chain that RESET and the reset values return to. Any thread.

#include "Orvane/model/sound/PresetStore.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct PresetChoice {
    std::vector<PresetStore::Preset> presets;
    std::optional<std::size_t> current;
    std::string label;
    ProcessingChain reference;

    std::vector<PresetStore::Preset> builtIn() const;
    std::vector<PresetStore::Preset> saved() const;

    static PresetChoice make(std::vector<PresetStore::Preset> builtIns, std::vector<PresetStore::Preset> saved,
                             const std::string& presetName, const ProcessingChain& inUse);
};

} // namespace orvane
