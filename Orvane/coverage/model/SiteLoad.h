#pragma once
// The amplifier load of a site and the facts of one wire run, read from the store.

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageRelations.h"

namespace orvane {

// The taps of every horn that is on, on every pole of the site (future poles included),
// against the site's rating. When the horns cannot be read the load is not a number, which
// the checks and Go Live treat as over the rating.
AmpLoad ampLoad(ModelContext& context, const Site& site);

// The run's gauge, its length with drops, and the taps of the horns that are on in its zone
// (exact label, two missing labels equal). An unreadable horn list makes the load not a number.
WireRunFacts wireRunFacts(ModelContext& context, const WireRun& run, const Site& site);

} // namespace orvane
