// Building a layout document from a site and merging one into a site.

#include "Orvane/coverage/model/HornPlan.h"

#include "Orvane/base/Clock.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/model/TextRules.h"

#include <fmt/format.h>

#include <array>
#include <ctime>

namespace orvane {
namespace {

// Fractions of a second are floored away, so half a second past :07 prints as :07. gmtime_r fills
// the local struct with UTC, which the closing Z states; tm_year counts from 1900 and tm_mon from
// 0, hence the additions.
std::string internetDateTime(TimePoint t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// Both ends inclusive; NaN is outside every range.
double within(double value, double low, double high, double fallback)
{
    // A value outside the range gives the fallback, not the nearest end: within(90, 55, 85, 72) is
    // 72, not 85.
    return value >= low && value <= high ? value : fallback;
}

std::string zoneText(const std::optional<std::string>& zoneLabel)
{
    if (!zoneLabel)
        return {};
    if (const auto n = zoneNumber(QString::fromStdString(*zoneLabel)))
        return "Z" + std::to_string(*n);
    return *zoneLabel;
}

} // namespace

HornPlan HornPlan::init(ModelContext& context, const Site& site, const Clock& clock)
{
    HornPlan plan;
    plan.format = kFormat;
    plan.version = kVersion;
    plan.site = site.name;
    plan.savedAt = internetDateTime(clock.now());
    plan.source = "Orvane";
    plan.settings.crowdNoiseDB = site.ambientDB;
    plan.settings.sensitivityDB = hornSensitivityDB(context, site);
    plan.settings.mountHeightFt = mountHeightFt(context, site);
    plan.settings.downtiltDeg = downtiltDeg(context, site);
    plan.settings.hCoverageDeg = hornHCoverageDeg(context, site);
    plan.settings.vCoverageDeg = hornVCoverageDeg(context, site);
    plan.settings.buildingLossDB = site.buildingLossDB;
    if (const auto headEnd = siteHeadEnd(site))
        plan.ampRack = Point{headEnd->lat, headEnd->lon};

    for (const auto& horn : orEmpty(sortedHorns(context, site))) {
        const Live<Pole> pole = poleOf(context, *horn);
        // Horns on future poles stay out of the document. A horn without a pole stays in, with an
        // empty pole label and 0, 0 as its position.
        if (pole && pole->isFuture)
            continue;
        PlanHorn h;
        h.id = horn->label;
        h.pole = pole ? pole->label : std::string();
        h.zone = zoneText(horn->zoneLabel);
        h.location = hornLocationLine(context, *horn, site).toStdString();
        h.lat = pole ? pole->lat : 0;
        h.lon = pole ? pole->lon : 0;
        h.aimDeg = horn->aimDeg;
        h.tapW = horn->tapW;
        h.on = horn->isOn;
        plan.horns.push_back(std::move(h));
    }
    return plan;
}

void HornPlan::apply(ModelContext& context, const std::shared_ptr<const Site>& site) const
{
    if (!site)
        return;
    context.modify(site, [&](Site& s) {
        s.ambientDB = within(settings.crowdNoiseDB, 55, 85, 72);
        s.buildingLossDB = within(settings.buildingLossDB, 0, 25, 12);
        // Without a rack in the document the site keeps the head-end it has.
        if (ampRack) {
            s.headEndLat = ampRack->lat;
            s.headEndLon = ampRack->lon;
        }
    });

    // The lists grow as the file makes poles and horns, so later plan horns find them.
    LiveList<Pole> poles = orEmpty(polesOf(context, site->id));
    LiveList<Horn> horns = orEmpty(storedHornOrder(context, *site));

    static constexpr std::array<double, 5> kTaps{1.9, 3.75, 7.5, 15, 30};
    for (const PlanHorn& planned : this->horns) {
        // The label decides first, over the whole list, and only then the distance. A planned pole
        // "A" lying 2 m from an existing "B" reuses B if no pole is called A. A pole that is found
        // keeps its own label and position.
        Live<Pole> pole;
        for (const auto& p : poles)
            if (p->label == planned.pole) {
                pole = p;
                break;
            }
        if (!pole)
            for (const auto& p : poles)
                if (distanceMeters(p->lat, p->lon, planned.lat, planned.lon) < 3) {
                    pole = p;
                    break;
                }
        if (!pole) {
            pole = context.insert(
                Pole{QUuid::createUuid(), std::nullopt, planned.pole, planned.lat, planned.lon, 20, false, false});
            context.modify(pole, [&](Pole& p) { p.site = site->id; });
            poles.push_back(pole);
        }

        // Two planned horns with one id end up as one horn holding the later one's values, because
        // the first is in the list by then.
        Live<Horn> horn;
        for (const auto& h : horns)
            if (h->label == planned.id) {
                horn = h;
                break;
            }
        if (!horn) {
            horn = context.insert(
                Horn{QUuid::createUuid(), std::nullopt, std::nullopt, planned.id, std::nullopt, 0, 10, 15, true});
            horns.push_back(horn);
        }

        // An aim outside the range, NaN included, becomes 0 instead of being wrapped round: -90
        // gives 0, while 47.4 gives 47.
        double aim = 0;
        if (planned.aimDeg >= 0 && planned.aimDeg <= 359.999)
            aim = roundHalfAway(planned.aimDeg);
        // Only the listed taps are taken, by exact comparison; 10 W falls back to 15.
        double tap = 15;
        for (const double t : kTaps)
            if (planned.tapW == t)
                tap = t;
        // A horn that was found is moved to the planned pole and its values are overwritten.
        context.modify(horn, [&](Horn& h) {
            h.pole = pole->id;
            h.zoneLabel = normalizedZoneLabel(QString::fromStdString(planned.zone)).toStdString();
            h.aimDeg = aim;
            h.tapW = tap;
            h.isOn = planned.on;
        });
    }

    // These three values sit on the model and not on the horns; when the site has no shared model
    // they are not applied.
    if (auto model = sharedHornModel(context, *site)) {
        context.modify(*model, [&](HornModel& m) {
            m.sensitivityDB = within(settings.sensitivityDB, 98, 116, 108);
            m.hCoverageDeg = within(settings.hCoverageDeg, 40, 140, 90);
            m.vCoverageDeg = within(settings.vCoverageDeg, 30, 100, 60);
        });
    }
    const double tilt = within(settings.downtiltDeg, 0, 30, 10);
    // The lists are read again here so that the poles and horns made above are covered. Tilt and
    // height go to all the listed horns and poles, also those the document doesn't mention.
    for (const auto& horn : orEmpty(storedHornOrder(context, *site)))
        context.modify(horn, [&](Horn& h) { h.tiltDeg = tilt; });
    const double height = within(settings.mountHeightFt, 10, 35, 20);
    for (const auto& pole : orEmpty(polesOf(context, site->id)))
        context.modify(pole, [&](Pole& p) { p.heightFt = height; });
}

} // namespace orvane
