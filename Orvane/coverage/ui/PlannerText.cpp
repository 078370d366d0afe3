/*
 * Keeps aims and numbers in the form the planner shows: angles in whole degrees, whole values
 * without decimals.
 */
#include "Orvane/coverage/ui/PlannerText.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/PoleHornEditing.h"

#include <fmt/printf.h>

#include <cmath>

namespace orvane {

double snapAimToStreet(const QByteArray& streets, double lat, double lon, double aimDeg)
{
    const std::optional<double> bearing = nearestStreetBearing(streets, lat, lon);
    if (!bearing)
        return roundHalfAway(aimDeg);
    const double b = std::fmod(*bearing + 360, 360);
    // With a street at 10 and an aim of 170, the reverse 190 is 20 away against 160, so 190 is
    // returned.
    const double reversed = std::fmod(b + 180 + 360, 360);
    auto difference = [&](double c) {
        const double r = std::fmod(std::fabs(c - aimDeg), 360);
        // Goes the short way round: 350 and 10 differ by 20, not 340.
        return std::min(r, 360 - r);
    };
    return roundHalfAway(difference(reversed) < difference(b) ? reversed : b);
}

QString formatNumber(double value, const char* format)
{
    // The upper bound is exclusive because 2^63 itself overflows long long, while -2^63 fits.
    constexpr double kLimit = 9223372036854775807.0; // 2^63
    if (std::isfinite(value) && value >= -kLimit && value < kLimit && value == roundHalfAway(value))
        return QString::number(static_cast<long long>(value));
    // Independent of the C locale Qt sets: "3.8", never "3,8".
    return QString::fromStdString(fmt::sprintf(format, value));
}

QString tapWattsText(double watts)
{
    // 3.75 becomes "3.8"; a whole 100 skips the format, which would write "1e+02".
    return formatNumber(watts, "%.2g");
}

std::vector<double> tapChoices(ModelContext& context, const Horn& horn)
{
    const Live<HornModel> model = hornModelOf(context, horn);
    return model ? model->taps : kFallbackTaps;
}

double normalizedWholeDegrees(double degrees)
{
    // Rounding comes first, so 359.6 turns into 360 and wraps to 0.
    return std::fmod(std::fmod(roundHalfAway(degrees), 360) + 360, 360);
}

} // namespace orvane
