#pragma once
// The horns of a site that take part in the estimate, with the values the engine reads, and the
// limit on the size of the estimate's grid.

#include "Orvane/coverage/engine/CoverageTypes.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

using CoverageHornList = std::vector<std::pair<Live<Horn>, CoverageHorn>>;

// Poles in their canonical order; a future pole gives no horns but keeps its index. Within a
// pole the horns by label (by Unicode scalar values), then id text. A horn without a model
// counts as 108 dB with 90 by 60 degrees.
std::expected<CoverageHornList, StoreError> coverageHorns(ModelContext& context, const Site& site);

// The largest grid the estimate works on (4096 x 4096 one-metre cells); every per-cell array of
// a larger map would run to hundreds of megabytes per pole.
inline constexpr long long kMaxCoverageCells = 16LL * 1024 * 1024;

// The frame's grid, or the message for a map too large to estimate.
std::expected<CoverageGrid, std::string> coverageGridOf(const GeoFrame& frame);

} // namespace orvane
