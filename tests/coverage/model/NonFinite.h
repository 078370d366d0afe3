#pragma once
// The two values that are not finite numbers, for the tables of cases that feed them to readers
// and checks.

#include <limits>

namespace orvane::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace orvane::testing
