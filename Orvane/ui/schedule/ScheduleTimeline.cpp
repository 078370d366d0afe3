/*
 * Works out a day's schedule rows in stages. rows() finds the day's bounds, groups the logged
 * plays by schedule, gets each rule's times (through the cache or directly), sorts light index
 * pairs and only then builds the rows with their statuses. The overlap flags come last because
 * they compare neighbours in the sorted list. During a call the stages share data by pointer, so
 * the containers pointed into must not reallocate or lose elements.
 */
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include "Orvane/base/Json.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/schedule/WallClock.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace orvane::ScheduleTimeline {

namespace {

using namespace std::chrono_literals;

// The text in its composed (NFC) form, so canonically equivalent titles compare equal; in
// UTF-8, byte order is code-point order.
std::string composed(const std::string& text)
{
    // Pure ASCII is already in NFC, so the common case skips ICU. If ICU fails below, the text is
    // compared as it stands.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    const auto normal = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status))
        return text;
    std::string out;
    normal.toUTF8String(out);
    return out;
}

// Folds the logged outcomes into fewer kinds: a play that was stopped or interrupted still counts
// as played, and one blocked by an emergency counts as failed.
Status statusOf(PlayOutcome outcome, TimePoint at)
{
    switch (outcome) {
    case PlayOutcome::playing:
        return Status::of(StatusKind::playing);
    case PlayOutcome::played:
    case PlayOutcome::stopped:
    case PlayOutcome::interrupted:
        return Status::played(at);
    case PlayOutcome::skippedLate:
        return Status::of(StatusKind::skippedLate);
    case PlayOutcome::skippedHeld:
        return Status::of(StatusKind::skippedHeld);
    case PlayOutcome::failedDeviceMissing:
    case PlayOutcome::failedEngine:
    case PlayOutcome::failedFileMissing:
    case PlayOutcome::blockedEmergency:
        return Status::of(StatusKind::failed);
    }
    return Status::played(at);
}

// One schedule's logged plays, by time, each with its place in the list given.
struct Logged {
    TimePoint at;
    std::size_t order;
};

} // namespace

std::string rowID(const QUuid& cueID, TimePoint at)
{
    // Whole seconds and the rest apart, so a whole number of milliseconds stays exact.
    const auto whole = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch());
    // 1500 ms splits into 1 and 0.5 and prints as "1.5". The floor keeps the rest non-negative
    // before 1970 too: -500 ms is -1 plus 0.5.
    const double seconds =
        static_cast<double>(whole.count()) + std::chrono::duration<double>(at.time_since_epoch() - whole).count();
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string number(buffer, written.ptr);
    // Fixed notation prints a whole value without a point, so 5 comes out as "5" and becomes "5.0"
    // here.
    if (number.find('.') == std::string::npos)
        number += ".0";
    return json::uuidText(cueID) + "-" + number;
}

std::optional<DayBounds> dayBounds(TimePoint day, const Calendar& calendar)
{
    const auto civil = calendar.dayOf(day);
    if (!civil)
        return std::nullopt;
    const auto start = calendar.startOfDay(*civil);
    // Taken from the next civil date rather than by adding 24 hours, because a day with a clock
    // change can last 23 or 25.
    const auto end = calendar.startOfDay(Calendar::addingDays(*civil, 1));
    if (!start || !end)
        return std::nullopt;
    return DayBounds{*start, *end};
}

std::vector<TimePoint> occurrences(const Recurrence& rule, const DayBounds& bounds, const Calendar& calendar)
{
    std::vector<TimePoint> times;
    // Starting 1 ms early lets an occurrence at the day's very first instant be found. The loop
    // moves the cursor onto each time found, so it relies on nextOccurrence() answering with a
    // later time than the cursor.
    TimePoint cursor = bounds.start - 1ms;
    while (times.size() < kOccurrenceLimit) {
        const auto next = rule.nextOccurrence(cursor, calendar);
        if (!next || *next >= bounds.end)
            break;
        times.push_back(*next);
        cursor = *next;
    }
    return times;
}

// The reference points into a std::map, so adding other schedules leaves it valid. It dies when a
// new day or calendar clears the map, and a call for the same id with another rule overwrites what
// it refers to. Entries are not removed one by one; they stay until such a clear.
const OccurrenceCache::Entry& OccurrenceCache::entry(const QUuid& cueID, const Recurrence& rule,
                                                     const DayBounds& bounds, const Calendar& calendar)
{
    auto key = calendar.timeZoneId() + "|" + calendar.localeId();
    // The time zone and the locale are both in the key because occurrences and summary are
    // computed from the calendar; a change of either drops every entry, not just the one asked
    // for.
    if (bounds.start != dayStart_ || key != calendarKey_) {
        entries_.clear();
        dayStart_ = bounds.start;
        calendarKey_ = std::move(key);
    }
    auto found = entries_.find(cueID);
    if (found != entries_.end() && found->second.rule == rule)
        return found->second;
    ++computed_;
    Entry fresh{rule, occurrences(rule, bounds, calendar), rule.summary(calendar)};
    return entries_.insert_or_assign(cueID, std::move(fresh)).first->second;
}

// rows() applies this same order with titles composed once per schedule, so a change here has to
// be made in its sort as well.
bool rowOrder(const Row& a, const Row& b)
{
    if (a.at != b.at)
        return a.at < b.at;
    return composed(a.title) < composed(b.title);
}

