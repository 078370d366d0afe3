/*
 * Builds the contents of the schedule forms: picker items, weekday and month toggle keys, and the
 * rule editor's texts and rows. Both key rows come from keys(), which joins a selection of 1-based
 * numbers with localized titles and spoken names. The rule editor functions derive everything from
 * the draft, calendar or time passed in and keep no state, so a form can call them again after
 * each edit.
 */
#include "Orvane/ui/schedule/SchedulePickers.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/schedule/WallClock.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>

namespace orvane {

namespace {

bool isEmergencyAnnouncement(const Announcement& announcement)
{
    // Only the announcement's own chime counts; without one the result is false and no default is
    // looked up.
    return announcement.chimeOverrideRaw && ChimeChoice::parse(*announcement.chimeOverrideRaw).isEmergencyTone();
}

enum class SymbolKind { narrowWeekdays, fullMonths };

// Standalone symbols from the calendar's locale: narrow weekdays (Sunday first) or full months.
std::vector<std::string> symbols(const Calendar& calendar, SymbolKind kind)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols formats(icu::Locale(calendar.localeId().c_str()), status);
    std::vector<std::string> out;
    // On an ICU error the list is empty; at() then yields empty titles, but the keys themselves
    // still appear.
    if (U_FAILURE(status))
        return out;
    std::int32_t count = 0;
    // The array belongs to `formats`, so its texts are copied into `out` before that object goes
    // away.
    const icu::UnicodeString* list = nullptr;
    if (kind == SymbolKind::narrowWeekdays) {
        list = formats.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
        for (std::int32_t i = 1; i < count; ++i) { // index 0 is empty; 1 = Sunday
            std::string text;
            out.push_back(list[i].toUTF8String(text));
        }
    } else {
        list = formats.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
        // Some calendar systems have more than twelve month names; the cap matches the twelve
        // month keys.
        for (std::int32_t i = 0; i < std::min<std::int32_t>(count, 12); ++i) {
            std::string text;
            out.push_back(list[i].toUTF8String(text));
        }
    }
    return out;
}

std::string at(const std::vector<std::string>& list, std::size_t index)
{
    return index < list.size() ? list[index] : std::string();
}

std::vector<ToggleKey> keys(const std::set<std::int64_t>& selection, const std::vector<std::string>& titles,
                            const std::vector<std::string>& names, std::int64_t count)
{
    std::vector<ToggleKey> out;
    // Numbers start at 1 and the lists at 0: a selected weekday 2 takes titles[1] and names[1] and
    // reads "Monday, on" in English. A selected number outside 1 to `count` gets no key.
    for (std::int64_t n = 1; n <= count; ++n) {
        const bool lit = selection.contains(n);
        const auto i = static_cast<std::size_t>(n - 1);
        out.push_back({n, at(titles, i), lit, at(names, i) + (lit ? ", on" : ", off")});
    }
    return out;
}

} // namespace

PlayablePickerItems PlayablePickerItems::make(LibraryStore& store, const std::vector<Live<Announcement>>& announcements,
                                              const std::vector<Live<PlaySequence>>& sequences,
                                              const std::optional<QUuid>& current)
{
    PlayablePickerItems items;
    for (const auto& a : announcements) {
        const bool emergency = isEmergencyAnnouncement(*a);
        // An emergency-tone item is kept only as the current choice, so that an existing schedule
        // still shows what it plays. With no current choice the ids always differ and all such
        // items drop out.
        if (emergency && a->id != current)
            continue;
        items.announcements.push_back({a->id, emergency ? a->title + " (emergency tone: won't play)" : a->title});
    }
    for (const auto& s : sequences) {
        const bool emergency = usesEmergencyTone(*s, store);
        if (emergency && s->id != current)
            continue;
        items.sequences.push_back(
            {s->id, s->title + (emergency ? " (sequence, emergency tone: won't play)" : " (sequence)")});
    }
    return items;
}

bool PlayablePickerItems::contains(const QUuid& id) const
{
    // Only offered items are searched, so an emergency-tone item left out by make() counts as
    // absent.
    const auto has = [&](const PlayableItem& item) { return item.id == id; };
    return std::ranges::any_of(announcements, has) || std::ranges::any_of(sequences, has);
}

std::vector<ToggleKey> dayKeys(const std::set<std::int64_t>& selection, const Calendar& calendar)
{
    // Narrow titles repeat, as with "S" for Saturday and Sunday in English, so the accessibility
    // label uses the full name.
    return keys(selection, symbols(calendar, SymbolKind::narrowWeekdays), calendar.weekdaySymbols(), 7);
}

