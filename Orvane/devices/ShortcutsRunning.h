#pragma once
// Listing, testing and running shortcuts through the shortcuts tool, as the isolation
// controller uses them.

#include "Orvane/platform/ShortcutsTool.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace orvane {

// The tool's standard output when it ran and ended with status 0 and the output is UTF-8;
// none otherwise (also when the tool is not there). Standard error is not read.
std::optional<std::string> runShortcutsTool(ShortcutsTool& tool, const std::vector<std::string>& arguments);
// The pieces of a listing: split at line feeds, empty pieces dropped, blanks and tabs
// trimmed from both ends.
std::set<std::string> parseShortcutListing(std::string_view listing);
// Every installed shortcut; empty when the tool gives nothing.
std::set<std::string> listShortcuts(ShortcutsTool& tool);
// Case matters.
bool shortcutExists(ShortcutsTool& tool, std::string_view name);

struct ShortcutsRunning {
    std::function<bool(const std::string&)> exists;
    // Runs an installed shortcut; true when it ended with status 0.
    std::function<bool(const std::string&)> run;
    // May be left empty; then the status is built from `exists`. Called off the main thread.
    std::function<std::set<std::string>()> names;

    // The three operations over the tool, which must outlive the result.
    static ShortcutsRunning over(ShortcutsTool& tool);
};

} // namespace orvane
