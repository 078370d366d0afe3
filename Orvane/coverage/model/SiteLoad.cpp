/*
 * Adds up the taps of switched-on horns, for the whole site or for one zone. Both sums read
 * through siteHorns, where a failure on poles or on horns turns the load into NaN instead of a
 * partial sum.
 */
#include "Orvane/coverage/model/SiteLoad.h"

#include "Orvane/coverage/model/CoverageDerived.h"

#include <limits>

namespace orvane {
namespace {

// NaN makes every ordered comparison false, so a plain "load > rating" would miss it.
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

Fetched<Horn> siteHorns(ModelContext& context, const Site& site)
{
    auto poles = sortedPoles(context, site);
    if (!poles)
        return std::unexpected(poles.error());
    return hornsOfPoles(context, *poles);
}

} // namespace

AmpLoad ampLoad(ModelContext& context, const Site& site)
{
    AmpLoad load{0, site.ampRatedW};
    const auto horns = siteHorns(context, site);
    if (!horns) {
        load.loadW = kUnknown;
        return load;
    }
    for (const auto& horn : *horns) {
        if (horn->isOn)
            load.loadW += horn->tapW;
    }
    return load;
}

WireRunFacts wireRunFacts(ModelContext& context, const WireRun& run, const Site& site)
{
    WireRunFacts facts{run.gaugeAWG, wireRunLengthFt(wireRunPath(run), run.dropAllowanceFt), 0};
    const auto horns = siteHorns(context, site);
    if (!horns) {
        facts.loadW = kUnknown;
        return facts;
    }
    for (const auto& horn : *horns) {
        // Optional labels compare exactly: "Zone 2" does not match "zone 2", and a missing label
        // does not match an empty one.
        if (horn->isOn && horn->zoneLabel == run.zoneLabel)
            facts.loadW += horn->tapW;
    }
    return facts;
}

} // namespace orvane
