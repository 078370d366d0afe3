/*
 * Keeps the page on show in step with two outside sources, the stored sidebar choice and the
 * volunteer lock. A change of either leads to reroute, which works out the page again. The stored
 * choice may name a page the lock keeps out, so selection() and page() can differ. The code prompt
 * and the first-run sheet are flags with signals of their own.
 */
#include "Orvane/ui/main/RootPageModel.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"

namespace orvane {

SidebarItem routedPage(SidebarItem selection, bool locked)
{
    return locked && !listedWhileLocked(selection) ? SidebarItem::quickBoard : selection;
}

std::vector<SidebarItem> sidebarRows(bool locked)
{
    if (locked)
        return {kLockedSidebarItems.begin(), kLockedSidebarItems.end()};
    return {kAllSidebarItems.begin(), kAllSidebarItems.end()};
}

RootPageModel::RootPageModel(Defaults& defaults, VolunteerLock& lock, bool isDemo, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      lock_(lock),
      isDemo_(isDemo),
      page_(routedPage(storedSidebarSelection(defaults), lock.isLocked())),
      wasLocked_(lock.isLocked())
{
    // Set up after page_ has its first value, which reroute compares with.
    observer_ = defaults_.observe(kSidebarSelectionKey, [this] { selectionWritten(); });
    connect(&lock_, &VolunteerLock::changed, this, &RootPageModel::lockChanged);
}

RootPageModel::~RootPageModel()
{
    defaults_.stopObserving(observer_);
}

SidebarItem RootPageModel::selection() const
{
    return storedSidebarSelection(defaults_);
}

std::vector<SidebarItem> RootPageModel::rows() const
{
    return sidebarRows(lock_.isLocked());
}

std::optional<SidebarItem> RootPageModel::highlighted() const
{
    const SidebarItem chosen = selection();
    // Nothing is highlighted then, although the Quick Board is on show in place of the chosen
    // page.
    if (lock_.isLocked() && !listedWhileLocked(chosen))
        return std::nullopt;
    return chosen;
}

void RootPageModel::choose(std::optional<SidebarItem> item)
{
    // Only stores the choice; the page follows through the observer, as for a write from
    // elsewhere.
    if (item)
        storeSidebarSelection(defaults_, *item);
}

std::optional<RootPageModel::SetupButton> RootPageModel::setupButton() const
{
    if (!lock_.isArmed() || !lock_.hasCode())
        return std::nullopt;
    if (lock_.isUnlocked())
        return SetupButton{"Lock Setup", "lock.open"};
    return SetupButton{"Setup\u2026", "lock"};
}

void RootPageModel::pressSetupButton()
{
    if (!setupButton())
        return;
    if (lock_.isUnlocked()) {
        // Arming again drops the unlock and its pending relock: locked at once.
        lock_.setArmed(false);
        lock_.setArmed(true);
    } else {
        setAskingCode(true);
    }
}

void RootPageModel::setAskingCode(bool asking)
{
    if (askingCode_ == asking)
        return;
    askingCode_ = asking;
    emit askingCodeChanged();
}

void RootPageModel::completeFirstRun()
{
    defaults_.set(kFirstRunCompleteKey, true);
    if (showFirstRun_) {
        showFirstRun_ = false;
        emit showFirstRunChanged();
    }
}

void RootPageModel::appear()
{
    const bool firstRun = !defaults_.boolValue(kFirstRunCompleteKey).value_or(false) && !isDemo_;
    if (firstRun != showFirstRun_) {
        showFirstRun_ = firstRun;
        emit showFirstRunChanged();
    }
    storeSidebarSelection(defaults_, SidebarItem::quickBoard);
    reroute();
}

void RootPageModel::selectionWritten()
{
    reroute();
    emit sidebarChanged();
}

void RootPageModel::lockChanged()
{
    const bool locked = lock_.isLocked();
    // True only on the step from unlocked to locked. The stored choice is then replaced, so
    // unlocking later stays on the Quick Board instead of jumping back to the hidden page.
    const bool engaged = locked && !wasLocked_;
    wasLocked_ = locked;
    if (engaged && !listedWhileLocked(selection()))
        storeSidebarSelection(defaults_, SidebarItem::quickBoard);
    reroute();
    emit sidebarChanged();
}

void RootPageModel::reroute()
{
    const SidebarItem next = routedPage(selection(), lock_.isLocked());
    // Without this, a write of the same page would make the detail column build it afresh.
    if (next == page_)
        return;
    page_ = next;
    emit pageChanged();
}

} // namespace orvane
