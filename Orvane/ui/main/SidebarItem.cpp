/*
 * Keeps the sidebar pages' raw names, titles and symbols in one table, and loads and stores the
 * chosen page through the user defaults. Lookups by page go straight to a table position, while a
 * stored string is matched by search, so text that names no page can be told apart.
 */
#include "Orvane/ui/main/SidebarItem.h"

#include "Orvane/base/Defaults.h"

#include <algorithm>

namespace orvane {

namespace {

struct SidebarRow {
    SidebarItem item;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// The raw strings are what the defaults hold, so changing one makes a selection stored under the
// old string read back as the Quick Board.
constexpr std::array<SidebarRow, 7> kSidebarRows{{
    {SidebarItem::quickBoard, "quickBoard", "Quick Board", "square.grid.3x3.fill"},
    {SidebarItem::schedule, "schedule", "Schedule", "calendar"},
    {SidebarItem::library, "library", "Library", "waveform"},
    {SidebarItem::log, "log", "Log", "list.bullet.rectangle"},
    {SidebarItem::preShow, "preShow", "Pre-Show Check", "checklist"},
    {SidebarItem::coverage, "coverage", "Coverage", "map"},
    {SidebarItem::settings, "settings", "Settings", "gearshape"},
}};

// Indexes by the enum's numeric value with no bounds check, so the rows must stay in the enum's
// order: SidebarItem::log is 3 and must find its row at index 3.
const SidebarRow& row(SidebarItem item)
{
    return kSidebarRows[static_cast<std::size_t>(item)];
}

} // namespace

std::string_view rawValue(SidebarItem item)
{
    return row(item).raw;
}

std::optional<SidebarItem> sidebarItemFromRaw(std::string_view raw)
{
    for (const auto& r : kSidebarRows)
        if (r.raw == raw)
            return r.item;
    return std::nullopt;
}

std::string_view sidebarTitle(SidebarItem item)
{
    return row(item).title;
}

std::string_view sidebarSymbol(SidebarItem item)
{
    return row(item).symbol;
}

bool listedWhileLocked(SidebarItem item)
{
    return std::ranges::find(kLockedSidebarItems, item) != kLockedSidebarItems.end();
}

SidebarItem storedSidebarSelection(const Defaults& defaults)
{
    const auto raw = defaults.stringValue(kSidebarSelectionKey);
    return raw ? sidebarItemFromRaw(*raw).value_or(SidebarItem::quickBoard) : SidebarItem::quickBoard;
}

void storeSidebarSelection(Defaults& defaults, SidebarItem item)
{
    defaults.set(kSidebarSelectionKey, std::string(rawValue(item)));
}

} // namespace orvane
