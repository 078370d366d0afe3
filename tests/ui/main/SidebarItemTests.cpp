/*
 * Pins the text form of the sidebar pages, which is what gets stored as the selection, and shows
 * that reading it back gives the Quick Board unless the text names a page exactly.
 */
#include "Orvane/base/Defaults.h"
#include "Orvane/ui/main/SidebarItem.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;

TEST(SidebarItem, RawValuesRoundTripInSidebarOrderAndTheLockedSetKeepsIt)
{
    std::vector<std::string> raws;
    for (SidebarItem item : kAllSidebarItems) {
        raws.emplace_back(rawValue(item));
        EXPECT_EQ(sidebarItemFromRaw(rawValue(item)), item);
    }
    EXPECT_EQ(
        raws,
        (std::vector<std::string>{"quickBoard", "schedule", "library", "log", "preShow", "coverage", "settings"}));
    // Filtered in sidebar order, so the comparison checks the order of the locked list as well as
    // its members.
    std::vector<SidebarItem> locked;
    for (SidebarItem item : kAllSidebarItems)
        if (listedWhileLocked(item))
            locked.push_back(item);
    EXPECT_EQ(locked, std::vector<SidebarItem>(kLockedSidebarItems.begin(), kLockedSidebarItems.end()));
    EXPECT_EQ(sidebarTitle(SidebarItem::preShow), "Pre-Show Check");
}

TEST(SidebarItem, AStoredValueNamingNoPageReadsAsTheQuickBoard)
{
    QTemporaryDir dir;
    Defaults defaults(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
    // Nothing has been stored yet, so this is the answer for a fresh profile.
    EXPECT_EQ(storedSidebarSelection(defaults), SidebarItem::quickBoard);
    // Matching is exact: two of these differ from a real raw value in case alone.
    for (const char* bad : {"", "Library", "quickboard", "help"}) {
        defaults.set(kSidebarSelectionKey, bad);
        EXPECT_EQ(storedSidebarSelection(defaults), SidebarItem::quickBoard) << bad;
    }
    defaults.set(kSidebarSelectionKey, 3); // not text
    EXPECT_EQ(storedSidebarSelection(defaults), SidebarItem::quickBoard);
    storeSidebarSelection(defaults, SidebarItem::log);
    EXPECT_EQ(storedSidebarSelection(defaults), SidebarItem::log);
}
