/*
 * Filters, sorts and labels the library page's two lists, announcements and sequences. The list
 * functions drop empty rows and those that miss the search or filter, sort the rest ascending and
 * reverse them when descending order is asked for. Sorting computes each row's keys once and
 * compares those, while the Precedes functions apply the same order directly to two items, so a
 * change to one way must be made in the other. Sort and filter choices come in as raw words, and
 * unknown words fall back to title order and no filtering.
 */
#include "Orvane/ui/library/LibraryListing.h"

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/text/LocalizedCompare.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/library/CountText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace orvane {

namespace {

// Read in both directions, by value and by word. A sort missing here would be written as "title"
// by rawValue() and its word would not be recognised.
constexpr std::array<std::pair<LibrarySort, std::string_view>, 6> kSorts{{{LibrarySort::title, "title"},
                                                                          {LibrarySort::length, "length"},
                                                                          {LibrarySort::loudness, "loudness"},
                                                                          {LibrarySort::chime, "chime"},
                                                                          {LibrarySort::source, "source"},
                                                                          {LibrarySort::played, "played"}}};
constexpr std::array<std::pair<LibraryFilter, std::string_view>, 4> kFilters{{{LibraryFilter::all, "all"},
                                                                              {LibraryFilter::unused, "unused"},
                                                                              {LibraryFilter::speech, "speech"},
                                                                              {LibraryFilter::music, "music"}}};

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A value that is not a number comes before every number.
int compareNumbers(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    // With a not a number and b = 3 this is 0 - 1 = -1, so a comes first; two such values give 0.
    // Plain comparisons would make such a value equal to every number, which is no consistent
    // order for a sort.
    if (na || nb)
        return nb - na;
    return (a > b) - (a < b);
}

int compareTimes(const std::optional<TimePoint>& a, const std::optional<TimePoint>& b)
{
    // No time counts as the earliest possible one, so items never played come first in ascending
    // order and last in descending order.
    const TimePoint x = a.value_or(TimePoint::min()), y = b.value_or(TimePoint::min());
    return (x > y) - (x < y);
}

int compareTexts(const std::string& a, const std::string& b)
{
    // Identical texts skip the localized comparison; other results are reduced to -1, 0 or 1.
    return a == b ? 0 : sign(localizedStandardCompare(a, b));
}

std::string chimeName(const std::optional<std::string>& raw)
{
    // No override gives an empty name, which puts these rows together.
    return raw ? ChimeChoice::parse(*raw).displayName() : std::string();
}

std::string sourceText(const Announcement& a)
{
    // The kind comes first in the joined text, so it weighs before the detail.
    return a.sourceKindRaw + a.sourceDetail;
}

// One row with its keys computed once: a text key in collation bytes, or a number, or a time.
template <typename E> struct Keyed {
    Live<E> row;
    std::string title;
    std::string text;
    // Of text, number and time only the one the chosen sort reads is filled; title is always
    // filled because it breaks ties.
    double number = 0;
    std::optional<TimePoint> time;
};

template <typename E> bool keyedBefore(const Keyed<E>& a, const Keyed<E>& b, LibrarySort key)
{
    int c = 0;
    switch (key) {
    case LibrarySort::title:
        break;
    case LibrarySort::length:
    case LibrarySort::loudness:
        c = compareNumbers(a.number, b.number);
        break;
    case LibrarySort::chime:
    case LibrarySort::source:
        // Both sides are sort keys from localizedSortKey(), so a plain byte comparison gives the
        // localized order without collating again for each pair.
        c = a.text.compare(b.text);
        break;
    case LibrarySort::played:
        c = compareTimes(a.time, b.time);
        break;
    }
    if (c != 0)
        return c < 0;
    return a.title < b.title;
}

// Expects one keyed entry for each row. The rows are moved back out in sorted order, so keyed is
// used up afterwards. Entries equal in key and title keep the order they came in.
template <typename E> void sortKeyed(std::vector<Live<E>>& rows, LibrarySort key, std::vector<Keyed<E>>& keyed)
{
    std::stable_sort(keyed.begin(), keyed.end(),
                     [key](const Keyed<E>& a, const Keyed<E>& b) { return keyedBefore(a, b, key); });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].row);
}

