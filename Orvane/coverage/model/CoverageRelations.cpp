/*
 * Answers who belongs to whom among the coverage records by querying for the owner's id, and
 * carries out the deletes that follow from it. Deletes with dependants gather every affected
 * record first and change the context afterwards, so a failed fetch returns its error with nothing
 * touched. For many poles at once, the index replaces repeated queries with two fetches and
 * lookups in memory.
 */
#include "Orvane/coverage/model/CoverageRelations.h"

namespace orvane {
namespace {

// The attribute is passed as text, so the compiler won't notice when a field is renamed and the
// name here is not.
template <typename E> Fetched<E> pointingAt(ModelContext& context, const char* attribute, const QUuid& ownerID)
{
    return context.fetch<E>(FetchRequest{{Condition{attribute, AttributeValue(ownerID)}}, {}, {}});
}

// No id, a failed fetch and a missing record all give null, so callers can't tell a store error
// from a broken reference.
template <typename E> Live<E> byID(ModelContext& context, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    auto found = context.fetch<E>(FetchRequest{{Condition{"id", AttributeValue(*id)}}, {}, 1});
    if (!found || found->empty())
        return nullptr;
    return found->front();
}

} // namespace

Fetched<Pole> polesOf(ModelContext& context, const QUuid& siteID)
{
    return pointingAt<Pole>(context, "site", siteID);
}

Fetched<Horn> hornsOf(ModelContext& context, const QUuid& poleID)
{
    return pointingAt<Horn>(context, "pole", poleID);
}

std::expected<HornIndex, StoreError> indexHorns(ModelContext& context, const LiveList<Pole>& poles)
{
    HornIndex index;
    // Gives every listed pole an entry before the horns are read. Poles without horns then still
    // appear with an empty list, and the lookup below can drop horns of poles that were not asked
    // for.
    for (const auto& pole : poles)
        index.byPole[pole->id];
    auto horns = context.fetch<Horn>();
    if (!horns)
        return std::unexpected(horns.error());
    for (const auto& horn : *horns)
        if (horn->pole)
            if (const auto it = index.byPole.find(*horn->pole); it != index.byPole.end())
                it->push_back(horn);
    auto models = context.fetch<HornModel>();
    if (!models)
        return std::unexpected(models.error());
    for (const auto& model : *models)
        index.models.insert(model->id, model);
    return index;
}

Live<HornModel> HornIndex::modelOf(const Horn& horn) const
{
    if (!horn.model)
        return nullptr;
    // Looks in the fetched models alone, so a model added after the index was built is not found.
    return models.value(*horn.model);
}

Fetched<WireRun> wireRunsOf(ModelContext& context, const QUuid& siteID)
{
    return pointingAt<WireRun>(context, "site", siteID);
}

Live<Pole> poleOf(ModelContext& context, const Horn& horn)
{
    return byID<Pole>(context, horn.pole);
}

Live<HornModel> hornModelOf(ModelContext& context, const Horn& horn)
{
    return byID<HornModel>(context, horn.model);
}

std::expected<void, StoreError> deleteSite(ModelContext& context, const Live<Site>& site)
{
    // Deleting nothing counts as success.
    if (!site)
        return {};
    auto poles = polesOf(context, site->id);
    if (!poles)
        return std::unexpected(poles.error());
    auto runs = wireRunsOf(context, site->id);
    if (!runs)
        return std::unexpected(runs.error());
    // Horns are collected for all poles before the first removal. Removing them inside this loop
    // would leave the site half deleted if a later pole's fetch failed.
    std::vector<LiveList<Horn>> horns;
    for (const auto& pole : *poles) {
        auto onPole = hornsOf(context, pole->id);
        if (!onPole)
            return std::unexpected(onPole.error());
        horns.push_back(std::move(*onPole));
    }
    for (const auto& onPole : horns)
        for (const auto& horn : onPole)
            context.remove(horn);
    for (const auto& pole : *poles)
        context.remove(pole);
    for (const auto& run : *runs)
        context.remove(run);
    context.remove(site);
    return {};
}

std::expected<void, StoreError> deletePole(ModelContext& context, const Live<Pole>& pole)
{
    if (!pole)
        return {};
    auto horns = hornsOf(context, pole->id);
    // Fetched before any removal, so on an error the pole keeps its horns.
    if (!horns)
        return std::unexpected(horns.error());
    for (const auto& horn : *horns)
        context.remove(horn);
    context.remove(pole);
    return {};
}

std::expected<void, StoreError> deleteHorn(ModelContext& context, const Live<Horn>& horn)
{
    // A horn takes nothing along, not even its model, so there is no fetch that could fail.
    context.remove(horn);
    return {};
}

std::expected<void, StoreError> deleteWireRun(ModelContext& context, const Live<WireRun>& run)
{
    context.remove(run);
    return {};
}

std::expected<void, StoreError> deleteHornModel(ModelContext& context, const Live<HornModel>& model)
{
    if (!model)
        return {};
    auto users = pointingAt<Horn>(context, "model", model->id);
    if (!users)
        return std::unexpected(users.error());
    // Clears the reference before the model goes, so these horns stay and none is left with the id
    // of a removed model.
    for (const auto& horn : *users)
        context.modify(horn, [](Horn& h) { h.model.reset(); });
    context.remove(model);
    return {};
}

} // namespace orvane
