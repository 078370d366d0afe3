#pragma once
// Strips menu items that the toolkit or the desktop adds on its own (dictation, character
// palette, autofill, writing tools, window tabs), recognised by the action name they carry
// (the action's objectName), removes submenus left with nothing visible, and tidies the
// separators. Works over MenuAccess, so tests clean plain trees. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace orvane {

class MainExecutor;

// One menu seen by the cleaner: its items from 0 to count() - 1.
class MenuAccess {
public:
    virtual ~MenuAccess() = default;
    virtual int count() const = 0;
    virtual std::string actionName(int index) const = 0; // "" without an action
    virtual bool isSeparator(int index) const = 0;
    virtual bool isVisible(int index) const = 0;
    virtual std::unique_ptr<MenuAccess> submenu(int index) = 0; // none without one
    virtual void remove(int index) = 0;
};

class MenuCleaner {
public:
    // The 14 action names whose items are removed.
    static const std::set<std::string>& removedActions();

    // Cleans every submenu of the main menu (none: nothing).
    static void cleanMainMenu(MenuAccess* mainMenu);
    // From the last item to the first: removes items with a removed action; cleans submenus
    // and removes the item of one that had items and has nothing visible left; then
    // tidySeparators.
    static void clean(MenuAccess& menu);
    // No visible separator first, last, or right after another visible separator.
    static void tidySeparators(MenuAccess& menu);

    // `mainMenu` gives the main menu at the time of a clean (may give none).
    MenuCleaner(MainExecutor& executor, std::function<std::unique_ptr<MenuAccess>()> mainMenu);
    ~MenuCleaner();
    MenuCleaner(const MenuCleaner&) = delete;
    MenuCleaner& operator=(const MenuCleaner&) = delete;
    // Cleans now.
    void start();
    // One clean on the next turn of the main queue, however many calls come before it.
    void scheduleClean();

private:
    MainExecutor& executor_;
    std::function<std::unique_ptr<MenuAccess>()> mainMenu_;
    // The clean on the next turn, cancelled when the cleaner goes first.
    std::optional<std::uint64_t> pending_;
};

} // namespace orvane