// A cue's announcementID is also matched against sequence ids by listSequences(), so this one set
// serves both lists.
std::set<QUuid> scheduledIDs(LibraryStore& store)
{
    std::set<QUuid> ids;
    for (const auto& cue : store.allCues())
        if (cue)
            ids.insert(cue->announcementID);
    return ids;
}

} // namespace

std::string_view rawValue(LibrarySort sort)
{
    for (const auto& [s, raw] : kSorts)
        if (s == sort)
            return raw;
    return "title";
}

std::string_view rawValue(LibraryFilter filter)
{
    for (const auto& [f, raw] : kFilters)
        if (f == filter)
            return raw;
    return "all";
}

std::optional<LibrarySort> librarySortFromRaw(std::string_view raw)
{
    for (const auto& [s, word] : kSorts)
        if (word == raw)
            return s;
    return std::nullopt;
}

std::optional<LibraryFilter> libraryFilterFromRaw(std::string_view raw)
{
    for (const auto& [f, word] : kFilters)
        if (word == raw)
            return f;
    return std::nullopt;
}

LibrarySort sortKeyOf(std::string_view raw)
{
    return librarySortFromRaw(raw).value_or(LibrarySort::title);
}

// Negative when a comes first, positive when b does, 0 for a tie. The title sort always ties here,
// and announcementPrecedes() then decides by title.
int compareAnnouncementKey(const Announcement& a, const Announcement& b, LibrarySort key)
{
    switch (key) {
    case LibrarySort::title:
        return 0;
    case LibrarySort::length:
        return compareNumbers(a.duration, b.duration);
    case LibrarySort::loudness:
        return compareNumbers(a.loudnessLUFS, b.loudnessLUFS);
    case LibrarySort::chime:
        return compareTexts(chimeName(a.chimeOverrideRaw), chimeName(b.chimeOverrideRaw));
    case LibrarySort::source:
        return compareTexts(sourceText(a), sourceText(b));
    case LibrarySort::played:
        return compareTimes(a.lastPlayedAt, b.lastPlayedAt);
    }
    return 0;
}

bool announcementPrecedes(const Announcement& a, const Announcement& b, LibrarySort key)
{
    const int c = compareAnnouncementKey(a, b, key);
    if (c != 0)
        return c < 0;
    return compareTexts(a.title, b.title) < 0;
}

bool sequencePrecedes(const PlaySequence& a, const PlaySequence& b, LibrarySort key, const SequenceLengthOf& lengthOf)
{
    int c = 0;
    switch (key) {
    case LibrarySort::title:
    // Loudness and source are not compared for sequences, so these sorts come down to the title,
    // as in sortSequences().
    case LibrarySort::loudness:
    case LibrarySort::source:
        break;
    case LibrarySort::length:
        // Without a length function all lengths tie and the title decides.
        c = lengthOf ? compareNumbers(lengthOf(a), lengthOf(b)) : 0;
        break;
    case LibrarySort::chime:
        c = compareTexts(chimeName(a.chimeRaw), chimeName(b.chimeRaw));
        break;
    case LibrarySort::played:
        c = compareTimes(a.lastPlayedAt, b.lastPlayedAt);
        break;
    }
    if (c != 0)
        return c < 0;
    return compareTexts(a.title, b.title) < 0;
}

