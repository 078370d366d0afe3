#pragma once
// Site-wide horn values and display texts: the horns in display order, the settings the planner
// shows as one value per site (taken from the first horn or pole in stored order), the one horn
// model all horns of a site share, and a pole's display name.

#include "Orvane/coverage/model/CoverageRelations.h"

#include <QString>

namespace orvane {

// The site's horns pole after pole in the order the store gives poles and horns.
Fetched<Horn> storedHornOrder(ModelContext& context, const Site& site);

// Current-job horns before those on future poles, then by label in localized order; stable.
Fetched<Horn> sortedHorns(ModelContext& context, const Site& site);

// From the first horn's model, the first pole, the first horn; the defaults when missing
// (108 dB, 90 and 60 degrees, 20 ft, 10 degrees).
double hornSensitivityDB(ModelContext& context, const Site& site);
double hornHCoverageDeg(ModelContext& context, const Site& site);
double hornVCoverageDeg(ModelContext& context, const Site& site);
double mountHeightFt(ModelContext& context, const Site& site);
double downtiltDeg(ModelContext& context, const Site& site);

// The model every horn of the site uses when they all use the first horn's; otherwise a new
// copy of it (or the default model) is inserted and given to every horn. Without horns a new
// default model is inserted and returned each time.
std::expected<Live<HornModel>, StoreError> sharedHornModel(ModelContext& context, const Site& site);

// 'Z2 [1·3]': the zone of the first horn by label and the last label piece of each horn;
// 'Z2 future' for a future pole; the pole's label when it has no horns or no zone.
QString poleDisplayName(ModelContext& context, const Pole& pole);

} // namespace orvane
