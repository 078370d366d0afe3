/*
 * Holds the formulas and number texts for amplifier loads and wire runs. The texts build on one
 * another, from ampLoadText() through numberText() to wholeNumberText(), and a run's length is the
 * sum of distanceMeters() over its path, turned into feet.
 */
#include "Orvane/coverage/model/AmpLoad.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orvane {

double roundHalfAway(double value)
{
    return std::round(value);
}

QString wholeNumberText(double wholeValue)
{
    // Adding zero turns negative zero into zero.
    return QString::fromStdString(fmt::format("{:.0f}", wholeValue + 0.0));
}

QString numberText(double value)
{
    const double rounded = roundHalfAway(value);
    // Only a value that is exactly whole loses its decimal: 15 gives "15", but 7.96 gives "8.0".
    if (rounded == value)
        return wholeNumberText(rounded);
    return QString::fromStdString(fmt::format("{:.1f}", value));
}

QString ampLoadText(double loadW, double ratedW)
{
    // A rating that is not a finite number is as good as none.
    if (ratedW > 0 && std::isfinite(ratedW)) {
        const double percent = roundHalfAway(loadW / ratedW * 100.0);
        return numberText(loadW) + QStringLiteral(" W of ") + numberText(ratedW) + QStringLiteral(" W (") +
            wholeNumberText(percent) + QStringLiteral(" %)");
    }
    return numberText(loadW) + QStringLiteral(" W (amp rating not set)");
}

double distanceMeters(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double k = 0.017453292519943295;
    const double sinLat = std::sin((lat2 - lat1) * k / 2);
    const double sinLon = std::sin((lon2 - lon1) * k / 2);
    const double a = sinLat * sinLat + std::cos(lat1 * k) * std::cos(lat2 * k) * sinLon * sinLon;
    // Rounding can push the root slightly above 1 for opposite points of the globe, where asin
    // would give NaN.
    return 12742017.6 * std::asin(std::min(std::sqrt(a), 1.0));
}

namespace {

constexpr std::array<std::pair<std::int64_t, double>, 6> kGauges{{
    {18, 6.385},
    {16, 4.016},
    {14, 2.525},
    {12, 1.588},
    {10, 0.9989},
    {8, 0.6282},
}};

} // namespace

std::optional<double> awgOhmsPer1000Ft(std::int64_t gaugeAWG)
{
    for (const auto& [gauge, ohms] : kGauges) {
        if (gauge == gaugeAWG)
            return ohms;
    }
    return std::nullopt;
}

std::optional<std::int64_t> nextThickerGauge(std::int64_t gaugeAWG)
{
    // A smaller AWG number means a thicker wire, so this looks for the largest number below the
    // given one: 14 gives 12, and 8 gives none.
    std::optional<std::int64_t> best;
    for (const auto& entry : kGauges) {
        if (entry.first < gaugeAWG && (!best || entry.first > *best))
            best = entry.first;
    }
    return best;
}

double wireRunLengthFt(const std::vector<GeoPoint>& path, double dropAllowanceFt)
{
    double meters = 0;
    for (size_t i = 1; i < path.size(); ++i)
        meters += distanceMeters(path[i - 1].lat, path[i - 1].lon, path[i].lat, path[i].lon);
    // The empty path is handled apart because size() is unsigned and 0 - 1 would wrap. Example:
    // three points over 304.8 m with an allowance of 10 ft give 1000 + 2 * 10 = 1020 ft.
    const double segments = path.empty() ? 0.0 : double(path.size() - 1);
    // Without segments the allowance adds nothing, whatever its value.
    return meters / 0.3048 + (segments > 0 ? segments * dropAllowanceFt : 0.0);
}

} // namespace orvane
