/*
 * Checks how a sequence step and its start rule are turned into JSON, read back and compared. Most
 * cases build a value, write it with toJson and dumpCompact, compare the exact text, then read it
 * with fromJson and expect an equal value. The reading tables also fix which untidy input is
 * tolerated and which is refused. A step's JSON holds its start rule as a nested object, so a bad
 * start rule makes the step unreadable too. The equality and hash cases guard the use of these
 * values in hashed sets.
 */
#include "Orvane/model/values/SequenceStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace orvane;

namespace {

// Written in capitals because the expected JSON below has capitals. Reading is looser: a later
// case feeds the same id in lower case and must get this value.
const QUuid kStep = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid kAnnouncement = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));

Json parsed(const char* text)
{
    return Json::parse(text);
}

} // namespace

TEST(StepStart, WritesOneKeyObjects)
{
    // Each row is used in both directions. The text is compared character by character, so spacing
    // and number format count: whole minutes come out as 5, not 5.0.
    const std::pair<StepStart, const char*> rows[] = {
        {StepStart::afterPrevious(0.6), R"({"afterPrevious":{"gap":0.6}})"},
        {StepStart::crossfade(1.5), R"({"crossfade":{"seconds":1.5}})"},
        {StepStart::waitForGo(), R"({"waitForGo":{}})"},
        {StepStart::waitForGo(5), R"({"waitForGo":{"autoContinueMinutes":5}})"},
    };
    for (const auto& [start, text] : rows) {
        EXPECT_EQ(json::dumpCompact(start.toJson()).value(), text);
        EXPECT_EQ(StepStart::fromJson(parsed(text)).value(), start) << text;
    }
}

TEST(StepStart, ReadingRules)
{
    struct Row {
        const char* text;
        std::optional<StepStart> expected; // nullopt: fails
    };
    // Null minutes read like missing minutes, while a gap or seconds value must be a real number.
    // Minutes must be whole: 3.0 gives 3, but 2.5 fails. An unknown key beside a known one is
    // ignored, and a gap of -1 is kept as it is, not clamped.
    const Row rows[] = {
        {R"({"waitForGo":{"autoContinueMinutes":null}})", StepStart::waitForGo()},
        {R"({"waitForGo":{"autoContinueMinutes":3.0}})", StepStart::waitForGo(3)},
        {R"({"crossfade":{"seconds":2},"other":{}})", StepStart::crossfade(2)},
        {R"({"afterPrevious":{"gap":-1}})", StepStart::afterPrevious(-1)},
        {R"({"waitForGo":{"autoContinueMinutes":2.5}})", std::nullopt},
        {R"({"afterPrevious":{}})", std::nullopt},
        {R"({"afterPrevious":{"gap":"1"}})", std::nullopt},
        {R"({"crossfade":{"seconds":null}})", std::nullopt},
        {R"({"afterPrevious":5})", std::nullopt},
    };
    for (const Row& r : rows) {
        auto start = StepStart::fromJson(parsed(r.text));
        EXPECT_EQ(start.has_value(), r.expected.has_value()) << r.text;
        // EXPECT does not stop the test, so both sides are checked before they are dereferenced.
        if (start && r.expected) {
            EXPECT_EQ(*start, *r.expected) << r.text;
        }
    }
    // Only known keys are counted. The first text has two; "later" is unknown, so that text has
    // none, just like the empty object. An array gets the same message.
    for (const char* text :
         {R"({"afterPrevious":{"gap":1},"crossfade":{"seconds":1}})", R"({"later":{}})", "{}", "[]"}) {
        auto start = StepStart::fromJson(parsed(text));
        ASSERT_FALSE(start.has_value()) << text;
        EXPECT_EQ(start.error().message, "Invalid number of keys found, expected one.");
    }
}

