/*
 * Fixed texts for each settings pane: a short name and the sentence for the operator when the pane
 * cannot be opened.
 */
#include "Orvane/platform/SystemSettings.h"

namespace orvane {

std::string_view SystemSettings::paneName(Pane pane)
{
    switch (pane) {
    case Pane::sound:
        return "sound";
    case Pane::bluetooth:
        return "bluetooth";
    case Pane::energy:
        return "energy";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new pane lacks a case.
    return "sound";
}

std::string SystemSettings::unavailableText(Pane pane)
{
    switch (pane) {
    case Pane::sound:
        return "No sound settings program was found on this computer. Change the sound settings in the desktop's "
               "own settings.";
    case Pane::bluetooth:
        return "No Bluetooth settings program was found on this computer. Pair the speaker in the desktop's own "
               "settings.";
    case Pane::energy:
        return "No power settings program was found on this computer. Change sleep and power in the desktop's own "
               "settings.";
    }
    return {};
}

} // namespace orvane
