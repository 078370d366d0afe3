#pragma once
// Whole-layout changes of a venue map: clearing it, and fitting the map around it. Neither
// saves; the caller does (and takes the undo checkpoint). Main thread.

#include "Orvane/coverage/model/CoverageRelations.h"

namespace orvane {

// Deletes every pole (with its horns) and wire run of the site and clears the head-end. The map,
// its data, the settings and the work order heading stay.
void clearLayout(ModelContext& context, const Live<Site>& site);

enum class FitOutcome {
    fitted,
    nothingToFit,
    // The fitted map would pass the coverage grid's cap; the site is unchanged.
    tooLarge,
};

// Re-centres the map on its poles, head-end and wire-run points with a 150 m margin (at least
// 350 m east-west), unless that map would hold more cells than the coverage grid can.
FitOutcome fitToLayout(ModelContext& context, const Live<Site>& site);

} // namespace orvane
