/*
 * Copies a site's layout out of the model as plain values and writes such a copy back. Capturing
 * puts poles, horns and runs in a fixed order, so that snapshots can be compared member by member.
 * Restoring goes from the site's own values to deleting what the snapshot lacks, then to poles
 * with their horns, then to runs, and last to the horn model the site's horns share. Objects are
 * matched by id: one that still exists is updated in place, and one that is gone is inserted under
 * its old id.
 */
#include "Orvane/coverage/engine/LayoutSnapshot.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvane {
namespace {

struct UuidHash {
    std::size_t operator()(const QUuid& id) const { return qHash(id); }
};
using IdSet = std::unordered_set<QUuid, UuidHash>;
template <typename E> using IdIndex = std::unordered_map<QUuid, Live<E>, UuidHash>;

} // namespace

std::expected<LayoutSnapshot, StoreError> LayoutSnapshot::capture(ModelContext& context, const Site& site)
{
    LayoutSnapshot snap;
    auto poles = sortedPoles(context, site);
    if (!poles)
        return std::unexpected(poles.error());
    for (const auto& pole : *poles) {
        auto horns = hornsOf(context, pole->id);
        if (!horns)
            return std::unexpected(horns.error());
        // The sort is stable, so horns whose labels compare equal keep the order in which they
        // were read.
        std::stable_sort(horns->begin(), horns->end(), [](const Live<Horn>& a, const Live<Horn>& b) {
            return localizedStandardCompare(a->label, b->label) < 0;
        });
        PoleState state{pole->id,       pole->label,           pole->lat, pole->lon, pole->heightFt,
                        pole->isFuture, pole->placedFromPhone, {}};
        for (const auto& h : *horns)
            state.horns.push_back(HornState{h->id, h->label, h->zoneLabel, h->aimDeg, h->tiltDeg, h->tapW, h->isOn});
        snap.poles.push_back(std::move(state));
    }

    auto runs = wireRunsOf(context, site.id);
    if (!runs)
        return std::unexpected(runs.error());
    // Comparing snapshots compares the run lists position by position, so the runs need an order
    // that does not depend on how the store returns them.
    std::stable_sort(runs->begin(), runs->end(), [](const Live<WireRun>& a, const Live<WireRun>& b) {
        return json::uuidText(a->id) < json::uuidText(b->id);
    });
    for (const auto& r : *runs)
        snap.runs.push_back(
            RunState{r->id, r->zoneLabel, wireRunPath(*r), r->gaugeAWG, r->dropAllowanceFt, r->isFuture});

    snap.headEnd = siteHeadEnd(site);
    snap.ambientDB = site.ambientDB;
    snap.buildingLossDB = site.buildingLossDB;
    snap.sensitivityDB = hornSensitivityDB(context, site);
    snap.hCoverageDeg = hornHCoverageDeg(context, site);
    snap.vCoverageDeg = hornVCoverageDeg(context, site);
    return snap;
}

