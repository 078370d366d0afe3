#pragma once
// The arithmetic of the 70 V line: how numbers read in the planner's texts, the amplifier load
// text, wire resistance per gauge, great-circle distances and the length of a wire run.

#include "Orvane/coverage/model/GeoPoint.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

// The load the horns that are on draw, against the amplifier's rating (0 or less: not set).
struct AmpLoad {
    double loadW = 0;
    double ratedW = 0;
    bool operator==(const AmpLoad&) const = default;
};

struct WireRunFacts {
    std::int64_t gaugeAWG = 0;
    double lengthFt = 0;
    double loadW = 0;
    bool operator==(const WireRunFacts&) const = default;
};

// Rounds halves away from zero.
double roundHalfAway(double value);

// A rounded (whole) value as plain decimal digits with no integer conversion, so any size is
// safe; "0" for negative zero, "inf"/"nan" for values that are not finite.
QString wholeNumberText(double wholeValue);

// Whole values without decimals ("15"), others with one ("7.5").
QString numberText(double value);

// "120 W of 150 W (80 %)", or "45 W (amp rating not set)" when the rating is 0 or less.
QString ampLoadText(double loadW, double ratedW);

// Great-circle distance in metres (haversine, earth diameter 12 742 017.6 m).
double distanceMeters(double lat1, double lon1, double lat2, double lon2);

// Ohms per 1000 ft of one copper conductor for 18, 16, 14, 12, 10 and 8 AWG; none otherwise.
std::optional<double> awgOhmsPer1000Ft(std::int64_t gaugeAWG);

// The thinnest gauge of the table that is thicker than the given one.
std::optional<std::int64_t> nextThickerGauge(std::int64_t gaugeAWG);

// The length of a run in feet: its path's great-circle length plus one drop allowance for
// every point after the first.
double wireRunLengthFt(const std::vector<GeoPoint>& path, double dropAllowanceFt);

} // namespace orvane
