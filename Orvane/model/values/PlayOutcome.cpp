/*
 * Gives each play outcome its log text, which is separate from the stored word that rawValue
 * returns.
 */
#include "Orvane/model/values/PlayOutcome.h"

namespace orvane {

std::string_view displayName(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::playing:
        return "playing";
    case PlayOutcome::played:
        return "played";
    case PlayOutcome::stopped:
        return "stopped";
    case PlayOutcome::interrupted:
        return "interrupted";
    case PlayOutcome::skippedLate:
        return "skipped \u00B7 late";
    case PlayOutcome::skippedHeld:
        return "skipped \u00B7 held";
    // The stored words still tell these three apart.
    case PlayOutcome::failedDeviceMissing:
    case PlayOutcome::failedEngine:
    case PlayOutcome::failedFileMissing:
        return "failed";
    case PlayOutcome::blockedEmergency:
        return "blocked \u00B7 emergency tone";
    }
    // Reached only by a value outside the enum; without a default, compilers can warn about an
    // unhandled case.
    return {};
}

} // namespace orvane
