#pragma once
// The relationships between the coverage entities and their delete rules.
//
// The records point at their owners by id (a pole's `site`, a horn's `pole` and `model`, a run's
// `site`); the lists of an owner are the records that point at it, in the order the store hands
// them out, so setting a child's owner puts it in the owner's list and no list is kept twice.
// Deleting goes through these helpers so that the rules hold: a site takes its poles, their
// horns and its runs with it; a pole takes its horns; a horn model leaves its horns without a
// model; horn models are never deleted with horns or sites. A reference to a record that is
// gone reads as none.

#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/HornModel.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/entities/WireRun.h"
#include "Orvane/model/store/ModelContext.h"

#include <QHash>

#include <expected>
#include <utility>
#include <vector>

namespace orvane {

template <typename E> using LiveList = std::vector<Live<E>>;

template <typename E> using Fetched = std::expected<LiveList<E>, StoreError>;

// What a fetch found, or nothing when it failed: for callers that show what they can.
template <typename E> LiveList<E> orEmpty(Fetched<E> fetched)
{
    return fetched ? std::move(*fetched) : LiveList<E>{};
}

Fetched<Pole> polesOf(ModelContext& context, const QUuid& siteID);
Fetched<Horn> hornsOf(ModelContext& context, const QUuid& poleID);
Fetched<WireRun> wireRunsOf(ModelContext& context, const QUuid& siteID);

// The pole a horn hangs on, its horn model: null when it has none or it is gone.
Live<Pole> poleOf(ModelContext& context, const Horn& horn);
Live<HornModel> hornModelOf(ModelContext& context, const Horn& horn);

// The horns of a list of poles by pole id (every pole there, perhaps with none), in the order the
// store hands them out, and every horn model by id: one fetch each rather than one per pole and
// one per horn.
struct HornIndex {
    QHash<QUuid, LiveList<Horn>> byPole;
    QHash<QUuid, Live<HornModel>> models;
    Live<HornModel> modelOf(const Horn& horn) const; // as hornModelOf()
};
std::expected<HornIndex, StoreError> indexHorns(ModelContext& context, const LiveList<Pole>& poles);

// Each removes the object and what its delete rule takes along, in the context (the caller
// saves). Nothing is removed when a fetch fails.
std::expected<void, StoreError> deleteSite(ModelContext& context, const Live<Site>& site);
std::expected<void, StoreError> deletePole(ModelContext& context, const Live<Pole>& pole);
std::expected<void, StoreError> deleteHorn(ModelContext& context, const Live<Horn>& horn);
std::expected<void, StoreError> deleteWireRun(ModelContext& context, const Live<WireRun>& run);
std::expected<void, StoreError> deleteHornModel(ModelContext& context, const Live<HornModel>& model);

} // namespace orvane
