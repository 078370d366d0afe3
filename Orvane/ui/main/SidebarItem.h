#pragma once
// The pages of the main window, chosen in its sidebar. The chosen page lives in the user
// defaults under "sidebarSelection" (the case's raw value), so any view switches pages by
// writing that key; the window follows it through the defaults' change notification.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Defaults;

enum class SidebarItem { quickBoard, schedule, library, log, preShow, coverage, settings };

inline constexpr std::array<SidebarItem, 7> kAllSidebarItems{
    SidebarItem::quickBoard, SidebarItem::schedule, SidebarItem::library, SidebarItem::log,
    SidebarItem::preShow,    SidebarItem::coverage, SidebarItem::settings};

// The pages still listed while the volunteer lock is locked, in sidebar order.
inline constexpr std::array<SidebarItem, 4> kLockedSidebarItems{SidebarItem::quickBoard, SidebarItem::schedule,
                                                                SidebarItem::log, SidebarItem::preShow};

inline constexpr const char* kSidebarSelectionKey = "sidebarSelection";
inline constexpr const char* kSettingsPaneKey = "settingsPane";

std::string_view rawValue(SidebarItem item);
std::optional<SidebarItem> sidebarItemFromRaw(std::string_view raw);
std::string_view sidebarTitle(SidebarItem item);
std::string_view sidebarSymbol(SidebarItem item);
bool listedWhileLocked(SidebarItem item);

// The stored page; a missing value or one that names no page reads as the Quick Board.
SidebarItem storedSidebarSelection(const Defaults& defaults);
void storeSidebarSelection(Defaults& defaults, SidebarItem item);

} // namespace orvane