std::vector<ToggleKey> monthKeys(const std::set<std::int64_t>& selection, const Calendar& calendar)
{
    return keys(selection, calendar.shortMonthSymbols(), symbols(calendar, SymbolKind::fullMonths), 12);
}

std::set<std::int64_t> toggled(std::set<std::int64_t> selection, std::int64_t number)
{
    // erase() returns how many it removed, and 0 means the number was not there: toggling 4 in {2,
    // 4} gives {2}, toggling 6 gives {2, 4, 6}.
    if (!selection.erase(number))
        selection.insert(number);
    return selection;
}

namespace rule_editor {

std::string kindTitle(CueDraft::Kind kind)
{
    // With no default case, the compiler can warn when a new kind has no title.
    switch (kind) {
    case CueDraft::Kind::once:
        return "Once";
    case CueDraft::Kind::daily:
        return "Every day";
    case CueDraft::Kind::weekly:
        return "On certain days";
    case CueDraft::Kind::interval:
        return "Every few minutes";
    case CueDraft::Kind::monthly:
        return "Monthly (e.g. 3rd Saturday)";
    }
    return {};
}

std::string stepperLabel(std::int64_t minutes)
{
    return "Every " + std::to_string(minutes) + " min";
}

std::int64_t stepped(std::int64_t minutes, int steps)
{
    // The sum is clamped, not rounded to a multiple of 5: 7 with one step up gives 12, while 300
    // with one step down gives 295 and so 240.
    return std::clamp<std::int64_t>(minutes + 5 * static_cast<std::int64_t>(steps), 5, 240);
}

std::vector<std::string> weekTitles()
{
    return {"1st", "2nd", "3rd", "4th", "Last"};
}

std::vector<std::string> weekdayTitles(const Calendar& calendar)
{
    return calendar.weekdaySymbols();
}

std::string monthsNote(const std::set<std::int64_t>& months)
{
    return months.empty() ? "None picked: every month" : "Only the months picked";
}

RuleLine ruleLine(const CueDraft& draft, const Calendar& calendar)
{
    // Validation comes first, so a rule is built and put into words only from a draft without an
    // error message.
    if (auto message = draft.validationMessage())
        return {std::move(*message), true};
    return {draft.recurrence().summary(calendar), false};
}

std::vector<std::string> rowsFor(const CueDraft& draft)
{
    std::vector<std::string> rows{"Plays"};
    const auto add = [&](std::initializer_list<const char*> labels) {
        rows.insert(rows.end(), labels.begin(), labels.end());
    };
    switch (draft.kind) {
    case CueDraft::Kind::once:
        add({"On"});
        break;
    case CueDraft::Kind::daily:
        add({"At"});
        break;
    case CueDraft::Kind::weekly:
        add({"Days", "At"});
        break;
    case CueDraft::Kind::interval:
        // This row's label carries its value. A 30-minute draft on certain days with an end date
        // gives Plays, Every 30 min, From, Until, Every day, Days, Starting, Stop after a date,
        // Last day, rule line.
        rows.push_back(stepperLabel(draft.everyMinutes));
        add({"From", "Until", "Every day"});
        if (!draft.intervalAllDays)
            add({"Days"});
        break;
    case CueDraft::Kind::monthly:
        add({"On the", "Months", "At"});
        break;
    }
    // A single play has its date in the "On" row, so it needs no start or end.
    if (draft.kind != CueDraft::Kind::once) {
        add({"Starting", "Stop after a date"});
        if (draft.hasEnd)
            add({"Last day"});
    }
    rows.push_back("rule line");
    return rows;
}

TimePoint timeRowShown(TimeOfDay time, TimePoint now, const Calendar& calendar)
{
    const auto today = calendar.dayOf(now);
    // The range check runs on the stored numbers before they are narrowed to int; an hour of 24 or
    // a minute of 60 shows the present moment.
    if (!today || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59)
        return now;
    return calendar.instantOf(*today, static_cast<int>(time.hour), static_cast<int>(time.minute)).value_or(now);
}

TimeOfDay timeRowPicked(TimePoint picked, const Calendar& calendar)
{
    // Only hour and minute are kept; the picked date is dropped, since timeRowShown() lends
    // today's date merely for display.
    const auto wall = wallClockOf(picked, calendar);
    return {wall.hour, wall.minute};
}

} // namespace rule_editor

} // namespace orvane
