#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/base/Paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace orvane;
namespace fs = std::filesystem;

TEST(Clock, ReferenceSecondsRoundTrip)
{
    const TimePoint unixEpoch{};
    EXPECT_DOUBLE_EQ(toReferenceSeconds(unixEpoch), -978307200.0);
    EXPECT_EQ(fromReferenceSeconds(0), TimePoint(std::chrono::seconds(978307200)));
    // Fractions survive both ways at full precision.
    for (double s : {700000000.25, -12.5, 1e-3, 123456789.123456})
        EXPECT_EQ(toReferenceSeconds(fromReferenceSeconds(s)), s) << s;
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
    exec.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    exec.advance(Milliseconds(250));
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "t", "b", "t"}));
    EXPECT_EQ(clock.now(), TimePoint(Milliseconds(250)));
    exec.cancel(tick);
    EXPECT_EQ(exec.pendingCount(), 0u);
}

TEST(Defaults, TypedValuesSurviveReopenAndCorruptFileIsMovedAside)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "cfg" / "defaults.json";
    {
        Defaults d(file);
        EXPECT_TRUE(d.set("lateToleranceSeconds", 90));
        EXPECT_TRUE(d.set("ratio", 0.5));
        EXPECT_TRUE(d.set("name", "Main stage"));
        EXPECT_TRUE(d.set("on", true));
        EXPECT_FALSE(d.set("bad", std::nan("")));
        EXPECT_FALSE(d.contains("bad"));
    }
    Defaults again(file);
    EXPECT_EQ(again.intValue("lateToleranceSeconds"), 90);
    EXPECT_EQ(again.doubleValue("ratio"), 0.5);
    EXPECT_EQ(again.stringValue("name"), "Main stage");
    EXPECT_EQ(again.boolValue("on"), true);
    EXPECT_FALSE(again.intValue("name").has_value());
    EXPECT_TRUE(again.remove("name"));
    EXPECT_FALSE(Defaults(file).contains("name"));

    std::ofstream(file) << "{not json";
    Defaults corrupt(file);
    EXPECT_FALSE(corrupt.contains("on"));
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".corrupt")));
}

TEST(Defaults, ObserversHearChangesOfTheirKeyOnly)
{
    QTemporaryDir dir;
    Defaults d(fs::path(dir.path().toStdString()) / "defaults.json");
    std::vector<std::string> heard;
    const auto page = d.observe("sidebarSelection", [&] { heard.push_back(*d.stringValue("sidebarSelection")); });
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
    EXPECT_EQ(heard, (std::vector<std::string>{"log", "once", "library"}));

    int removed = 0;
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
    fs::create_directory_symlink("/tmp", root / "escape");

    EXPECT_EQ(resolveInside(root, "Audio/Originals/a.caf").value(), root / "Audio/Originals/a.caf");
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
