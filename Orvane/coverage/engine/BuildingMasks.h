#pragma once
// Per-cell masks of the coverage grid made from geometry in frame metres: the building mask,
// street strokes and the building shadow of one pole. Every mask holds one byte (0 or 1) per
// cell, row-major from the north-west corner; a cell is decided at its centre.

#include "Orvane/coverage/engine/CoverageTypes.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <vector>

namespace orvane {

// One building footprint as a ring, open or closed.
using Outline = std::vector<FramePoint>;

// 1 in every cell whose centre lies inside at least one outline (even-odd within each outline).
// Outlines of fewer than three points are ignored.
CellMask rasterizePolygons(const std::vector<Outline>& outlines, int width, int height, double cellMeters);

// Sets every cell whose centre lies within halfWidth of the polyline; clears nothing. A mask of
// the wrong size for width x height is left alone.
void rasterizeStroke(const std::vector<FramePoint>& points, CellMask& mask, int width, int height, double halfWidth,
                     double cellMeters);

// 1 in every cell that the buildings hide from the pole, the footprints included: the
// footprints and, for each building edge, the strip behind it as seen from the pole, drawn
// with anti-aliased area coverage and kept where they cover half a cell or more. Pure; safe on
// any thread.
CellMask buildingShadowMask(const std::vector<Outline>& outlines, int width, int height, FramePoint pole,
                            double cellMeters);

} // namespace orvane
