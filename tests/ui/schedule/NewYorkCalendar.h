#pragma once
// The calendar the schedule's model tests read their times in: New York, in US English.

#include "Orvane/model/schedule/Calendar.h"

namespace orvane::testing {

inline const Calendar kNewYork("America/New_York", "en_US");

} // namespace orvane::testing
