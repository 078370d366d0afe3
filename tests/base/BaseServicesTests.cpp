/*
 * Checks the base services through their public calls: clock conversion, delayed tasks, the stored
 * settings, path resolution and file writing. Each test builds its own state, and those that touch
 * the disk work inside a QTemporaryDir, which is deleted when the test ends. Settings and files
 * are judged by reading them back, in the settings tests often through a second object on the same
 * path, so a value kept only in memory would not pass.
 */
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/base/Paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <vector>

using namespace orvane;
namespace fs = std::filesystem;

TEST(Clock, ReferenceSecondsRoundTrip)
{
    const TimePoint unixEpoch{};
    // The reference date is 2001-01-01 UTC, 978307200 s after the Unix epoch, so the epoch itself
    // comes out negative.
    EXPECT_DOUBLE_EQ(toReferenceSeconds(unixEpoch), -978307200.0);
    EXPECT_EQ(fromReferenceSeconds(0), TimePoint(std::chrono::seconds(978307200)));
    // Every stored number reads and writes back bit for bit: decimals as people and encoders
    // write them, and numbers with every bit of the double in use.
    for (double s : {700000000.25, -12.5, 1e-3, -1e-3, 123456789.123456, 290246400.999, 700000000.1, 700000000.1234567,
                     799999999.9999999, 1e9 + 0.3, -86400.000000001, 8199000000.5, std::nextafter(700000000.1, 1e10),
                     std::nextafter(290246400.999, 0.0)}) {
        const double back = toReferenceSeconds(fromReferenceSeconds(s));
        // Compared as bit patterns because EXPECT_DOUBLE_EQ lets neighbouring doubles pass, and
        // the last bit is what matters here.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(s)) << fmt::format("{}", s);
    }
    // An instant is the number as it reads, not the binary fraction 13 ns above; instants of
    // whole microseconds come back as they were.
    EXPECT_EQ(fromReferenceSeconds(290246400.999).time_since_epoch(), std::chrono::nanoseconds(1268553600999000000));
    // The second instant lies about 7.98e9 s before the reference date, where neighbouring doubles
    // are about 0.95 microseconds apart. Whole microseconds can only just be told apart there, so
    // the way back has to round to the nearest one.
    for (auto t : {TimePoint(std::chrono::microseconds(1749301200123457)),
                   TimePoint(std::chrono::microseconds(-7000000000999999))})
        EXPECT_EQ(fromReferenceSeconds(toReferenceSeconds(t)), t);
    // A fraction before the reference date borrows from the whole seconds: 978307200 - 0.25 =
    // 978307199.75 s since 1970.
    EXPECT_EQ(fromReferenceSeconds(-0.25).time_since_epoch(), std::chrono::nanoseconds(978307199750000000));
    // A signed 64-bit count of nanoseconds reaches about 9.22e9 s either side of 1970. 9.0e9 +
    // 978307200 is about 9.98e9, too late, and -1.1e10 + 978307200 is about -1.002e10, too early.
    // NaN and infinity are no instants at all.
    for (double s : {9.0e9, -1.1e10, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(canHoldReferenceSeconds(s)) << s;
    // Still fits: 8199000000.5 + 978307200 is about 9.177e9 s.
    EXPECT_TRUE(canHoldReferenceSeconds(8199000000.5));
}

TEST(FakeExecutor, RunsTasksInDueOrderAsTimeAdvances)
{
    FakeClock clock;
    FakeExecutor exec(clock);
    std::vector<std::string> ran;
    exec.postDelayed(Milliseconds(200), [&] { ran.push_back("b"); });
    exec.postDelayed(Milliseconds(100), [&] { ran.push_back("a"); });
    const auto cancelled = exec.postDelayed(Milliseconds(150), [&] { ran.push_back("x"); });
    const auto tick = exec.repeating(Milliseconds(120), [&] { ran.push_back("t"); });
    exec.cancel(cancelled);
    exec.post([&] { ran.push_back("now"); });
    // Runs what is due at the current time without moving the clock, so only the undelayed task
    // runs.
    exec.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    // Due times up to 250 ms are a at 100, t at 120, b at 200 and t again at 240. They run by due
    // time, not in the order they were posted, and the cancelled x at 150 leaves no trace.
    exec.advance(Milliseconds(250));
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "t", "b", "t"}));
    // The clock stops at the time asked for, not at the last task's 240 ms.
    EXPECT_EQ(clock.now(), TimePoint(Milliseconds(250)));
    // A repeating task stays pending after each run until it is cancelled.
    exec.cancel(tick);
    EXPECT_EQ(exec.pendingCount(), 0u);
}