std::vector<Row> rows(TimePoint day, std::span<const CueInfo> cues, std::span<const EventInfo> events, TimePoint now,
                      const std::optional<NextFire>& nextFire, const Calendar& calendar, OccurrenceCache* cache)
{
    const auto bounds = dayBounds(day, calendar);
    if (!bounds)
        return {};

    // The plays each schedule started, by time, to find an occurrence's window quickly.
    std::map<QUuid, std::vector<Logged>> logged;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // An event without a schedule id cannot belong to a row and is left out. The index is kept
        // because the time sort below loses the order of the list given.
        if (events[i].cueID)
            logged[*events[i].cueID].push_back({events[i].at, i});
    }
    for (auto& [id, list] : logged)
        std::stable_sort(list.begin(), list.end(), [](const Logged& a, const Logged& b) { return a.at < b.at; });

    // Each schedule's occurrences (from the cache when given) and its title in composed form.
    struct Source {
        const CueInfo* cue;
        const std::vector<TimePoint>* times;
        std::string summary;
        std::string title;
        const std::vector<Logged>* logged; // its plays, or null
    };
    std::vector<Source> sources;
    std::vector<std::vector<TimePoint>> own; // occurrences without a cache
    // Needed for correctness, not just speed: times points at elements of this vector, and a
    // reallocation in emplace_back would leave the earlier pointers dangling.
    own.reserve(cues.size());
    std::size_t total = 0;
    for (const auto& cue : cues) {
        const std::vector<TimePoint>* times = nullptr;
        std::string summary;
        if (cache) {
            const auto& entry = cache->entry(cue.id, cue.recurrence, *bounds, calendar);
            times = &entry.times;
            summary = entry.summary;
        } else {
            times = &own.emplace_back(occurrences(cue.recurrence, *bounds, calendar));
            if (!times->empty())
                summary = cue.recurrence.summary(calendar);
        }
        // A schedule with nothing due that day adds no rows, even if plays were logged for it.
        if (times->empty())
            continue;
        total += times->size();
        const auto found = logged.find(cue.id);
        sources.push_back(
            {&cue, times, std::move(summary), composed(cue.title), found == logged.end() ? nullptr : &found->second});
    }

    // The timeline order over (schedule, occurrence) pairs, stable, before any row is built.
    struct Slot {
        std::uint32_t source;
        std::uint32_t index;
    };
    std::vector<Slot> order;
    order.reserve(total);
    for (std::uint32_t s = 0; s < sources.size(); ++s) {
        for (std::uint32_t i = 0; i < sources[s].times->size(); ++i)
            order.push_back({s, i});
    }
    const auto timeOf = [&](const Slot& slot) { return (*sources[slot.source].times)[slot.index]; };
    // Slots of one schedule share a title, so they skip the string comparison. Different schedules
    // with equal times and titles keep the order of the cues given, because the sort is stable and
    // the slots were pushed in that order.
    std::stable_sort(order.begin(), order.end(), [&](const Slot& a, const Slot& b) {
        const auto ta = timeOf(a);
        const auto tb = timeOf(b);
        if (ta != tb)
            return ta < tb;
        return a.source != b.source && sources[a.source].title < sources[b.source].title;
    });

    std::vector<Row> sorted;
    sorted.reserve(total);
    for (const auto& slot : order) {
        const auto& source = sources[slot.source];
        const auto& cue = *source.cue;
        const auto at = timeOf(slot);
        std::optional<std::size_t> match;
        if (source.logged) {
            const auto& list = *source.logged;
            // A play counts for an occurrence from 1 second before it, inclusive, to 180 seconds
            // after, exclusive: for 08:00:00 that is 07:59:59 up to but not including 08:03:00.
            // The binary search needs the list sorted by time.
            auto it = std::lower_bound(list.begin(), list.end(), at - 1s,
                                       [](const Logged& l, TimePoint t) { return l.at < t; });
            for (; it != list.end() && it->at < at + 180s; ++it) {
                // With several plays in the window, the one that comes first in the events given
                // wins, not the one nearest in time.
                if (!match || it->order < *match)
                    match = it->order;
            }
        }
        // The order of the tests sets the precedence. A logged play beats everything, so a
        // schedule disabled after playing still shows the play; the next fire is tested before the
        // clock, so it does not turn to missed the moment its time passes. A row due exactly now
        // is still upcoming.
        Status status = Status::of(StatusKind::upcoming);
        if (match)
            status = statusOf(events[*match].outcome, events[*match].at);
        else if (!cue.isEnabled)
            status = Status::of(StatusKind::disabled);
        else if (nextFire && nextFire->cueID == cue.id && nextFire->at == at)
            status = Status::of(StatusKind::next);
        else if (at < now)
            status = Status::of(StatusKind::missed);
        sorted.push_back(Row{at, cue.id, cue.title, source.summary, cue.chime, status, false});
    }

    // The guard protects front(). The first row keeps overlaps false, as it has no row before it.
    if (!sorted.empty()) {
        // Rows that share an instant share its minute: ask the zone once per instant.
        const WallClockReader clock(calendar);
        auto previousAt = sorted.front().at;
        auto previous = clock.localMinute(previousAt);
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].at == previousAt) {
                sorted[i].overlaps = true;
                continue;
            }
            const auto minute = clock.localMinute(sorted[i].at);
            // Only the later row is flagged: after 09:00:10, a row at 09:00:50 overlaps and one at
            // 09:01:00 does not.
            sorted[i].overlaps = minute == previous;
            previous = minute;
            previousAt = sorted[i].at;
        }
    }
    return sorted;
}

} // namespace orvane::ScheduleTimeline
