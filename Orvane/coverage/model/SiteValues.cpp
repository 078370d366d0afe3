/*
 * Reads site-wide values off the first pole or horn, orders horns for display, gives a site's
 * horns one common model and composes pole names. The single-value getters go through firstOfSite
 * and fall back to fixed numbers. sharedHornModel starts from the same stored order, so the model
 * it keeps or copies is the one those getters report. It is also the one function here that writes
 * to the context.
 */
#include "Orvane/coverage/model/SiteValues.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <QStringList>

#include <algorithm>
#include <unordered_set>

namespace orvane {
namespace {

// The two need not belong together: if the first pole has no horns and the second has some, pole
// is the first and horn comes from the second.
struct FirstOfSite {
    Live<Pole> pole;
    Live<Horn> horn;
};

// The first pole and the first horn in stored order; fetch failures read as none.
FirstOfSite firstOfSite(ModelContext& context, const Site& site)
{
    FirstOfSite first;
    auto poles = polesOf(context, site.id);
    if (!poles || poles->empty())
        return first;
    first.pole = poles->front();
    for (const auto& pole : *poles) {
        auto horns = hornsOf(context, pole->id);
        // The pole already found is kept, so mountHeightFt still answers when horns cannot be
        // read.
        if (!horns)
            return first;
        if (!horns->empty()) {
            first.horn = horns->front();
            return first;
        }
    }
    return first;
}

Live<HornModel> firstHornModel(ModelContext& context, const Site& site)
{
    const FirstOfSite first = firstOfSite(context, site);
    // Null covers both a site without horns and a horn whose model is not found; the callers then
    // use their default.
    return first.horn ? hornModelOf(context, *first.horn) : nullptr;
}

} // namespace

Fetched<Horn> storedHornOrder(ModelContext& context, const Site& site)
{
    auto poles = polesOf(context, site.id);
    if (!poles)
        return std::unexpected(poles.error());
    return hornsOfPoles(context, *poles);
}

Fetched<Horn> sortedHorns(ModelContext& context, const Site& site)
{
    auto poles = polesOf(context, site.id);
    if (!poles)
        return std::unexpected(poles.error());
    // The future flag belongs to the pole, so it is noted beside each horn before the horns of
    // different poles are mixed.
    struct Keyed {
        bool future;
        Live<Horn> horn;
    };
    std::vector<Keyed> keyed;
    for (const auto& pole : *poles) {
        auto horns = hornsOf(context, pole->id);
        if (!horns)
            return std::unexpected(horns.error());
        for (auto& horn : *horns)
            keyed.push_back({pole->isFuture, std::move(horn)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Reached only when the flags differ, so a current horn goes first whatever its label.
        if (a.future != b.future)
            return !a.future;
        return localizedStandardCompare(a.horn->label, b.horn->label) < 0;
    });
    LiveList<Horn> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.horn));
    return out;
}

double hornSensitivityDB(ModelContext& context, const Site& site)
{
    const auto model = firstHornModel(context, site);
    return model ? model->sensitivityDB : 108;
}

double hornHCoverageDeg(ModelContext& context, const Site& site)
{
    const auto model = firstHornModel(context, site);
    return model ? model->hCoverageDeg : 90;
}

double hornVCoverageDeg(ModelContext& context, const Site& site)
{
    const auto model = firstHornModel(context, site);
    return model ? model->vCoverageDeg : 60;
}

double mountHeightFt(ModelContext& context, const Site& site)
{
    const FirstOfSite first = firstOfSite(context, site);
    return first.pole ? first.pole->heightFt : 20;
}

double downtiltDeg(ModelContext& context, const Site& site)
{
    const FirstOfSite first = firstOfSite(context, site);
    return first.horn ? first.horn->tiltDeg : 10;
}

std::expected<Live<HornModel>, StoreError> sharedHornModel(ModelContext& context, const Site& site)
{
    auto horns = storedHornOrder(context, site);
    if (!horns)
        return std::unexpected(horns.error());
    if (horns->empty())
        return context.insert(defaultHornModel());

    const Live<HornModel> first = hornModelOf(context, *horns->front());
    // Horns are compared by model id. If the first horn's model cannot be found, this fails even
    // when the ids agree, and a default model replaces it below.
    if (first && std::all_of(horns->begin(), horns->end(), [&](const Live<Horn>& h) { return h->model == first->id; }))
        return first;

    HornModel made = defaultHornModel();
    if (first) {
        // Copying the whole model also overwrites its id, so the fresh one is set aside and put
        // back; otherwise two stored models would carry the same id.
        const QUuid freshID = made.id;
        made = *first;
        made.id = freshID;
    }
    const Live<HornModel> shared = context.insert(std::move(made));
    // This includes horns that already used the first model. The old model itself is neither
    // changed nor removed here.
    for (const auto& horn : *horns)
        context.modify(horn, [&](Horn& h) { h.model = shared->id; });
    return shared;
}

QString poleDisplayName(ModelContext& context, const Pole& pole)
{
    const QString poleLabel = QString::fromStdString(pole.label);
    auto horns = hornsOf(context, pole.id);
    if (!horns || horns->empty())
        return poleLabel;
    // This order decides two things: whose zone names the pole, and the sequence of the pieces in
    // the brackets.
    std::stable_sort(horns->begin(), horns->end(), [](const Live<Horn>& a, const Live<Horn>& b) {
        return localizedStandardCompare(a->label, b->label) < 0;
    });

    const auto& zoneLabel = horns->front()->zoneLabel;
    QString prefix;
    std::optional<QString> zone;
    if (zoneLabel)
        zone = QString::fromStdString(*zoneLabel);
    // "Zone 2" gives the prefix Z2, while a label without a number, such as "North", is used
    // whole. An empty label counts as present, so it gives an empty prefix rather than the pole's
    // label.
    if (const auto n = zoneNumber(zone))
        prefix = QStringLiteral("Z") + QString::number(*n);
    else if (!zone)
        return poleLabel;
    else
        prefix = *zone;

    if (pole.isFuture)
        return prefix + QStringLiteral(" future");

    QStringList pieces;
    for (const auto& horn : *horns) {
        // "Z2-3" splits into "Z2" and "3" and adds "3"; a label without a hyphen adds itself. An
        // empty label or one of hyphens alone has no parts and is left out.
        const QStringList parts = QString::fromStdString(horn->label).split(u'-', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            pieces << parts.last();
    }
    return prefix + QStringLiteral(" [") + pieces.join(QChar(0x00B7)) + QStringLiteral("]");
}

} // namespace orvane
