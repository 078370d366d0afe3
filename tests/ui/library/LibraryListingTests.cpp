/*
 * Checks how the library page sorts, searches and filters its announcements and sequences, and the
 * small texts around the list. The sorting tests share four rows whose values tie or are missing
 * on purpose, and list them through the same call with a different sort key each time. The filter
 * test builds its own records, since there it matters what refers to what. Header clicks, counts
 * and last-played texts are checked without a store.
 */
#include "LibraryTestSupport.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/library/LibraryListing.h"

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::testing;

namespace {

class LibraryListingTest : public LibraryPageFixture {
protected:
    // The base set-up has to come first, because the rows go into its store.
    void SetUp() override
    {
        LibraryPageFixture::SetUp();
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // The rows tie in pairs: length 10 for Alpha and Item 2, 5 for the others; no chime for
        // Alpha and Item 10; the same source and play time for Item 2 and Item 10. Each tie shows
        // whether the title decides next.
        addRow("Alpha", 10, -16, std::nullopt, "imported", "c.wav", std::nullopt);
        addRow("beta", 5, nan, "builtin:twoTone", "generated", "z", clock.now() - std::chrono::hours(2));
        addRow("Item 2", 10, -inf, "builtin:twoTone", "imported", "b.wav", clock.now() - std::chrono::hours(1));
        addRow("Item 10", 5, -20, std::nullopt, "imported", "b.wav", clock.now() - std::chrono::hours(1));
        store->save();
    }
    // Fills the record by hand, because these tests need loudness, source and play time set
    // exactly. An empty `played` means never played.
    void addRow(std::string title, double duration, double loudness, std::optional<std::string> chime, std::string kind,
                std::string detail, std::optional<TimePoint> played)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.duration = duration;
        a.loudnessLUFS = loudness;
        a.chimeOverrideRaw = std::move(chime);
        a.sourceKindRaw = std::move(kind);
        a.sourceDetail = std::move(detail);
        a.lastPlayedAt = played;
        a.createdAt = clock.now();
        store->context().insert(std::move(a));
    }
};

struct SortCase {
    const char* name;
    const char* sortRaw;
    bool ascending;
    std::vector<std::string> expected;
};

// Titles compare without regard to case and with numbers by value, so beta precedes Item 2 and
// Item 2 precedes Item 10. Descending order is the ascending list turned round, ties included: by
// length, beta, Item 10, Alpha, Item 2 becomes Item 2, Alpha, Item 10, beta.
TEST_F(LibraryListingTest, SortsByEveryKeyWithTitleTieBreakAndWholeListReversal)
{
    // By loudness the order is not a number, minus infinity, -20, -16. By source the kind and
    // detail form one string, so "generatedz" comes before "importedb.wav" and "importedc.wav".
    const std::vector<SortCase> cases{
        {"title", "title", true, {"Alpha", "beta", "Item 2", "Item 10"}},
        {"title descending", "title", false, {"Item 10", "Item 2", "beta", "Alpha"}},
        {"length ties by title", "length", true, {"beta", "Item 10", "Alpha", "Item 2"}},
        {"length descending reverses ties", "length", false, {"Item 2", "Alpha", "Item 10", "beta"}},
        {"loudness: not a number first", "loudness", true, {"beta", "Item 2", "Item 10", "Alpha"}},
        {"chime: none first", "chime", true, {"Alpha", "Item 10", "beta", "Item 2"}},
        {"source joined without separator", "source", true, {"beta", "Item 2", "Item 10", "Alpha"}},
        {"played: never first", "played", true, {"Alpha", "beta", "Item 2", "Item 10"}},
        {"played descending: never last", "played", false, {"Item 10", "Item 2", "beta", "Alpha"}},
        {"unknown stored key sorts by title", "rating", true, {"Alpha", "beta", "Item 2", "Item 10"}},
    };
    for (const auto& c : cases) {
        const auto rows = listAnnouncements(store->allAnnouncements(), {"", "all", c.sortRaw, c.ascending}, *store);
        EXPECT_EQ(titles(rows), c.expected) << c.name;
    }
}

