#pragma once
// How many cells of a building or street mask are set, for the tests that rasterize shapes.

#include "Orvane/coverage/engine/BuildingMasks.h"

#include <numeric>

namespace orvane::testing {

inline int setCount(const CellMask& mask)
{
    return std::accumulate(mask.begin(), mask.end(), 0);
}

} // namespace orvane::testing
