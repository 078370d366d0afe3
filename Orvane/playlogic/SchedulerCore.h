#pragma once
// The decisions of the schedule, as pure logic: which occurrences of the cues fell due since
// the last look, and whether each one plays, is skipped as too late or is skipped because the
// schedule is held; and which occurrence comes next. No timers, no store: the scheduler
// service feeds it and acts on its answers.
//
// One evaluation decides at most kOccurrenceLimit occurrences of one cue one by one. When
// more are due (after a long sleep, or a clock set far forward) the ones within the late
// tolerance of now are decided first, so the occurrence due now still plays; of the older
// ones the earliest are decided one by one and the rest are summarised in one SkipRun.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"

#include <QHash>
#include <QUuid>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

// Each cue's next occurrence after some instant, as the core last worked it out: it stays the
// answer for any later instant before it, so a timer firing recomputes only the cues that
// fired (or whose rule or calendar changed). Main thread, like the core.
class OccurrenceCache {
public:
    // Before asking: the calendar the answers are for (another time zone empties the cache).
    void use(const Calendar& calendar);
    // The first occurrence strictly after `after`, from the cache when it holds the answer.
    std::optional<TimePoint> next(const QUuid& cue, const Recurrence& rule, TimePoint after, const Calendar& calendar);
    // How many occurrences were worked out rather than taken from the cache.
    std::size_t searches() const { return searches_; }
    void clear();

private:
    struct Entry {
        Recurrence rule;
        TimePoint after;
        std::optional<TimePoint> next;
    };
    QHash<QUuid, Entry> entries_;
    std::string zone_;
    std::size_t searches_ = 0;
};

struct SchedulerCore {
    static constexpr std::size_t kOccurrenceLimit = 500;

    // Seconds: an occurrence more than this old when it is evaluated does not play.
    double lateTolerance = 90;

    // What the core needs of one stored cue.
    struct CueState {
        QUuid id;
        Recurrence recurrence;
        bool isEnabled = true;
        // The occurrence date of the last decision taken for the cue; nothing before it or at
        // it is decided again.
        std::optional<TimePoint> lastFiredAt;
        bool operator==(const CueState&) const = default;
    };

    struct Decision {
        struct Play {
            QUuid cue;
            TimePoint at;
            bool operator==(const Play&) const = default;
        };
        // lateBy: seconds between the occurrence and the evaluation, above the tolerance.
        struct SkipLate {
            QUuid cue;
            TimePoint at;
            double lateBy = 0;
            bool operator==(const SkipLate&) const = default;
        };
        struct SkipHeld {
            QUuid cue;
            TimePoint at;
            bool operator==(const SkipHeld&) const = default;
        };
        // Occurrences beyond the per-cue limit, summarised: every occurrence of the cue from
        // `at` (the first of them) up to and including `through` (the last of them, itself an
        // occurrence) is skipped, as late (lateBy is that of the first) or, when `held`, as held. The cue's later
        // occurrences, if any, come as decisions of their own after this one.
        struct SkipRun {
            QUuid cue;
            TimePoint at;
            TimePoint through;
            double lateBy = 0;
            bool held = false;
            bool operator==(const SkipRun&) const = default;
        };

        std::variant<Play, SkipLate, SkipHeld, SkipRun> value;

        QUuid cue() const;
        // The occurrence date; the order of the decision list.
        TimePoint date() const;
        bool operator==(const Decision&) const = default;
    };

    struct NextFire {
        TimePoint at;
        QUuid cue;
        bool operator==(const NextFire&) const = default;
    };

    // Every occurrence of the enabled cues strictly after the cue's window start (its
    // lastFiredAt when that is not before `from`, else `from`) and before `to` + 1 ms, decided
    // and sorted by date (ties keep cue order). Empty when `to` is not after `from`.
    std::vector<Decision> decisions(std::span<const CueState> cues, TimePoint from, TimePoint to, bool held,
                                    const Calendar& calendar) const;

    // The earliest next occurrence over the enabled cues, each searched from the later of
    // `after` and its lastFiredAt; on a tie the cue that comes first wins.
    std::optional<NextFire> nextFire(std::span<const CueState> cues, TimePoint after, const Calendar& calendar) const;

    // Occurrences worked out by decisions() and nextFire(), kept between calls (the answers are
    // the same with or without it).
    OccurrenceCache& cache() const { return cache_; }

private:
    mutable OccurrenceCache cache_;
};

} // namespace orvane