// Every row must hold an announcement, since it is read without a check; listAnnouncements() drops
// the empty ones beforehand.
void sortAnnouncements(std::vector<Live<Announcement>>& rows, LibrarySort key)
{
    std::vector<Keyed<Announcement>> keyed;
    keyed.reserve(rows.size());
    for (const auto& row : rows) {
        Keyed<Announcement> k{row, localizedSortKey(row->title), {}, 0, {}};
        switch (key) {
        case LibrarySort::title:
            break;
        case LibrarySort::length:
            k.number = row->duration;
            break;
        case LibrarySort::loudness:
            k.number = row->loudnessLUFS;
            break;
        case LibrarySort::chime:
            k.text = localizedSortKey(chimeName(row->chimeOverrideRaw));
            break;
        case LibrarySort::source:
            k.text = localizedSortKey(sourceText(*row));
            break;
        case LibrarySort::played:
            k.time = row->lastPlayedAt;
            break;
        }
        keyed.push_back(std::move(k));
    }
    sortKeyed(rows, key, keyed);
}

void sortSequences(std::vector<Live<PlaySequence>>& rows, LibrarySort key, const SequenceLengthOf& lengthOf)
{
    std::vector<Keyed<PlaySequence>> keyed;
    keyed.reserve(rows.size());
    for (const auto& row : rows) {
        Keyed<PlaySequence> k{row, localizedSortKey(row->title), {}, 0, {}};
        switch (key) {
        case LibrarySort::length:
            // The length function is called once for each row here, not once for each comparison.
            k.number = lengthOf ? lengthOf(*row) : 0;
            break;
        case LibrarySort::chime:
            k.text = localizedSortKey(chimeName(row->chimeRaw));
            break;
        case LibrarySort::played:
            k.time = row->lastPlayedAt;
            break;
        default:
            break;
        }
        keyed.push_back(std::move(k));
    }
    // Keeps the rule of sequencePrecedes(): these two sorts order sequences by title.
    const LibrarySort effective =
        (key == LibrarySort::loudness || key == LibrarySort::source) ? LibrarySort::title : key;
    sortKeyed(rows, effective, keyed);
}

// The search is one phrase, not separate words: "door open" does not find "Open the door". It may
// stand in the title or the notes, and case is ignored.
bool matchesSearch(const std::string& title, const std::string& notes, const std::string& search)
{
    if (search.empty())
        return true;
    const QString needle = QString::fromStdString(search);
    return QString::fromStdString(title).contains(needle, Qt::CaseInsensitive) ||
        QString::fromStdString(notes).contains(needle, Qt::CaseInsensitive);
}

