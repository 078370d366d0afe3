#include "Orvane/coverage/ui/CanvasSceneBuilder.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/coverage/model/WireRunTags.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <algorithm>

namespace orvane {

namespace {

template <typename E> LiveList<E> orEmpty(Fetched<E> fetched)
{
    return fetched ? std::move(*fetched) : LiveList<E>{};
}

CanvasScene::Pole scenePole(ModelContext& context, const Pole& pole, double siteWidthDeg,
                            const std::set<QUuid>& pendingShadows)
{
    CanvasScene::Pole out;
    out.id = pole.id;
    out.coordinate = {pole.lat, pole.lon};
    out.label = poleDisplayName(context, pole);
    if (pendingShadows.contains(pole.id))
        out.label += QStringLiteral(" …");
    out.future = pole.isFuture;

    auto horns = orEmpty(hornsOf(context, pole.id));
    if (pole.isFuture) {
        out.color = kFutureGrey;
    } else {
        std::optional<QString> zone;
        if (!horns.empty() && horns.front()->zoneLabel)
            zone = QString::fromStdString(*horns.front()->zoneLabel);
        out.color = zoneColor(zone);
    }

    std::stable_sort(horns.begin(), horns.end(), [](const Live<Horn>& a, const Live<Horn>& b) {
        return localizedStandardCompare(a->label, b->label) < 0;
    });
    out.horns.reserve(horns.size());
    for (const auto& horn : horns) {
        const auto model = hornModelOf(context, *horn);
        out.horns.push_back({horn->id, QString::fromStdString(horn->label), horn->aimDeg,
                             model ? model->hCoverageDeg : siteWidthDeg, horn->isOn && !pole.isFuture});
    }
    return out;
}

CanvasScene::Run sceneRun(const WireRun& run)
{
    CanvasScene::Run out;
    out.id = run.id;
    out.points = wireRunPath(run);
    std::optional<QString> zone;
    if (run.zoneLabel)
        zone = QString::fromStdString(*run.zoneLabel);
    out.color = run.isFuture ? kFutureGrey : zoneColor(zone);
    out.dashed = run.isFuture;
    return out;
}

} // namespace

QString runTagText(double feet)
{
    return QStringLiteral("~") + groupedNumberText(feet) + QStringLiteral(" ft");
}

CanvasScene makeScene(ModelContext& context, const Site& site, const std::set<QUuid>& pendingShadows,
                      const SceneInputs& inputs)
{
    CanvasScene scene;
    const double siteWidthDeg = hornHCoverageDeg(context, site);

    const auto poles = orEmpty(sortedPoles(context, site));
    scene.poles.reserve(poles.size());
    for (const auto& pole : poles)
        scene.poles.push_back(scenePole(context, *pole, siteWidthDeg, pendingShadows));

    auto runs = orEmpty(wireRunsOf(context, site.id));
    std::stable_sort(runs.begin(), runs.end(), [](const Live<WireRun>& a, const Live<WireRun>& b) {
        return compareScalars(QString::fromStdString(a->zoneLabel.value_or(std::string{})),
                              QString::fromStdString(b->zoneLabel.value_or(std::string{}))) < 0;
    });
    scene.runs.reserve(runs.size());
    for (const auto& run : runs)
        scene.runs.push_back(sceneRun(*run));

    scene.headEnd = siteHeadEnd(site);

    for (const auto& tag : RunTag::tags(context, site))
        scene.tags.push_back({tag.point, runTagText(tag.feet), tag.level});

    scene.draft = inputs.draft;
    if (!inputs.draft.empty() && !inputs.draftDone && inputs.cursor)
        scene.draft.push_back(*inputs.cursor);
    scene.draftIsMeasure = inputs.measuring;
    if (inputs.measureLabel && !inputs.draft.empty())
        scene.tags.push_back({inputs.draft.back(), *inputs.measureLabel, 0});

    scene.selectedPole = inputs.selectedPole;
    scene.selectedHorn = inputs.selectedHorn;
    return scene;
}

} // namespace orvane
