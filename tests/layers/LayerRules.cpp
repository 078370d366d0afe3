/*
 * Decides which source folder may include which, and scans a source tree for includes that break
 * the order. Three tables hold the rules: ranks for the main chain, and explicit lists for the
 * side folders and for the standalone libraries. check turns each source file and each include
 * into a folder with folderOf, then asks mayInclude about the pair. A folder missing from the
 * tables is reported rather than ignored, so a new one has to be entered here first.
 */
#include "layers/LayerRules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace orvane::layers {
namespace {

// Rank in the chain base -> platform -> model -> audio -> playlogic -> devices -> engine ->
// playback -> content, transfer -> app -> control -> ui/kit -> the operator pages (ui/*) ->
// coverage/ui -> workorder -> main. A folder includes only folders of a lower rank; folders of
// one rank include each other only in the operator pages' rank.
const std::map<std::string, int>& ranks()
{
    // Built once and returned by reference. mayInclude compares find() from one call with end()
    // from another, which is valid only because both calls reach the same map; the two tables
    // below rely on this as well.
    static const std::map<std::string, int> table{
        {"Orvane/base", 0},         {"Orvane/platform", 1},
        {"Orvane/model", 2},        {"Orvane/audio", 3},
        {"Orvane/playlogic", 4},    {"Orvane/devices", 5},
        {"Orvane/engine", 6},       {"Orvane/playback", 7},
        {"Orvane/content", 8},      {"Orvane/transfer", 8},
        {"Orvane/app", 9},          {"Orvane/control", 10},
        {"Orvane/ui/kit", 11},      {"Orvane/ui/shell", 12},
        {"Orvane/ui/main", 12},     {"Orvane/ui/library", 12},
        {"Orvane/ui/schedule", 12}, {"Orvane/ui/sound", 12},
        {"Orvane/ui/settings", 12}, {"Orvane/coverage/ui", 13},
        {"Orvane/workorder", 14},   {"main", 15},
    };
    return table;
}

// Must match the number the operator pages have in the table above, and kCoverageUIRank the one of
// Orvane/coverage/ui. Renumbering the chain means changing them together.
constexpr int kPagesRank = 12;
constexpr int kCoverageUIRank = 13;

// Beside the chain, above model: each with the folders it may include. Of the chain, only app
// (the Go Live guard reads the coverage site's checks) and the coverage stack above them
// (coverage/ui, workorder, main) include them.
const std::map<std::string, std::vector<std::string>>& sideFolders()
{
    // The lists are complete and not transitive: coverage/engine names base, platform and model
    // itself, although coverage/model already lists them.
    static const std::map<std::string, std::vector<std::string>> table{
        {"Orvane/coverage/model", {"Orvane/base", "Orvane/platform", "Orvane/model"}},
        {"Orvane/coverage/engine", {"Orvane/base", "Orvane/platform", "Orvane/model", "Orvane/coverage/model"}},
    };
    return table;
}

// Libraries that link nothing of Orvane/, each with the other such libraries it may include.
const std::map<std::string, std::vector<std::string>>& standaloneLibraries()
{
    // The keys are also the top-level folder names that folderOf recognises. check has its own
    // list of folders to scan, so a new library belongs in both places.
    static const std::map<std::string, std::vector<std::string>> table{
        {"StrictJSON", {}},
        {"CairnWire", {"StrictJSON"}},
        {"OrvaneSilentOutput", {}},
    };
    return table;
}

bool isStandalone(const std::string& folder)
{
    return standaloneLibraries().contains(folder);
}

} // namespace

std::optional<std::string> folderOf(const std::string& path)
{
    // The added slash makes the whole folder name match, so "CairnWireX/a.h" does not count as
    // CairnWire.
    for (const auto& [standalone, allowed] : standaloneLibraries())
        if (path.starts_with(standalone + "/"))
            return standalone;
    if (!path.starts_with("Orvane/"))
        return std::nullopt;
    // The longest matching folder wins, so a folder nested in another listed one would keep its
    // own rule whatever order the tables are walked in.
    std::string best;
    auto consider = [&](const std::string& folder) {
        if (path.starts_with(folder + "/") && folder.size() > best.size())
            best = folder;
    };
    for (const auto& [folder, rank] : ranks())
        consider(folder);
    for (const auto& [folder, allowed] : sideFolders())
        consider(folder);
    if (!best.empty())
        return best;
    // The search starts after "Orvane/": "Orvane/x.cpp" has no further slash and is main, while
    // "Orvane/mystery/C.h" has one and stays unknown.
    if (path.find('/', std::string("Orvane/").size()) == std::string::npos)
        return "main"; // a file directly in Orvane/
    return std::nullopt;
}

// The order of the tests matters. Standalone libraries come first because they have no rank, and
// they are allowed as targets before the side lists are read, since those lists do not name them.
// Only then do ranks decide.
bool mayInclude(const std::string& from, const std::string& to)
{
    if (from == to)
        return true;
    if (auto standalone = standaloneLibraries().find(from); standalone != standaloneLibraries().end())
        return std::ranges::find(standalone->second, to) != standalone->second.end(); // nothing of Orvane/
    if (isStandalone(to))
        return true;
    if (auto side = sideFolders().find(from); side != sideFolders().end())
        return std::ranges::find(side->second, to) != side->second.end();
    const auto fromRank = ranks().find(from);
    if (fromRank == ranks().end())
        return false;
    // Rank alone would not do here: control (10) and the pages (12) stand above app (9) and are
    // still refused, while 13 and up are allowed.
    if (sideFolders().contains(to))
        return from == "Orvane/app" || fromRank->second >= kCoverageUIRank;
    const auto toRank = ranks().find(to);
    if (toRank == ranks().end())
        return false;
    // content and transfer share rank 8 and are refused each other; the pages at 12 are let
    // through.
    if (toRank->second == fromRank->second)
        return fromRank->second == kPagesRank;
    return toRank->second < fromRank->second;
}

std::vector<Violation> check(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    // Takes spaces around the # and either kind of bracket; the capture is the path between them.
    // A line starting with // does not match.
    static const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Violation> violations;
    std::vector<fs::path> files;
    for (const char* top : {"Orvane", "StrictJSON", "CairnWire", "OrvaneSilentOutput"}) {
        // The directory iterator throws on a missing folder, and a small test tree need not have
        // all four.
        if (!fs::exists(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".c"))
                files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting gives the violations a fixed order that tests can
    // index.
    std::ranges::sort(files);
    for (const auto& file : files) {
        const std::string relative = fs::relative(file, root).generic_string();
        const auto from = folderOf(relative);
        if (!from) {
            violations.push_back({relative, 0, {}, "source folder not in the layer order"});
            continue;
        }
        std::ifstream in(file);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            std::smatch match;
            if (!std::regex_search(text, match, includeLine))
                continue;
            const std::string included = match[1];
            std::optional<std::string> to;
            // Other includes, such as "B.h" or <vector>, leave `to` empty and go unchecked unless
            // they begin with a standalone library's folder.
            if (included.starts_with("Orvane/")) {
                to = folderOf(included);
                if (!to) {
                    violations.push_back({relative, number, included, "includes a folder not in the layer order"});
                    continue;
                }
            } else if (const auto library = folderOf(included); library && isStandalone(*library)) {
                to = library;
            }
            if (to && !mayInclude(*from, *to))
                violations.push_back({relative, number, included, *from + " may not include " + *to});
        }
    }
    return violations;
}

} // namespace orvane::layers