std::vector<Live<Announcement>> listAnnouncements(const std::vector<Live<Announcement>>& all,
                                                  const ListingOptions& options, LibraryStore& store)
{
    const auto filter = libraryFilterFromRaw(options.filterRaw).value_or(LibraryFilter::all);
    std::set<QUuid> scheduled, inSequences;
    // Only the unused filter needs these ids, so the other filters don't walk the cues and
    // sequences.
    if (filter == LibraryFilter::unused) {
        scheduled = scheduledIDs(store);
        for (const auto& sequence : store.allSequences())
            if (sequence)
                for (const auto& step : steps(*sequence))
                    inSequences.insert(step.announcementID);
    }
    std::vector<Live<Announcement>> rows;
    rows.reserve(all.size());
    for (const auto& a : all) {
        if (!a || !matchesSearch(a->title, a->notes, options.search))
            continue;
        // In this switch `continue` goes on to the next announcement and drops this one, while
        // `break` leads to the push_back below.
        switch (filter) {
        case LibraryFilter::all:
            break;
        case LibraryFilter::unused:
            // Unused means no cue, no quick board slot and no step of any sequence; one of them is
            // enough to leave the announcement out.
            if (scheduled.contains(a->id) || a->quickBoardSlot || inSequences.contains(a->id))
                continue;
            break;
        case LibraryFilter::speech:
            // Speech is everything that is not "music", so an announcement of any other kind is
            // still found under one of the two filters.
            if (a->kindRaw == "music")
                continue;
            break;
        case LibraryFilter::music:
            if (a->kindRaw != "music")
                continue;
            break;
        }
        rows.push_back(a);
    }
    sortAnnouncements(rows, sortKeyOf(options.sortRaw));
    // Reversing the whole list also reverses ties: rows with equal length run from Z to A by title
    // in descending order.
    if (!options.ascending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<Live<PlaySequence>> listSequences(const std::vector<Live<PlaySequence>>& all, const ListingOptions& options,
                                              LibraryStore& store, const SequenceLengthOf& lengthOf)
{
    // The only filter that applies to sequences; any other word lists them all.
    const bool unused = options.filterRaw == rawValue(LibraryFilter::unused);
    std::set<QUuid> scheduled;
    if (unused)
        scheduled = scheduledIDs(store);
    std::vector<Live<PlaySequence>> rows;
    for (const auto& s : all) {
        if (!s || !matchesSearch(s->title, s->notes, options.search))
            continue;
        // Being a step's target is not looked at here, unlike for announcements: a cue or a board
        // slot is what makes a sequence used.
        if (unused && (scheduled.contains(s->id) || s->quickBoardSlot))
            continue;
        rows.push_back(s);
    }
    sortSequences(rows, sortKeyOf(options.sortRaw), lengthOf);
    if (!options.ascending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

std::string filterCountText(std::size_t shown, std::size_t total, bool sequences)
{
    // The counts decide, not the filter: 12 of 12 reads "12 announcements" even with a filter on,
    // and 3 of 12 reads "3 of 12".
    if (shown == total)
        return countText(total, sequences ? "sequence" : "announcement");
    return std::to_string(shown) + " of " + std::to_string(total);
}

std::vector<std::pair<std::string, std::string>> filterSegments(bool sequences)
{
    // The first text of each pair is the raw word that kFilters knows, the second the label. The
    // two must stay in step, or the segment would filter nothing.
    if (sequences)
        return {{"all", "All"}, {"unused", "Unused"}};
    return {{"all", "All"}, {"unused", "Unused"}, {"speech", "Speech"}, {"music", "Music"}};
}

std::string filterAfterListChange(const std::string& filterRaw, bool sequences)
{
    // The sequence list has no segment for these two, so a filter carried over from the
    // announcements would leave none selected.
    if (sequences && (filterRaw == "speech" || filterRaw == "music"))
        return "all";
    return filterRaw;
}

void clickSortHeader(LibrarySort key, LibrarySort& sort, bool& ascending)
{
    // A second click on the same column turns the order round. A new column starts ascending,
    // except the played one, which starts with the latest play: from title ascending, a click on
    // length gives ascending and a click on played gives descending.
    if (sort == key) {
        ascending = !ascending;
        return;
    }
    sort = key;
    ascending = key != LibrarySort::played;
}

std::string sortHeaderHelp(std::string_view caption)
{
    // Lowercased through QString so that letters outside ASCII change too; "Last Played" gives
    // "Sort by last played".
    return "Sort by " + QString::fromUtf8(caption.data(), qsizetype(caption.size())).toLower().toStdString();
}

std::string lastPlayedText(std::optional<TimePoint> date, TimePoint now, const Calendar& calendar)
{
    if (!date)
        return "\u2014";
    const auto day = calendar.dayOf(*date), today = calendar.dayOf(now);
    // Calendar days are compared, not hours: a play at 23:50 seen at 00:10 is already "Yesterday".
    // When either day can't be worked out, the full date and time below is used.
    if (day && today) {
        if (*day == *today)
            return "Today " + calendar.shortTimeText(*date);
        // Must come before the year check, so that a play on 31 December still reads "Yesterday"
        // on 1 January.
        if (*day == Calendar::addingDays(*today, -1))
            return "Yesterday " + calendar.shortTimeText(*date);
        if (day->year != today->year)
            return "Last year";
    }
    return calendar.formatSkeleton(*date, "yMMMdjmm");
}

} // namespace orvane
