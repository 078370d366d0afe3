// The one-way layer rule: the real tree has no include against the order, and the check finds
// one planted in a small tree of its own.

#include "layers/LayerRules.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace orvane::layers {
namespace {

// Each violation is a failure of its own, so one run lists them all. ORVANE_SOURCE_ROOT must be
// the directory that holds Orvane/: check skips absent top folders, so a wrong root would give an
// empty list.
TEST(LayerTest, TheSourceTreeIncludesOnlyDownward)
{
    const auto violations = check(ORVANE_SOURCE_ROOT);
    for (const auto& v : violations)
        ADD_FAILURE() << v.file << ":" << v.line << ": " << v.included << " (" << v.reason << ")";
}

// One include from a file of folder `from` to a header of folder `to`, and the answer mayInclude
// must give.
struct RuleCase {
    const char* from;
    const char* to;
    bool allowed;
};

TEST(LayerTest, RuleTable)
{
    // Many rules appear from both sides, so that neither a blanket yes nor a blanket no passes:
    // ui/sound may include ui/kit but not the reverse, and app may include coverage/model while
    // control, one rank higher, may not. Equal ranks differ too: content is refused transfer, yet
    // ui/shell may include ui/main.
    const RuleCase cases[] = {
        {"Orvane/engine", "Orvane/devices", true},
        {"Orvane/engine", "Orvane/playlogic", true},
        {"Orvane/engine", "Orvane/base", true},
        {"Orvane/devices", "Orvane/engine", false},
        {"Orvane/model", "Orvane/audio", false},
        {"Orvane/audio", "Orvane/playlogic", false},
        {"Orvane/playlogic", "Orvane/devices", false},
        {"Orvane/platform", "Orvane/model", false},
        {"Orvane/base", "Orvane/platform", false},
        {"Orvane/content", "Orvane/transfer", false},
        {"Orvane/app", "Orvane/transfer", true},
        {"Orvane/ui/sound", "Orvane/ui/kit", true},
        {"Orvane/ui/kit", "Orvane/ui/sound", false},
        {"Orvane/ui/shell", "Orvane/ui/main", true},
        {"Orvane/coverage/model", "Orvane/model", true},
        {"Orvane/coverage/model", "Orvane/audio", false},
        {"Orvane/coverage/engine", "Orvane/coverage/model", true},
        {"Orvane/coverage/model", "Orvane/coverage/engine", false},
        {"Orvane/coverage/engine", "Orvane/engine", false},
        {"Orvane/engine", "Orvane/coverage/model", false},
        {"Orvane/app", "Orvane/coverage/model", true},
        {"Orvane/coverage/ui", "Orvane/coverage/engine", true},
        {"Orvane/coverage/ui", "Orvane/workorder", false},
        {"Orvane/workorder", "Orvane/coverage/ui", true},
        {"Orvane/coverage/ui", "Orvane/ui/kit", true},
        {"Orvane/ui/main", "Orvane/coverage/model", false},
        {"Orvane/ui/main", "Orvane/coverage/ui", false},
        {"Orvane/control", "Orvane/coverage/model", false},
        {"Orvane/ui/library", "Orvane/ui/schedule", true},
        {"main", "Orvane/workorder", true},
        {"CairnWire", "Orvane/base", false},
        {"OrvaneSilentOutput", "Orvane/base", false},
        {"Orvane/control", "CairnWire", true},
        {"main", "Orvane/ui/shell", true},
        {"Orvane/app", "main", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(LayerTest, FindsAnUpwardIncludeAndAnUnknownFolder)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's trees; the
    // removal below clears what an earlier run with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("orvane-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The temporary stream closes at the end of its statement, so the text is on disk before check
    // reads it.
    auto write = [&](const fs::path& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    // The allowed case: model (2) includes base (0), and <vector> belongs to no layer, so this
    // file must add nothing.
    write("Orvane/model/A.h", "#pragma once\n#include \"Orvane/base/Clock.h\"\n#include <vector>\n");
    write("Orvane/devices/B.cpp", "#include \"B.h\"\n\n  #  include \"Orvane/engine/PAEngine.h\"\n");
    // Has no includes at all: the folder itself is the violation.
    write("Orvane/mystery/C.h", "#pragma once\n");
    write("CairnWire/D.h", "#include <Orvane/base/Json.h>\n");

    const auto violations = check(root);
    // Removed before the assertions, because a failed ASSERT leaves the test at once and would
    // leave the tree behind.
    fs::remove_all(root);
    // The exact count guards the indexing below and shows that model/A.h was not reported. The
    // order is that of the sorted paths, not of the writes above.
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_EQ(violations[0].file, "CairnWire/D.h");
    EXPECT_EQ(violations[1].file, "Orvane/devices/B.cpp");
    EXPECT_EQ(violations[1].line, 3);
    EXPECT_EQ(violations[1].included, "Orvane/engine/PAEngine.h");
    EXPECT_EQ(violations[2].file, "Orvane/mystery/C.h");
}

} // namespace
} // namespace orvane::layers