TEST(Defaults, TypedValuesSurviveReopenAndCorruptFileIsMovedAside)
{
    QTemporaryDir dir;
    // The folder cfg does not exist yet; the first set has to create it.
    const fs::path file = fs::path(dir.path().toStdString()) / "cfg" / "defaults.json";
    {
        // The block ends this object's life, so the next one can know the values only from the
        // file.
        Defaults d(file);
        EXPECT_TRUE(d.set("lateToleranceSeconds", 90));
        EXPECT_TRUE(d.set("ratio", 0.5));
        EXPECT_TRUE(d.set("name", "Main stage"));
        EXPECT_TRUE(d.set("on", true));
        // JSON has no form for NaN, so the value is refused and the key is not kept in memory
        // either.
        EXPECT_FALSE(d.set("bad", std::nan("")));
        EXPECT_FALSE(d.contains("bad"));
    }
    Defaults again(file);
    EXPECT_EQ(again.intValue("lateToleranceSeconds"), 90);
    EXPECT_EQ(again.doubleValue("ratio"), 0.5);
    EXPECT_EQ(again.stringValue("name"), "Main stage");
    EXPECT_EQ(again.boolValue("on"), true);
    // A value of another type reads as absent; the string is not converted.
    EXPECT_FALSE(again.intValue("name").has_value());
    EXPECT_TRUE(again.remove("name"));
    EXPECT_FALSE(Defaults(file).contains("name"));

    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next object reads it.
    std::ofstream(file) << "{not json";
    Defaults corrupt(file);
    // An unreadable file gives an empty store, and its contents stay available under the added
    // .corrupt suffix.
    EXPECT_FALSE(corrupt.contains("on"));
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".corrupt")));
}

TEST(Defaults, ObserversHearChangesOfTheirKeyOnly)
{
    QTemporaryDir dir;
    Defaults d(fs::path(dir.path().toStdString()) / "defaults.json");
    std::vector<std::string> heard;
    // The observer reads the key while it is being called, so the new value must be in place
    // before observers run.
    const auto page = d.observe("sidebarSelection", [&] { heard.push_back(*d.stringValue("sidebarSelection")); });
    // Declared ahead of the call because the lambda captures it by reference and needs the ID that
    // observe returns.
    Defaults::ObserverID once = 0;
    once = d.observe("sidebarSelection", [&] {
        heard.push_back("once");
        d.stopObserving(once); // removing itself while called
    });
    d.set("sidebarSelection", "log");
    d.set("sidebarSelection", "log"); // same value: no change
    d.set("settingsPane", "general");
    d.set("sidebarSelection", "library");
    d.stopObserving(page);
    d.set("sidebarSelection", "quickBoard");
    // The first set reaches both observers in the order they registered, "library" reaches only
    // the one left, and "quickBoard" reaches none.
    EXPECT_EQ(heard, (std::vector<std::string>{"log", "once", "library"}));

    int removed = 0;
    // Removal counts as a change. This observer must not read the value, since the key is gone by
    // then.
    d.observe("settingsPane", [&] { ++removed; });
    d.remove("settingsPane");
    d.remove("settingsPane"); // already gone
    EXPECT_EQ(removed, 1);
}

