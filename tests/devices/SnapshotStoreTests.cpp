/*
 * Checks the saved snapshot of system audio state, first as JSON text and then as a file on disk.
 * The SystemStateSnapshot tests encode and decode in memory and pin down key order, defaults for
 * absent keys, refusal of wrong types and exact times. The SnapshotStore tests work in a fresh
 * temporary folder, where plain file helpers seed and read files without going through the store.
 * Order matters there: older files must be in place before init(), and a snapshot is written again
 * before the next setAside() because the call before moved it away.
 */
#include "Orvane/devices/SnapshotStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <fstream>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for existence itself.
std::string text(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folders come first because ofstream does not create them and would fail without a
// word. The temporary stream closes at the end of its statement, so the bytes are in the file
// before the caller goes on.
void put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
}

// The comparison is on exact text, so key order, the lack of spaces and the 0.0 all count as
// format. With its four optional UIDs unset, fresh writes eight keys; false flags, empty lists and
// the empty map are still written.
TEST(SystemStateSnapshot, WritesTheTwelveKeysInOrderLeavingOutAbsentOptionals)
{
    SystemStateSnapshot fresh;
    fresh.armedAt = fromReferenceSeconds(0);
    fresh.paDeviceUID = "pa";
    EXPECT_EQ(fresh.encoded().value(),
              R"({"armedAt":0.0,"paDeviceUID":"pa","changedDefaultOutput":false,"changedSystemOutput":false,)"
              R"("mutedDeviceUIDs":[],"previousVolumes":{},"focusShortcutRan":false,"hoggedMemberUIDs":[]})");

    SystemStateSnapshot full = fresh;
    // 978307200 is the Unix time of 2001-01-01 UTC, where armedAt counts from, so this time is
    // written as 700000000.25. A quarter second is exact in binary, which keeps the expected text
    // free of rounding digits.
    full.armedAt = TimePoint(std::chrono::seconds(978307200 + 700000000) + std::chrono::milliseconds(250));
    full.previousDefaultOutputUID = "out";
    full.previousSystemOutputUID = "alert";
    full.previousDefaultInputUID = "mic";
    full.changedDefaultOutput = full.changedSystemOutput = full.focusShortcutRan = true;
    // Out of alphabetical order on purpose of the check: the list must come back as given, not
    // sorted.
    full.mutedDeviceUIDs = {"b", "a"};
    // Must be written as 0.7. Widening the float to double first would print about 0.699999988.
    full.previousVolumes = {{"spk", 0.7f}};
    full.hoggedDeviceUID = "pa";
    full.hoggedMemberUIDs = {"z1"};
    EXPECT_EQ(full.encoded().value(),
              R"({"armedAt":700000000.25,"paDeviceUID":"pa","previousDefaultOutputUID":"out",)"
              R"("previousSystemOutputUID":"alert","previousDefaultInputUID":"mic","changedDefaultOutput":true,)"
              R"("changedSystemOutput":true,"mutedDeviceUIDs":["b","a"],"previousVolumes":{"spk":0.7},)"
              R"("hoggedDeviceUID":"pa","focusShortcutRan":true,"hoggedMemberUIDs":["z1"]})");
    EXPECT_EQ(SystemStateSnapshot::decode(full.encoded().value()).value(), full);
}

TEST(SystemStateSnapshot, ReadsOlderFilesAndRefusesWrongTypes)
{
    // Two keys are enough to decode. The unknown key is skipped, and the flags, lists, map and
    // optional UID fall back to false, empty or unset.
    const auto minimal = SystemStateSnapshot::decode(R"({"armedAt":700000000,"paDeviceUID":"pa","extra":[1]})");
    ASSERT_TRUE(minimal);
    // 978307200 + 700000000 = 1678307200.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(minimal->armedAt), 1678307200); // 2023-03-08 20:26:40 UTC
    EXPECT_FALSE(minimal->changedDefaultOutput || minimal->changedSystemOutput || minimal->focusShortcutRan);
    EXPECT_TRUE(minimal->mutedDeviceUIDs.empty() && minimal->previousVolumes.empty() &&
                minimal->hoggedMemberUIDs.empty());
    EXPECT_FALSE(minimal->hoggedDeviceUID);
    EXPECT_EQ(
        std::chrono::system_clock::to_time_t(SystemStateSnapshot::decode(R"({"armedAt":0,"paDeviceUID":""})")->armedAt),
        978307200); // 2001-01-01 00:00:00 UTC
    // A null optional reads as unset, while false under the same key is refused in the list below.
    EXPECT_FALSE(
        SystemStateSnapshot::decode(R"({"armedAt":0,"paDeviceUID":"pa","hoggedDeviceUID":null})")->hoggedDeviceUID);

    // One fault per text: a date string for a number, a required key left out, a wrong type at the
    // top or inside a list or map, an array as the root, and a missing closing brace. The number 1
    // does not pass for true.
    for (const char* bad : {
             R"({"armedAt":"2023-03-08T20:26:40Z","paDeviceUID":"pa"})",
             R"({"paDeviceUID":"pa"})",
             R"({"armedAt":0})",
             R"({"armedAt":0,"paDeviceUID":7})",
             R"({"armedAt":0,"paDeviceUID":"pa","changedDefaultOutput":1})",
             R"({"armedAt":0,"paDeviceUID":"pa","mutedDeviceUIDs":"spk"})",
             R"({"armedAt":0,"paDeviceUID":"pa","mutedDeviceUIDs":[1]})",
             R"({"armedAt":0,"paDeviceUID":"pa","previousVolumes":{"spk":"loud"}})",
             R"({"armedAt":0,"paDeviceUID":"pa","hoggedDeviceUID":false})",
             R"([])",
             R"({"armedAt":0,"paDeviceUID":"pa")",
         })
        EXPECT_FALSE(SystemStateSnapshot::decode(bad)) << bad;
}

