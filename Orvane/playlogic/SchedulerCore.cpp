#include "Orvane/playlogic/SchedulerCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane {

namespace {

using Duration = TimePoint::duration;
constexpr Duration kTick{1};

// The occurrences strictly after `after` and strictly before `end`, at most `limit` of them,
// and the next one that would have followed when the limit cut the list short.
struct Walk {
    std::vector<TimePoint> found;
    std::optional<TimePoint> beyond;
};

// With a cache, every step is asked of it (the cue's entry follows the walk).
Walk walk(const Recurrence& rule, TimePoint after, TimePoint end, std::size_t limit, const Calendar& calendar,
          OccurrenceCache* cache = nullptr, const QUuid& cue = {})
{
    Walk result;
    TimePoint point = after;
    while (true) {
        const auto next = cache ? cache->next(cue, rule, point, calendar) : rule.nextOccurrence(point, calendar);
        if (!next || *next >= end)
            return result;
        if (result.found.size() == limit) {
            result.beyond = *next;
            return result;
        }
        result.found.push_back(*next);
        point = *next;
    }
}

// The last occurrence at or before `through`, given `first`, an occurrence not after it: the
// latest point whose next occurrence still lies within `through` is found to the millisecond
// (no two occurrences of a rule are that close), and its next occurrence is the one.
TimePoint lastOccurrenceThrough(const Recurrence& rule, TimePoint first, TimePoint through, const Calendar& calendar)
{
    using std::chrono::milliseconds;
    const auto within = [&](TimePoint after) {
        const auto next = rule.nextOccurrence(after, calendar);
        return next && *next <= through;
    };
    TimePoint inside = first - kTick; // its next occurrence is `first`
    TimePoint outside = through;      // nothing after it is within
    while (outside - inside > milliseconds(1)) {
        const TimePoint middle = inside + (outside - inside) / 2;
        if (within(middle))
            inside = middle;
        else
            outside = middle;
    }
    const auto last = rule.nextOccurrence(inside, calendar);
    return last && *last <= through ? *last : first;
}

double secondsBetween(TimePoint earlier, TimePoint later)
{
    return std::chrono::duration<double>(later - earlier).count();
}

} // namespace

std::optional<TimePoint> OccurrenceCache::next(const QUuid& cue, const Recurrence& rule, TimePoint after,
                                               const Calendar& calendar)
{
    auto it = entries_.find(cue);
    if (it != entries_.end() && it->after <= after && (!it->next || after < *it->next) && it->rule == rule)
        return it->next;
    ++searches_;
    const auto next = rule.nextOccurrence(after, calendar);
    if (it != entries_.end()) {
        it->rule = rule;
        it->after = after;
        it->next = next;
    } else {
        entries_.insert(cue, Entry{rule, after, next});
    }
    return next;
}

void OccurrenceCache::use(const Calendar& calendar)
{
    // Answers hold for one time zone: another zone empties the cache.
    if (std::string zone = calendar.timeZoneId(); zone != zone_) {
        entries_.clear();
        zone_ = std::move(zone);
    }
}

void OccurrenceCache::clear()
{
    entries_.clear();
    zone_.clear();
}

QUuid SchedulerCore::Decision::cue() const
{
    return std::visit([](const auto& d) { return d.cue; }, value);
}

TimePoint SchedulerCore::Decision::date() const
{
    return std::visit([](const auto& d) { return d.at; }, value);
}

std::vector<SchedulerCore::Decision> SchedulerCore::decisions(std::span<const CueState> cues, TimePoint from,
                                                              TimePoint to, bool held, const Calendar& calendar) const
{
    std::vector<Decision> result;
    if (!(to > from))
        return result;
    const TimePoint windowEnd = to + std::chrono::milliseconds(1);

    // The earliest instant that is still within the tolerance; none when every instant is.
    std::optional<TimePoint> lateEdge;
    if (!std::isnan(lateTolerance)) {
        const double seconds = std::clamp(lateTolerance, -1e9, 1e9);
        lateEdge = to - std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
    }

    const auto decide = [&](const QUuid& cue, TimePoint at) -> Decision {
        if (held)
            return {Decision::SkipHeld{cue, at}};
        const double lateBy = secondsBetween(at, to);
        if (lateBy > lateTolerance)
            return {Decision::SkipLate{cue, at, lateBy}};
        return {Decision::Play{cue, at}};
    };

    cache_.use(calendar);
    for (const CueState& cue : cues) {
        if (!cue.isEnabled)
            continue;
        const TimePoint start = cue.lastFiredAt && *cue.lastFiredAt >= from ? *cue.lastFiredAt : from;
        if (!(to > start))
            continue;

        const Walk all = walk(cue.recurrence, start, windowEnd, kOccurrenceLimit, calendar, &cache_, cue.id);
        if (!all.beyond) {
            for (const TimePoint at : all.found)
                result.push_back(decide(cue.id, at));
            continue;
        }

        // Too many to decide one by one. The recent ones come first: everything after
        // `recentAfter`. When even those are too many (a tolerance of many hours), the recent
        // stretch is narrowed towards now until they fit. The summary never reaches past `to`
        // (a tolerance below zero would put the edge after it): what lies beyond is not due.
        TimePoint recentAfter = lateEdge && *lateEdge > start ? std::min(*lateEdge - kTick, to) : start;
        Walk recent = walk(cue.recurrence, recentAfter, windowEnd, kOccurrenceLimit, calendar);
        if (recent.beyond) {
            TimePoint crowded = recentAfter;
            TimePoint roomy = to;
            recent = walk(cue.recurrence, roomy, windowEnd, kOccurrenceLimit, calendar);
            while (roomy - crowded > std::chrono::milliseconds(1)) {
                const TimePoint middle = crowded + (roomy - crowded) / 2;
                Walk probe = walk(cue.recurrence, middle, windowEnd, kOccurrenceLimit, calendar);
                if (probe.beyond) {
                    crowded = middle;
                } else {
                    roomy = middle;
                    recent = std::move(probe);
                }
            }
            recentAfter = roomy;
        }

        // The older ones, earliest first, as many as the limit leaves room for; the first one
        // left over starts the summary.
        const std::size_t room = kOccurrenceLimit - recent.found.size();
        std::vector<TimePoint> older = all.found;
        older.push_back(*all.beyond);
        std::erase_if(older, [&](TimePoint at) { return at > recentAfter; });
        for (std::size_t i = 0; i < older.size() && i < room; ++i)
            result.push_back(decide(cue.id, older[i]));
        if (older.size() > room) {
            const TimePoint first = older[room];
            const TimePoint last = lastOccurrenceThrough(cue.recurrence, first, recentAfter, calendar);
            result.push_back({Decision::SkipRun{cue.id, first, last, secondsBetween(first, to), held}});
        }
        for (const TimePoint at : recent.found)
            result.push_back(decide(cue.id, at));
    }

    std::ranges::stable_sort(result, {}, &Decision::date);
    return result;
}

std::optional<SchedulerCore::NextFire> SchedulerCore::nextFire(std::span<const CueState> cues, TimePoint after,
                                                               const Calendar& calendar) const
{
    std::optional<NextFire> answer;
    cache_.use(calendar);
    for (const CueState& cue : cues) {
        if (!cue.isEnabled)
            continue;
        const TimePoint base = cue.lastFiredAt && *cue.lastFiredAt >= after ? *cue.lastFiredAt : after;
        const auto next = cache_.next(cue.id, cue.recurrence, base, calendar);
        if (next && (!answer || *next < answer->at))
            answer = NextFire{*next, cue.id};
    }
    return answer;
}

} // namespace orvane
