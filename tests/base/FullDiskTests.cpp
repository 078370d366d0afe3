// Files we own on a file system that runs full or turns read-only: the old file stays as it
// was and the writer hears why.

#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "base/SmallFilesystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(FullDisk, AWriteThatCannotCompleteLeavesTheOldFileAndSaysWhy)
{
    const struct {
        const char* name;
        bool (test::SmallFilesystem::*spoil)();
        int error;
    } cases[] = {
        {"full", &test::SmallFilesystem::fill, ENOSPC},
        {"read-only", &test::SmallFilesystem::makeReadOnly, EROFS},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::SmallFilesystem disk;
        if (!disk.why().empty())
            GTEST_SKIP() << "needs a small file system of its own: " << disk.why();
        const fs::path file = disk.path() / "Orvane" / "defaults.json";
        Defaults options(file);
        ASSERT_TRUE(options.set("volunteerCodeHash", std::string(64, 'a')));
        ASSERT_TRUE(options.set("logRetentionDays", 30));
        const std::string before = readWholeFile(file).value();
        ASSERT_TRUE((disk.*k.spoil)());

        // A few bytes fit any write buffer and fail only when flushed or synced; a large write
        // fails at once.
        for (std::size_t size : {std::size_t(1), std::size_t(100), std::size_t(1) << 20}) {
            const auto written = writeFileAtomically(file, std::string(size, 'x'));
            ASSERT_FALSE(written) << size;
            EXPECT_EQ(written.error(), std::strerror(k.error));
            EXPECT_EQ(readWholeFile(file).value_or(""), before);
        }
        EXPECT_FALSE(options.set("hotKeyStopAll", "F13"));
        EXPECT_FALSE(options.contains("hotKeyStopAll"));
        EXPECT_EQ(Defaults(file).stringValue("volunteerCodeHash"), std::string(64, 'a'));
        EXPECT_EQ(readWholeFile(file).value_or(""), before);
        // No temporary file stays behind.
        EXPECT_EQ(namesIn(file.parent_path()), std::set<std::string>{"defaults.json"});
    }
}

} // namespace