TEST(StepStart, Equality)
{
    // No automatic continue and continue after 0 minutes are different rules, so absent must not
    // be folded into zero.
    EXPECT_NE(StepStart::waitForGo(), StepStart::waitForGo(0));
    EXPECT_NE(StepStart::afterPrevious(1), StepStart::crossfade(1));
    EXPECT_EQ(StepStart::afterPrevious(-0.0), StepStart::afterPrevious(0.0));
    // 0.0 and -0.0 compare equal but have different bits. Hashing the raw bits would give equal
    // values different hashes and break lookups in hashed sets.
    EXPECT_EQ(std::hash<StepStart>{}(StepStart::afterPrevious(-0.0)),
              std::hash<StepStart>{}(StepStart::afterPrevious(0.0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals itself, and that carries over to the start rule holding it.
    EXPECT_NE(StepStart::crossfade(nan), StepStart::crossfade(nan));
}

TEST(SequenceStep, WritesKeysInOrderAndLeavesOutAbsentChime)
{
    SequenceStep step{kStep, kAnnouncement, StepStart::afterPrevious(0.6), std::nullopt, -3};
    // An absent chime leaves no key at all, not a null. The gain is set from the integer -3 but
    // held as a floating value, so it is written as -3.0.
    EXPECT_EQ(json::dumpCompact(step.toJson()).value(),
              R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
              R"("start":{"afterPrevious":{"gap":0.6}},"gainDB":-3.0})");

    step.chimeRaw = "builtin:twoTone";
    const Json withChime = step.toJson();
    // Collects the keys in iteration order, which shows that chimeRaw lands between start and
    // gainDB instead of being added at the end.
    EXPECT_EQ(std::vector<std::string>({"id", "announcementID", "start", "chimeRaw", "gainDB"}), [&] {
        std::vector<std::string> keys;
        for (auto it = withChime.begin(); it != withChime.end(); ++it)
            keys.push_back(it.key());
        return keys;
    }());
    EXPECT_EQ(SequenceStep::fromJson(withChime).value(), step);

    // A step whose trim is not finite cannot be stored.
    step.gainDB = std::numeric_limits<double>::infinity();
    // JSON has no spelling for infinity. Building the tree still works here; the failure shows up
    // as an empty result from the dump.
    EXPECT_FALSE(json::dumpCompact(SequenceStep::arrayToJson({step})).has_value());
}

TEST(SequenceStep, ReadingRules)
{
    // The closing brace is left off so that each tail can either close the object or add more keys
    // first.
    const char* base =
        R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
        R"("start":{"waitForGo":{}},"gainDB":0)";
    auto read = [&](const std::string& tail) { return SequenceStep::fromJson(parsed((base + tail).c_str())); };

    auto lower = read("}");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->id, kStep);
    EXPECT_FALSE(lower->chimeRaw.has_value());
    EXPECT_FALSE(read(R"(,"chimeRaw":null})")->chimeRaw.has_value());
    EXPECT_EQ(read(R"(,"chimeRaw":"none","extra":1})")->chimeRaw, "none");
    // A chime of the wrong type fails the whole step; it is not treated as absent the way null is.
    EXPECT_FALSE(read(R"(,"chimeRaw":7})").has_value());

    // In order: no gain, an id that is not a UUID, no announcementID, a start with an unknown key,
    // and a null start. Unlike the chime, these fields have no default when reading.
    const char* failing[] = {
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":{"waitForGo":{}}})",
        R"({"id":"not-a-uuid","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":{"waitForGo":{}},"gainDB":0})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","start":{"waitForGo":{}},"gainDB":0})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":{"go":{}},"gainDB":0})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","announcementID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":null,"gainDB":0})",
    };
    for (const char* text : failing)
        EXPECT_FALSE(SequenceStep::fromJson(parsed(text)).has_value()) << text;

    // One bad step makes the whole array unreadable.
    Json array = Json::array({parsed((std::string(base) + "}").c_str()), parsed(failing[0])});
    EXPECT_FALSE(SequenceStep::arrayFromJson(array).has_value());
    // Taking out the bad element makes the same array readable, which proves that this element
    // alone caused the failure.
    array.erase(1);
    EXPECT_EQ(SequenceStep::arrayFromJson(array).value().size(), 1u);
}

TEST(SequenceStep, IdentityMattersForEquality)
{
    const SequenceStep a{kStep, kAnnouncement, StepStart::waitForGo(), std::nullopt, 0};
    SequenceStep b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
    EXPECT_NE(SequenceStep{}.id, SequenceStep{}.id); // fresh identity for every new step
}

TEST(SequenceStep, HashesFollowEquality)
{
    const SequenceStep base{kStep, kAnnouncement, StepStart::waitForGo(), std::nullopt, 0};
    // Changes a fresh copy of base, so each entry below differs from it in one field only.
    auto with = [&](auto change) {
        SequenceStep s = base;
        change(s);
        return s;
    };
    // Equal values collapse in a hashed set; each differing field keeps its own entry.
    const std::unordered_set<SequenceStep> steps{
        base,
        with([](SequenceStep& s) { s.gainDB = -0.0; }), // equal to base
        with([](SequenceStep& s) { s.chimeRaw = ""; }),
        with([](SequenceStep& s) { s.chimeRaw = "none"; }),
        with([](SequenceStep& s) { s.start = StepStart::waitForGo(0); }),
        with([](SequenceStep& s) { s.start = StepStart::crossfade(0); }),
        with([](SequenceStep& s) { s.announcementID = kStep; }),
        with([](SequenceStep& s) { s.gainDB = 1; }),
    };
    // Eight entries go in and the one with gain -0.0 merges with base, leaving seven. An empty
    // chime text stays apart from no chime, and waitForGo(0) from crossfade(0).
    EXPECT_EQ(steps.size(), 7u);
    // The probe is built anew, so it can only be found through matching hash and equality.
    EXPECT_TRUE(steps.contains(with([](SequenceStep& s) { s.start = StepStart::waitForGo(0); })));
}
