#pragma once
// The editable form of a schedule's rule: the fields of every kind of rule at once, so that
// switching the kind in the editor keeps what was entered for the others; only the chosen
// kind's fields reach the rule. A plain value. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/schedule/TimeOfDay.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orvane {

class Calendar;

struct CueDraft {
    enum class Kind { once, daily, weekly, interval, monthly };
    static constexpr std::array<Kind, 5> kKinds{Kind::once, Kind::daily, Kind::weekly, Kind::interval, Kind::monthly};
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    Kind kind = Kind::weekly;
    TimePoint onceAt;
    TimeOfDay time{9, 0};
    std::set<std::int64_t> weekdays;
    std::int64_t everyMinutes = 30;
    TimeOfDay windowStart{10, 0};
    TimeOfDay windowEnd{20, 0};
    bool intervalAllDays = true;
    std::int64_t monthlyWeek = 3;
    std::int64_t monthlyWeekday = 7;
    std::set<std::int64_t> monthlyMonths;
    TimePoint start;
    bool hasEnd = false;
    TimePoint end;

    // The default draft made at `now` (its "now" fields: onceAt, start and end).
    static CueDraft makeDefault(TimePoint now);
    // The draft that shows `rule`; every field the rule does not set keeps its default.
    static CueDraft fromRecurrence(const Recurrence& rule, const Calendar& calendar, TimePoint now);

    // The rule the draft describes (never fails).
    Recurrence recurrence() const;
    // Absent when the draft can be committed, else the message to show.
    std::optional<std::string> validationMessage() const;

    bool operator==(const CueDraft&) const = default;
};

} // namespace orvane
