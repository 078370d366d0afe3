#pragma once
// The play tiers by one letter, for the tables of scripted cases of the queue and the zone
// arbiter.

#include "Orvane/playlogic/PlayTier.h"

namespace orvane::test {

inline constexpr auto S = PlayTier::scheduled;
inline constexpr auto B = PlayTier::board;
inline constexpr auto L = PlayTier::liveMic;

} // namespace orvane::test
