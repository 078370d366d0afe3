/*
 * Walks a menu tree depth first, dropping unwanted items by action name, then submenus this
 * emptied, then needless separators. A clean runs at once through start() or on a later turn
 * through scheduleClean(); both fetch the main menu anew, so items added since the last clean are
 * seen.
 */
#include "Orvane/app/MenuCleaner.h"

#include "Orvane/base/MainExecutor.h"

namespace orvane {

const std::set<std::string>& MenuCleaner::removedActions()
{
    static const std::set<std::string> names{"showWritingTools:",
                                             "startDictation:",
                                             "orderFrontCharacterPalette:",
                                             "_handleInsertFromContactsCommand:",
                                             "_handleInsertFromPasswordsCommand:",
                                             "_handleInsertFromCreditCardsCommand:",
                                             "closeAll:",
                                             "runToolbarCustomizationPalette:",
                                             "toggleTabBar:",
                                             "toggleTabOverview:",
                                             "mergeAllWindows:",
                                             "selectNextTab:",
                                             "selectPreviousTab:",
                                             "moveTabToNewWindow:"};
    return names;
}

void MenuCleaner::cleanMainMenu(MenuAccess* mainMenu)
{
    if (!mainMenu)
        return;
    // Only the submenus are cleaned: a top-level item stays even when its submenu ends up empty.
    for (int i = 0; i < mainMenu->count(); ++i) {
        if (auto sub = mainMenu->submenu(i))
            clean(*sub);
    }
}

namespace {

bool hasVisibleContent(const MenuAccess& menu)
{
    for (int i = 0; i < menu.count(); ++i) {
        if (menu.isVisible(i) && !menu.isSeparator(i))
            return true;
    }
    return false;
}

} // namespace

void MenuCleaner::clean(MenuAccess& menu)
{
    const auto& removed = removedActions();
    // Counting down keeps the indexes still to visit valid after a removal.
    for (int i = menu.count() - 1; i >= 0; --i) {
        if (removed.contains(menu.actionName(i))) {
            menu.remove(i);
            continue;
        }
        auto sub = menu.submenu(i);
        if (!sub)
            continue;
        // Counted before the cleaning, so that a submenu that was empty from the outset keeps its
        // item.
        const int before = sub->count();
        clean(*sub);
        if (before > 0 && !hasVisibleContent(*sub))
            menu.remove(i);
    }
    tidySeparators(menu);
}

void MenuCleaner::tidySeparators(MenuAccess& menu)
{
    bool previousWasSeparator = true; // at the start, a separator is one too many
    // Hidden items are passed over without touching the flag, so two separators with only hidden
    // items between them count as neighbours. Separator, A, separator, separator, B, separator
    // becomes A, separator, B, separator here; the loop below then takes the last one.
    for (int i = 0; i < menu.count();) {
        if (!menu.isVisible(i)) {
            ++i;
            continue;
        }
        if (menu.isSeparator(i)) {
            if (previousWasSeparator) {
                menu.remove(i);
                continue;
            }
            previousWasSeparator = true;
        } else {
            previousWasSeparator = false;
        }
        ++i;
    }
    // Only the last visible item needs a look, because the pass above left no two visible
    // separators in a row.
    for (int i = menu.count() - 1; i >= 0; --i) {
        if (!menu.isVisible(i))
            continue;
        if (menu.isSeparator(i))
            menu.remove(i);
        break;
    }
}

MenuCleaner::MenuCleaner(MainExecutor& executor, std::function<std::unique_ptr<MenuAccess>()> mainMenu)
    : executor_(executor), mainMenu_(std::move(mainMenu))
{
}

MenuCleaner::~MenuCleaner()
{
    // The posted clean captures this, so it must not run once the cleaner is gone.
    if (pending_)
        executor_.cancel(*pending_);
}

void MenuCleaner::start()
{
    auto menu = mainMenu_();
    cleanMainMenu(menu.get());
}

void MenuCleaner::scheduleClean()
{
    if (pending_)
        return;
    pending_ = executor_.postDelayed(Milliseconds(0), [this] {
        // Cleared before the clean, so that a scheduleClean() call made during it posts another
        // one.
        pending_.reset();
        start();
    });
}

} // namespace orvane