// std::sort requires a strict weak order, and a comparison that breaks it gives undefined
// behaviour. A plain less-than on a value that is not a number is false both ways, which would
// make it equivalent to -20 and to -16 although those two differ. The test tries all triples of
// six rows for each key.
TEST_F(LibraryListingTest, ComparisonIsAStrictWeakOrderEvenForNamesDifferingOnlyInCase)
{
    // Case variants and a not-a-number loudness: the cases that break an unstable sort.
    addRow("alpha", 10, std::numeric_limits<double>::quiet_NaN(), "builtin:singleBell", "Imported", "C.WAV",
           std::nullopt);
    addRow("ALPHA", 10, -16, "builtin:SingleBell", "imported", "c.wav", std::nullopt);
    store->save();
    const auto all = store->allAnnouncements();
    for (const auto key : {LibrarySort::title, LibrarySort::length, LibrarySort::loudness, LibrarySort::chime,
                           LibrarySort::source, LibrarySort::played}) {
        const auto before = [key](const auto& x, const auto& y) { return announcementPrecedes(*x, *y, key); };
        // Two rows are equivalent when neither precedes the other; this relation must be
        // transitive as well.
        const auto equivalent = [&](const auto& x, const auto& y) { return !before(x, y) && !before(y, x); };
        for (const auto& a : all) {
            EXPECT_FALSE(before(a, a)) << "irreflexive, key " << rawValue(key);
            for (const auto& b : all) {
                EXPECT_FALSE(before(a, b) && before(b, a)) << a->title << " / " << b->title;
                for (const auto& c : all) {
                    if (before(a, b) && before(b, c)) {
                        EXPECT_TRUE(before(a, c)) << "transitive, key " << rawValue(key);
                    }
                    if (equivalent(a, b) && equivalent(b, c)) {
                        EXPECT_TRUE(equivalent(a, c)) << "equivalence is transitive, key " << rawValue(key);
                    }
                }
            }
        }
        // The sort with computed keys lists the rows in an order the comparison agrees with.
        auto rows = all;
        // Sorts a copy, so `all` keeps its order for the next key.
        sortAnnouncements(rows, key);
        // Comparing neighbours is enough: once the order is known to be transitive, no row further
        // down can precede an earlier one either.
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_FALSE(before(rows[i], rows[i - 1])) << "key " << rawValue(key) << " at " << i;
    }
}

TEST_F(LibraryListingTest, SearchMatchesTitleOrNotesIgnoringCaseAndUntrimmed)
{
    // Gives one row notes in capitals, so the search for "loud" can find Alpha by its notes alone.
    store->context().modify(store->allAnnouncements().front(), [](Announcement& a) { a.notes = "Say it LOUD"; });
    const auto list = [&](std::string search) {
        return titles(listAnnouncements(store->allAnnouncements(), {search, "all", "title", true}, *store));
    };
    EXPECT_EQ(list("item"), (std::vector<std::string>{"Item 2", "Item 10"}));
    EXPECT_EQ(list("loud"), (std::vector<std::string>{"Alpha"}));
    // A single space is searched for as typed. It occurs in both Item titles and in Alpha's notes
    // but nowhere in beta; trimmed to nothing, it would have listed all four.
    EXPECT_EQ(list(" "), (std::vector<std::string>{"Alpha", "Item 2", "Item 10"}));
    EXPECT_TRUE(list("zzz").empty());
}

class LibraryFilterTest : public LibraryPageFixture { };

// An announcement counts as used when a cue, a slot or a sequence step refers to it, which leaves
// Free.
TEST_F(LibraryFilterTest, UnusedLooksAtCuesSlotsAndStepsKindsAtTheStoredWord)
{
    add("Free", 10, "speech");
    const auto cued = add("Cued", 10, "");
    add("Slotted", 10, "music", 3);
    const auto stepped = add("Stepped", 10, "generated");
    addCue(cued->id);
    // Stepped is used although the sequence holding it is itself unused: the check does not follow
    // the chain further.
    addSequence("Seq free", {step(stepped->id)});
    const auto seqCued = addSequence("Seq cued", {});
    addSequence("Seq slot", {}, 4);
    addCue(seqCued->id);
    store->save();

    // Any stored word other than music counts as speech here, including the empty one and
    // "generated". A filter word that is not known, such as "rating", lists everything.
    const std::vector<std::pair<std::string, std::vector<std::string>>> announcementCases{
        {"unused", {"Free"}},
        {"speech", {"Cued", "Free", "Stepped"}},
        {"music", {"Slotted"}},
        {"all", {"Cued", "Free", "Slotted", "Stepped"}},
        {"rating", {"Cued", "Free", "Slotted", "Stepped"}},
    };
    for (const auto& [filter, expected] : announcementCases)
        EXPECT_EQ(titles(listAnnouncements(store->allAnnouncements(), {"", filter, "title", true}, *store)), expected)
            << filter;

    const auto sequences = [&](std::string filter) {
        return titles(listSequences(store->allSequences(), {"", filter, "title", true}, *store, {}));
    };
    EXPECT_EQ(sequences("unused"), (std::vector<std::string>{"Seq free"}));
    // Sequences have no kind, so the music filter leaves the list whole.
    EXPECT_EQ(sequences("music"), (std::vector<std::string>{"Seq cued", "Seq free", "Seq slot"}));
}

