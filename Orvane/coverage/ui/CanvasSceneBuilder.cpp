/*
 * Gathers the site's poles, runs and tags, then the page's draft and selection, into one scene
 * value. Zone colours are remembered for a single build, while display names can be kept from
 * build to build in the caller's cache. The pending mark is added only after a name is fetched, so
 * cached names stay free of it and markPendingShadows() can later add or remove it on a finished
 * scene.
 */
#include "Orvane/coverage/ui/CanvasSceneBuilder.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/coverage/model/WireRunTags.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <QHash>
#include <algorithm>

namespace orvane {

namespace {

// Zone colours by label: finding a zone number runs a regular expression, and a site has few
// zones and many poles.
class ZoneColors {
public:
    CoverageColor operator()(const std::optional<std::string>& label)
    {
        if (!label)
            return zoneColor(std::nullopt);
        const QString text = QString::fromStdString(*label);
        if (const auto it = colors_.constFind(text); it != colors_.constEnd())
            return *it;
        return *colors_.insert(text, zoneColor(text));
    }

private:
    QHash<QString, CoverageColor> colors_;
};

const QString kPendingMark = QStringLiteral(" …");

// A pole's label with or without the mark of a pending shadow; true when it changed.
bool markPendingShadow(CanvasScene::Pole& pole, bool pending)
{
    // The flag tells whether the label already carries the mark. Without this check a repeated
    // call would append it twice, or chop two characters off the name itself.
    if (pole.shadowPending == pending)
        return false;
    pole.shadowPending = pending;
    if (pending)
        pole.label += kPendingMark;
    else
        pole.label.chop(kPendingMark.size());
    return true;
}

QString displayName(ModelContext& context, const Pole& pole, const LiveList<Horn>& horns, SceneCache* cache)
{
    if (!cache)
        return poleDisplayName(context, pole);
    // The source records the values a cached name is checked against, with the horns in the order
    // received. The caller must therefore ask for the name before sorting them, or the comparison
    // would see another order.
    SceneCache::NameSource source{pole.label, pole.isFuture, {}};
    source.horns.reserve(horns.size());
    for (const auto& horn : horns)
        source.horns.emplace_back(horn->label, horn->zoneLabel);
    auto it = cache->names.find(pole.id);
    // A changed label, future flag or horn makes the sources differ, and the insert then replaces
    // the old entry under the same id.
    if (it == cache->names.end() || !(it->source == source))
        it = cache->names.insert(pole.id, {std::move(source), poleDisplayName(context, pole)});
    return it->text;
}

CanvasScene::Pole scenePole(ModelContext& context, const Pole& pole, LiveList<Horn> horns, const HornIndex& index,
                            double siteWidthDeg, const std::set<QUuid>& pendingShadows, SceneCache* cache,
                            ZoneColors& zoneColors)
{
    CanvasScene::Pole out;
    out.id = pole.id;
    out.coordinate = {pole.lat, pole.lon};
    out.label = displayName(context, pole, horns, cache);
    out.future = pole.isFuture;
    markPendingShadow(out, pendingShadows.contains(pole.id));

    // The pole takes the zone of its first horn as received, so this too must come before the sort
    // by label. A pole without horns gets the colour for no zone.
    if (pole.isFuture)
        out.color = kFutureGrey;
    else
        out.color = zoneColors(horns.empty() ? std::nullopt : horns.front()->zoneLabel);

    std::stable_sort(horns.begin(), horns.end(), [](const Live<Horn>& a, const Live<Horn>& b) {
        return localizedStandardCompare(a->label, b->label) < 0;
    });
    out.horns.reserve(horns.size());
    for (const auto& horn : horns) {
        // The horn's own model decides the angle; the site's value serves only horns for which no
        // model is found.
        double widthDeg = siteWidthDeg;
        if (const Live<HornModel> model = index.modelOf(*horn))
            widthDeg = model->hCoverageDeg;
        out.horns.push_back(
            {horn->id, QString::fromStdString(horn->label), horn->aimDeg, widthDeg, horn->isOn && !pole.isFuture});
    }
    return out;
}

CanvasScene::Run sceneRun(const WireRun& run, ZoneColors& zoneColors)
{
    CanvasScene::Run out;
    out.id = run.id;
    out.points = wireRunPath(run);
    out.color = run.isFuture ? kFutureGrey : zoneColors(run.zoneLabel);
    out.dashed = run.isFuture;
    return out;
}

} // namespace

QString runTagText(double feet)
{
    return QStringLiteral("~") + groupedNumberText(feet) + QStringLiteral(" ft");
}

CanvasScene makeScene(ModelContext& context, const Site& site, const std::set<QUuid>& pendingShadows,
                      const SceneInputs& inputs, SceneCache* cache)
{
    CanvasScene scene;
    const double siteWidthDeg = hornHCoverageDeg(context, site);
    ZoneColors zoneColors;

    const auto poles = orEmpty(sortedPoles(context, site));
    // Each pole's horns are moved out of the index as its scene pole is built, so byPole is spent
    // after the loop. The index itself is still passed along for finding models.
    HornIndex horns = indexHorns(context, poles).value_or(HornIndex{});
    scene.poles.reserve(poles.size());
    for (const auto& pole : poles)
        scene.poles.push_back(scenePole(context, *pole, std::move(horns.byPole[pole->id]), horns, siteWidthDeg,
                                        pendingShadows, cache, zoneColors));

    auto runs = orEmpty(wireRunsOf(context, site.id));
    // Runs without a zone compare as an empty label, and the stable sort leaves runs of the same
    // zone in the order they were read.
    std::stable_sort(runs.begin(), runs.end(), [](const Live<WireRun>& a, const Live<WireRun>& b) {
        return compareScalars(QString::fromStdString(a->zoneLabel.value_or(std::string{})),
                              QString::fromStdString(b->zoneLabel.value_or(std::string{}))) < 0;
    });
    scene.runs.reserve(runs.size());
    for (const auto& run : runs)
        scene.runs.push_back(sceneRun(*run, zoneColors));

    scene.headEnd = siteHeadEnd(site);

    for (const auto& tag : RunTag::tags(context, site))
        scene.tags.push_back({tag.point, runTagText(tag.feet), tag.level});

    scene.draft = inputs.draft;
    // The pointer is added only to a line already begun and not finished: two points and a cursor
    // give a draft of three.
    if (!inputs.draft.empty() && !inputs.draftDone && inputs.cursor)
        scene.draft.push_back(*inputs.cursor);
    scene.draftIsMeasure = inputs.measuring;
    // The label goes at the last point of the input draft, not of scene.draft, whose last point
    // may be the pointer.
    if (inputs.measureLabel && !inputs.draft.empty())
        scene.tags.push_back({inputs.draft.back(), *inputs.measureLabel, 0});

    scene.selectedPole = inputs.selectedPole;
    scene.selectedHorn = inputs.selectedHorn;
    return scene;
}

bool markPendingShadows(CanvasScene& scene, const std::set<QUuid>& pendingShadows)
{
    bool changed = false;
    // The call stands before the "or" on purpose: with the operands swapped, the first changed
    // pole would short-circuit the rest and leave their marks out of date.
    for (CanvasScene::Pole& pole : scene.poles)
        changed = markPendingShadow(pole, pendingShadows.contains(pole.id)) || changed;
    return changed;
}

} // namespace orvane