std::expected<void, StoreError> LayoutSnapshot::restore(const Live<Site>& site, ModelContext& context) const
{
    // Without a site there is nothing to restore, and that counts as success.
    if (!site)
        return {};
    // These values are written before the store is first read, so they have already changed in the
    // context if a read below fails.
    context.modify(site, [&](Site& s) {
        s.ambientDB = ambientDB;
        s.buildingLossDB = buildingLossDB;
        if (headEnd) {
            s.headEndLat = headEnd->lat;
            s.headEndLon = headEnd->lon;
        } else {
            // A snapshot without a head-end has to clear one placed since, so both coordinates are
            // reset.
            s.headEndLat.reset();
            s.headEndLon.reset();
        }
    });

    // The horn ids are gathered across all poles of the snapshot, not pole by pole. A horn that
    // has since moved to another pole is thus still recognised as wanted, and is not removed just
    // because it hangs elsewhere now.
    IdSet poleIDs;
    IdSet hornIDs;
    for (const PoleState& p : poles) {
        poleIDs.insert(p.id);
        for (const HornState& h : p.horns)
            hornIDs.insert(h.id);
    }

    auto current = polesOf(context, site->id);
    if (!current)
        return std::unexpected(current.error());
    for (const auto& pole : *current) {
        auto horns = hornsOf(context, pole->id);
        if (!horns)
            return std::unexpected(horns.error());
        // Horns go before their pole is looked at, because a pole that stays may still carry horns
        // added after the capture.
        for (const auto& horn : *horns)
            if (!hornIDs.contains(horn->id))
                context.remove(horn);
        if (!poleIDs.contains(pole->id))
            if (auto removed = deletePole(context, pole); !removed)
                return std::unexpected(removed.error());
    }

    // Read afresh after the deletions, so that the indexes below are built from what the context
    // holds now and not from the earlier list.
    auto remaining = polesOf(context, site->id);
    if (!remaining)
        return std::unexpected(remaining.error());
    IdIndex<Pole> poleIndex;
    for (const auto& pole : *remaining)
        if (poleIDs.contains(pole->id))
            poleIndex.try_emplace(pole->id, pole);
    auto siteHorns = hornsOfPoles(context, *remaining);
    if (!siteHorns)
        return std::unexpected(siteHorns.error());
    IdIndex<Horn> hornIndex;
    for (const auto& horn : *siteHorns)
        hornIndex.try_emplace(horn->id, horn);
    // The snapshot does not record a horn's model, so horns inserted below take the one of a horn
    // still on the site. With no horn left they start without a model.
    const std::optional<QUuid> model = siteHorns->empty() ? std::nullopt : siteHorns->front()->model;

    for (const PoleState& state : poles) {
        Live<Pole> pole;
        if (auto found = poleIndex.find(state.id); found != poleIndex.end()) {
            pole = found->second;
        } else {
            // The height and flags given here are placeholders; the modify below overwrites them,
            // for new and found poles alike.
            pole = context.insert(Pole{state.id, std::nullopt, state.label, state.lat, state.lon, 20, false, false});
            context.modify(pole, [&](Pole& p) { p.site = site->id; });
            poleIndex.emplace(state.id, pole);
        }
        context.modify(pole, [&](Pole& p) {
            p.label = state.label;
            p.lat = state.lat;
            p.lon = state.lon;
            p.heightFt = state.heightFt;
            p.isFuture = state.future;
            p.placedFromPhone = state.fromPhone;
        });
        for (const HornState& hs : state.horns) {
            Live<Horn> horn;
            if (auto found = hornIndex.find(hs.id); found != hornIndex.end()) {
                horn = found->second;
            } else {
                horn = context.insert(Horn{hs.id, std::nullopt, model, hs.label, std::nullopt, 0, 10, 15, true});
                hornIndex.emplace(hs.id, horn);
            }
            // Setting the pole as well moves a horn back: one captured on pole A and now on pole B
            // is found by its id and attached to A again, without a second horn being made.
            context.modify(horn, [&](Horn& h) {
                h.pole = pole->id;
                h.label = hs.label;
                h.zoneLabel = hs.zone;
                h.aimDeg = hs.aim;
                h.tiltDeg = hs.tilt;
                h.tapW = hs.tap;
                h.isOn = hs.on;
            });
        }
    }

    IdSet runIDs;
    for (const RunState& r : runs)
        runIDs.insert(r.id);
    auto currentRuns = wireRunsOf(context, site->id);
    if (!currentRuns)
        return std::unexpected(currentRuns.error());
    IdIndex<WireRun> runIndex;
    // One pass both removes the runs the snapshot lacks and indexes those it keeps, so the loop
    // below cannot find a removed run.
    for (const auto& run : *currentRuns) {
        if (!runIDs.contains(run->id))
            context.remove(run);
        else
            runIndex.try_emplace(run->id, run);
    }
    for (const RunState& state : runs) {
        Live<WireRun> run;
        if (auto found = runIndex.find(state.id); found != runIndex.end()) {
            run = found->second;
        } else {
            // Gauge 14 and allowance 25 last only until the modify below writes the captured
            // values.
            run = context.insert(makeWireRun(state.id, std::nullopt, state.path, 14, 25));
            context.modify(run, [&](WireRun& r) { r.site = site->id; });
            runIndex.emplace(state.id, run);
        }
        context.modify(run, [&](WireRun& r) {
            r.zoneLabel = state.zone;
            r.gaugeAWG = state.gauge;
            r.dropAllowanceFt = state.drop;
            r.isFuture = state.future;
        });
        setWireRunPath(context, run, state.path);
    }

    // This has to follow the insertions: when the deletion of a site's only horn is undone, the
    // horn is back by now, and the captured sensitivity and coverage angles are written. A site
    // without horns skips the step.
    auto after = storedHornOrder(context, *site);
    if (!after)
        return std::unexpected(after.error());
    if (!after->empty()) {
        auto shared = sharedHornModel(context, *site);
        if (!shared)
            return std::unexpected(shared.error());
        context.modify(*shared, [&](HornModel& m) {
            m.sensitivityDB = sensitivityDB;
            m.hCoverageDeg = hCoverageDeg;
            m.vCoverageDeg = vCoverageDeg;
        });
    }
    return {};
}

} // namespace orvane
