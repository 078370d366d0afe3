#pragma once
// The rules behind the library's two lists: sort keys and filters with their stored words,
// the comparisons, the search, the filter and the order of the listed rows, the filter bar's
// count, the sort header's click and the last-played text. Recomputed on every update; nothing
// cached. Main thread (the listings fetch from the store).
//
// The comparisons form a strict weak order: a key is compared three-way (texts by the
// collator, so names that differ only in letter case are equal), equal keys fall to the title,
// and a loudness that is not a number sorts before every number. The sort is stable.

#include "Orvane/base/Clock.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/ModelContext.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;

enum class LibrarySort { title, length, loudness, chime, source, played };
enum class LibraryFilter { all, unused, speech, music };

std::string_view rawValue(LibrarySort sort);
std::string_view rawValue(LibraryFilter filter);
std::optional<LibrarySort> librarySortFromRaw(std::string_view raw);
std::optional<LibraryFilter> libraryFilterFromRaw(std::string_view raw);
// The stored key read as the lists use it: title for a word that names no key.
LibrarySort sortKeyOf(std::string_view raw);

// Three-way comparisons of one key (negative: a first), without the title tie-break.
int compareAnnouncementKey(const Announcement& a, const Announcement& b, LibrarySort key);
// True when a is listed before b in ascending order: the key, then the title.
bool announcementPrecedes(const Announcement& a, const Announcement& b, LibrarySort key);
// For sequences the length comes from `lengthOf` (sequenceLength); loudness and source have
// no value, so those keys order by title.
using SequenceLengthOf = std::function<double(const PlaySequence&)>;
bool sequencePrecedes(const PlaySequence& a, const PlaySequence& b, LibrarySort key, const SequenceLengthOf& lengthOf);

// Stable sorts, ascending; each key is computed once per row.
void sortAnnouncements(std::vector<Live<Announcement>>& rows, LibrarySort key);
void sortSequences(std::vector<Live<PlaySequence>>& rows, LibrarySort key, const SequenceLengthOf& lengthOf);

// Title or notes contain the text, letter case ignored; the text is used untrimmed.
bool matchesSearch(const std::string& title, const std::string& notes, const std::string& search);

struct ListingOptions {
    std::string search;
    std::string filterRaw = "all";
    std::string sortRaw = "title";
    bool ascending = true;
};

// The rows listed now, in display order: search, filter, stable sort, whole-list reversal
// when descending. `all` is every row in the store's title order. The unused filter reads the
// schedules and sequences once for the whole list; a failed fetch counts as none.
std::vector<Live<Announcement>> listAnnouncements(const std::vector<Live<Announcement>>& all,
                                                  const ListingOptions& options, LibraryStore& store);
std::vector<Live<PlaySequence>> listSequences(const std::vector<Live<PlaySequence>>& all, const ListingOptions& options,
                                              LibraryStore& store, const SequenceLengthOf& lengthOf);

// The filter bar's count: "5 announcements" when all are listed, else "2 of 5".
std::string filterCountText(std::size_t shown, std::size_t total, bool sequences);
// The filter bar's segments for the list, as (raw value, label).
std::vector<std::pair<std::string, std::string>> filterSegments(bool sequences);
// The stored filter after the page switches lists: speech and music become all for sequences.
std::string filterAfterListChange(const std::string& filterRaw, bool sequences);

// A sort header's click: another key becomes current, ascending except `played`; the current
// key flips its direction.
void clickSortHeader(LibrarySort key, LibrarySort& sort, bool& ascending);
// "Sort by " and the caption in lower case.
std::string sortHeaderHelp(std::string_view caption);

// The LAST PLAYED cell: "—", "Today <time>", "Yesterday <time>", "Last year" for any other
// calendar year, else the abbreviated date with the short time.
std::string lastPlayedText(std::optional<TimePoint> date, TimePoint now, const Calendar& calendar);

// The first row of `all` with the id (a row that the search hides stays selected).
template <typename E> Live<E> findSelected(const std::vector<Live<E>>& all, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    for (const auto& row : all)
        if (row && row->id == *id)
            return row;
    return nullptr;
}

} // namespace orvane