// A click on another column selects it with that column's own starting direction, descending for
// last played and ascending for length. A second click on the same column turns the direction
// round.
TEST(LibraryListingRules, SortHeaderClicksAndFilterBarTexts)
{
    LibrarySort sort = LibrarySort::title;
    bool ascending = true;
    clickSortHeader(LibrarySort::played, sort, ascending);
    EXPECT_EQ(sort, LibrarySort::played);
    EXPECT_FALSE(ascending);
    clickSortHeader(LibrarySort::played, sort, ascending);
    EXPECT_TRUE(ascending);
    clickSortHeader(LibrarySort::length, sort, ascending);
    EXPECT_EQ(sort, LibrarySort::length);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(sortHeaderHelp("LAST PLAYED"), "Sort by last played");

    // The count reads "x of y" while some rows are hidden, and the total with its noun once all
    // are shown. The noun follows the total: 1 of 1 is singular, 0 is plural.
    EXPECT_EQ(filterCountText(2, 5, false), "2 of 5");
    EXPECT_EQ(filterCountText(5, 5, false), "5 announcements");
    EXPECT_EQ(filterCountText(0, 0, true), "0 sequences");
    EXPECT_EQ(filterCountText(1, 1, true), "1 sequence");
    EXPECT_EQ(filterCountText(1, 1, false), "1 announcement");
    EXPECT_EQ(filterCountText(1, 2, false), "1 of 2");
    // Switching to sequences resets a kind filter to "all", since it means nothing there; "unused"
    // applies to both lists and stays.
    EXPECT_EQ(filterAfterListChange("speech", true), "all");
    EXPECT_EQ(filterAfterListChange("unused", true), "unused");
    EXPECT_EQ(filterAfterListChange("music", false), "music");
}

TEST(LibraryListingRules, LastPlayedText)
{
    // A fixed zone and locale keep the day boundaries and month names independent of the machine
    // running the test.
    const Calendar calendar("UTC", "en_US");
    const TimePoint now = calendar.instantOf({2026, 3, 10}, 15, 0).value();
    const TimePoint morning = calendar.instantOf({2026, 3, 10}, 9, 5).value();
    const TimePoint yesterday = calendar.instantOf({2026, 3, 9}, 22, 30).value();
    EXPECT_EQ(lastPlayedText(std::nullopt, now, calendar), "\u2014");
    // The time comes from the same calendar call that the text is expected to use, so the test
    // does not depend on how the locale writes it.
    EXPECT_EQ(lastPlayedText(morning, now, calendar), "Today " + calendar.shortTimeText(morning));
    EXPECT_EQ(lastPlayedText(yesterday, now, calendar), "Yesterday " + calendar.shortTimeText(yesterday));
    // The calendar year decides, not the time passed: 31 December is about ten weeks before this
    // 10 March and still reads as last year.
    EXPECT_EQ(lastPlayedText(calendar.instantOf({2025, 12, 31}, 8, 0), now, calendar), "Last year");
    EXPECT_EQ(lastPlayedText(calendar.instantOf({2027, 1, 2}, 8, 0), now, calendar), "Last year");
    const std::string earlier = lastPlayedText(calendar.instantOf({2026, 2, 1}, 8, 0), now, calendar);
    // Looks for the month and the year alone, leaving the order and punctuation of the date to the
    // locale.
    EXPECT_NE(earlier.find("Feb"), std::string::npos) << earlier;
    EXPECT_NE(earlier.find("2026"), std::string::npos) << earlier;
}

} // namespace
