#pragma once
// The two written forms of an instant in the show's JSON: seconds since 2001-01-01 00:00 UTC
// (the library's stored values) and ISO 8601 internet date-time text (the export manifest).
// Pure; any thread.

#include "Orvane/base/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class DateForm { referenceSeconds, iso8601 };

// "2025-06-14T09:30:00Z": UTC, whole seconds (a fraction is dropped toward the earlier second).
std::string iso8601Text(TimePoint instant);
// "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM" / "-HH:MM" (either case of T and Z).
// A fraction of a second, a missing designator, an impossible date or time, or a year outside
// 1680-2260 (beyond what TimePoint holds) is refused.
std::optional<TimePoint> parseIso8601(std::string_view text);

} // namespace orvane