TEST(SystemStateSnapshot, TheTimeOfGoingLiveReadsAndWritesBackBitForBit)
{
    // Near 700000000, neighbouring doubles are about 0.12 microseconds apart. A time rounded to
    // whole microseconds would turn .1234567 into .123457 and come back as another double.
    for (double number : {290246400.999, 700000000.1, 700000000.1234567, 0.0}) {
        auto decoded = SystemStateSnapshot::decode(fmt::format(R"({{"armedAt":{},"paDeviceUID":"pa"}})", number));
        ASSERT_TRUE(decoded.has_value()) << number;
        EXPECT_EQ(decoded->armedAt, fromReferenceSeconds(number)) << number;
        const double written = decoded->toJson()["armedAt"].get<double>();
        // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(written), std::bit_cast<std::uint64_t>(number)) << number;
    }
}

TEST(SnapshotStore, LivesInTheLibraryFolderAndTakesOverAnOlderFileOnlyWhenAlone)
{
    struct Case {
        const char* name;
        bool older;
        bool current;
        std::string displayName;
        std::string expected; // what is at url afterwards
        bool olderStays;
    };
    // Alone, the older file moves to the current place. With both there, the current one wins and
    // the older stays untouched. In the last case the display name gives the same folder as the
    // fixed one, and init() must cope with no file at all.
    for (const Case& k : {Case{"older only", true, false, "Orvane PA", "older", false},
                          Case{"both", true, true, "Orvane PA", "current", true},
                          Case{"same folder", false, false, "Orvane", "", false}}) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const fs::path support = dir.path().toStdString();
        const fs::path olderFile = support / k.displayName / "system-state.json";
        if (k.older)
            put(olderFile, "older");
        if (k.current)
            put(support / "Orvane" / "system-state.json", "current");
        const auto store = SnapshotStore::init(support, k.displayName);
        EXPECT_EQ(store.url, support / "Orvane" / "system-state.json");
        EXPECT_TRUE(fs::is_directory(support / "Orvane"));
        EXPECT_EQ(fs::exists(store.url) ? text(store.url) : std::string(), k.expected);
        if (k.older) {
            EXPECT_EQ(fs::exists(olderFile), k.olderStays);
        }
    }
}

TEST(SnapshotStore, WritesReadsDeletesAndSetsAside)
{
    QTemporaryDir dir;
    const auto store = SnapshotStore::init(dir.path().toStdString());
    EXPECT_EQ(store.read().kind, SnapshotStore::Contents::Kind::missing);
    store.remove(); // nothing there: nothing happens

    SystemStateSnapshot s;
    s.paDeviceUID = "pa";
    ASSERT_TRUE(store.write(s));
    const auto contents = store.read();
    ASSERT_EQ(contents.kind, SnapshotStore::Contents::Kind::present);
    EXPECT_EQ(SystemStateSnapshot::decode(contents.bytes).value(), s);

    // The same time is used twice to force a name clash. 1678307200 is 20:26:40 UTC, which becomes
    // 202640 in the name, and the second file gets -2 instead of replacing the first.
    const auto now = std::chrono::system_clock::from_time_t(1678307200);
    const auto first = store.setAside(now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "system-state.unreadable-20230308-202640.json");
    ASSERT_TRUE(store.write(s));
    const auto second = store.setAside(now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "system-state.unreadable-20230308-202640-2.json");
    EXPECT_TRUE(fs::exists(*first) && fs::exists(*second) && !fs::exists(store.url));

    ASSERT_TRUE(store.write(s));
    store.remove();
    EXPECT_FALSE(fs::exists(store.url));
}

} // namespace
} // namespace orvane
