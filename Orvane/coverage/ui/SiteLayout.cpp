/*
 * Clears a site's layout or fits the map around it, writing through the context without a commit
 * of its own. Fitting gathers the coordinates of poles, head-end and wire runs, takes their
 * bounding box and tests the resulting frame before the first write, so a refused fit changes
 * nothing.
 */
#include "Orvane/coverage/ui/SiteLayout.h"

#include "Orvane/coverage/engine/CoverageHorns.h"
#include "Orvane/coverage/model/CoverageDerived.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ranges>

namespace orvane {

void clearLayout(ModelContext& context, const Live<Site>& site)
{
    if (!site)
        return;
    if (auto poles = polesOf(context, site->id))
        for (const auto& pole : *poles)
            (void)deletePole(context, pole);
    if (auto runs = wireRunsOf(context, site->id))
        for (const auto& run : *runs)
            (void)deleteWireRun(context, run);
    // Latitude and longitude are reset together, so no half of a head-end position is left behind.
    context.modify(site, [](Site& s) { s.headEndLat.reset(); });
    context.modify(site, [](Site& s) { s.headEndLon.reset(); });
}

FitOutcome fitToLayout(ModelContext& context, const Live<Site>& site)
{
    if (!site)
        return FitOutcome::nothingToFit;
    std::vector<GeoPoint> points;
    if (auto poles = polesOf(context, site->id))
        for (const auto& pole : *poles)
            points.push_back({pole->lat, pole->lon});
    if (auto head = siteHeadEnd(*site))
        points.push_back(*head);
    if (auto runs = wireRunsOf(context, site->id))
        for (const auto& run : *runs)
            for (const GeoPoint& p : wireRunPath(*run))
                points.push_back(p);
    if (points.empty())
        return FitOutcome::nothingToFit;

    // minmax needs at least one element, which the empty check above ensures.
    const auto [minLat, maxLat] = std::ranges::minmax(points | std::views::transform(&GeoPoint::lat));
    const auto [minLon, maxLon] = std::ranges::minmax(points | std::views::transform(&GeoPoint::lon));
    const double centerLat = (minLat + maxLat) / 2;
    const double centerLon = (minLon + maxLon) / 2;
    // A degree of longitude shrinks with the cosine of the latitude, to half at 60°. The 300 is
    // the 150 m margin on both sides. A lone pole gives 0 + 300, which is raised to 350.
    const double span = std::max(
        350.0, std::ceil((maxLon - minLon) * std::cos(centerLat * std::numbers::pi / 180) * kMetersPerDegree + 300));
    // There is no lower limit this way: a lone pole gives 300.
    const double spanNorthSouth = std::ceil((maxLat - minLat) * kMetersPerDegree + 300);

    const GeoFrame fitted{centerLat, centerLon, span, spanNorthSouth, 1.0};
    // The finite checks stand first, so coverageGridOf is not asked about an infinite or NaN span.
    if (!std::isfinite(span) || !std::isfinite(spanNorthSouth) || !coverageGridOf(fitted))
        return FitOutcome::tooLarge;

    context.modify(site, [&](Site& s) { s.centerLat = centerLat; });
    context.modify(site, [&](Site& s) { s.centerLon = centerLon; });
    context.modify(site, [&](Site& s) { s.spanMeters = span; });
    context.modify(site, [&](Site& s) { s.spanNorthSouthMeters = spanNorthSouth; });
    return FitOutcome::fitted;
}

} // namespace orvane