TEST(Paths, ResolveInsideRefusesEscapes)
{
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "lib";
    fs::create_directories(root / "Audio");
    // The path escape/x holds no "..", so only following the link shows that it leaves the root.
    fs::create_directory_symlink("/tmp", root / "escape");

    // Only Audio exists: a path need not lead to an existing file to be resolved.
    EXPECT_EQ(resolveInside(root, "Audio/Originals/a.caf").value(), root / "Audio/Originals/a.caf");
    // A ".." is refused wherever it stands, and "." is refused because it names the root itself
    // rather than something inside it.
    struct Bad {
        const char* path;
        PathError error;
    } bad[] = {
        {"", PathError::empty},
        {"/etc/passwd", PathError::absolute},
        {"../x", PathError::parentReference},
        {"Audio/../../x", PathError::parentReference},
        {"escape/x", PathError::outside},
        {".", PathError::outside},
    };
    // One name of 304 bytes, more than the 255 that common Linux file systems allow.
    const std::string longName = "Audio/" + std::string(300, 'a') + ".wav";
    auto tooLong = resolveInside(root, longName);
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error(), PathError::tooLong);
    for (const auto& b : bad) {
        auto r = resolveInside(root, b.path);
        ASSERT_FALSE(r.has_value()) << b.path;
        EXPECT_EQ(r.error(), b.error) << b.path;
    }
}

TEST(FileIO, AtomicWriteCreatesFoldersAndReplaces)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "a" / "b.txt";
    ASSERT_TRUE(writeFileAtomically(file, "one").has_value());
    ASSERT_TRUE(writeFileAtomically(file, "two").has_value());
    EXPECT_EQ(readWholeFile(file).value(), "two");
    EXPECT_FALSE(readWholeFile(file.parent_path() / "missing").has_value());
}

TEST(FileIO, AReplacedFileKeepsItsPermissionsAndItsLinkAndSecretsAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path shared = folder / "shared.json";
    ASSERT_TRUE(writeFileAtomically(shared, "one"));
    fs::permissions(shared, fs::perms(0640));
    const fs::path link = folder / "link.json";
    fs::create_symlink(shared, link);
    // The write has to land on the file behind the link; renaming a new file onto the link's own
    // path would replace the link and leave shared.json with "one".
    ASSERT_TRUE(writeFileAtomically(link, "two"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readWholeFile(shared).value(), "two");
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms(0640));

    // Links that lead to no file yet, relative and in a chain, are followed all the same.
    struct Dangling {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links; // link -> what it holds
        fs::path written;
    };
    for (const auto& c : {Dangling{"absolute", {{"d1.json", folder / "made1.json"}}, "made1.json"},
                          Dangling{"relative into a folder", {{"d2.json", "sub/made2.json"}}, "sub/made2.json"},
                          Dangling{"a chain", {{"d3.json", "d3b.json"}, {"d3b.json", "made3.json"}}, "made3.json"}}) {
        SCOPED_TRACE(c.name);
        // A relative target counts from the folder that holds the link. The folder sub is missing
        // as well, so the writer must create it after following the link.
        for (const auto& [name, held] : c.links)
            fs::create_symlink(held, folder / name);
        ASSERT_TRUE(writeFileAtomically(folder / c.links.front().first, "new"));
        EXPECT_TRUE(fs::is_symlink(folder / c.links.front().first));
        EXPECT_EQ(readWholeFile(folder / c.written).value_or("missing"), "new");
    }
    // A link to itself never reaches a file, so following it has to end in an error rather than go
    // on forever.
    fs::create_symlink("loop.json", folder / "loop.json");
    EXPECT_FALSE(writeFileAtomically(folder / "loop.json", "never"));

    const fs::path secret = folder / "secret";
    ASSERT_TRUE(writeFileAtomically(secret, "open"));
    fs::permissions(secret, fs::perms(0644));
    // Asking for owner-only access overrides the rule that a replaced file keeps its permissions:
    // 0644 becomes 0600.
    ASSERT_TRUE(writeFileAtomically(secret, "closed", FileAccess::ownerOnly));
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms(0600));

    // A new file is never written over an existing one.
    EXPECT_FALSE(writeNewFile(secret, "again"));
    EXPECT_EQ(readWholeFile(secret).value(), "closed");
}
