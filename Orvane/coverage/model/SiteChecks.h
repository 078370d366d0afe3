#pragma once
// The readiness checks of the coverage site in use, the Go Live guard, and which site is in use.

#include "Orvane/base/IsolationCheck.h"
#include "Orvane/coverage/model/CoverageRelations.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

class Defaults;

// The user-defaults key under which the planner keeps the id text of the site it shows.
inline constexpr const char* kCoverageSiteKey = "coverageSite";

// Empty without a site; else the amp load line followed by one line per wire run of the current
// job, runs ordered by zone label (plain text order, no label first; stable).
std::vector<IsolationCheck> coverageChecks(ModelContext& context, const Site* site);

// The text that refuses Go Live while the site overloads its amplifier; none otherwise.
std::optional<QString> goLiveOverloadMessage(ModelContext& context, const Site* site);

// The site the planner shows among the sites of the profile, by name in localized order: the one
// whose id text equals `savedID` exactly, else the first; null when the profile has none.
Live<Site> activeCoverageSite(ModelContext& context, const QUuid& profileID, const std::optional<QString>& savedID);
// The same with the id stored under kCoverageSiteKey (a value that is not text counts as none).
Live<Site> activeCoverageSite(ModelContext& context, const QUuid& profileID, const Defaults& defaults);

} // namespace orvane
