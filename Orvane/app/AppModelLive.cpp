// Go Live, Standby and the re-arm after an unexpected end of a Live session.

#include "Orvane/app/AppModel.h"

#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/Scheduler.h"

namespace orvane {

namespace {
// Switches between Standby and Live, and tries to restore Live after a session that ended
// unexpectedly. Going Live first passes the coverage overload check, then the isolation
// controller, whose armed state decides what toggleLive does. The re-arm path makes the same check
// up front, then polls until the engine runs on a present device and calls toggleLive itself. If
// that never happens, the operator is offered the re-arm instead.
constexpr const char* kBlockedTitle = "Go Live blocked: amp overloaded";
}

void AppModel::toggleLive(const std::string& source)
{
    // Tested before the overload check, so an overloaded amp can't keep anyone from going to
    // Standby.
    if (isolation_->isArmed()) {
        isolation_->standby(source);
        return;
    }
    if (const auto block = goLiveBlock()) {
        setLastError(block->detail);
        log_->add(std::string(kBlockedTitle) + ": " + block->detail);
        store_->logSystemEvent(kBlockedTitle, SystemEventOutcome::failed, source, block->detail);
        return;
    }
    if (auto done = isolation_->goLive(source); !done) {
        const std::string description = done.error().localizedDescription();
        setLastError(description);
        log_->add("Go Live failed: " + description);
        return;
    }
    // Clears the message of an earlier refusal once Live has begun.
    setLastError(std::nullopt);
}

std::shared_ptr<const Site> AppModel::currentCoverageSite()
{
    const auto profile = store_->currentProfile();
    return activeCoverageSite(store_->context(), profile->id, services_.defaults);
}

std::vector<IsolationCheck> AppModel::currentCoverageChecks()
{
    const auto site = currentCoverageSite();
    // With no active coverage site the list is empty.
    return site ? coverageChecks(store_->context(), site.get()) : std::vector<IsolationCheck>{};
}

std::optional<AppModel::GoLiveBlock> AppModel::goLiveBlock()
{
    const auto site = currentCoverageSite();
    if (const auto message = goLiveOverloadMessage(store_->context(), site.get()))
        return GoLiveBlock{message->toStdString()};
    return std::nullopt;
}

void AppModel::liveStateChanged(bool live)
{
    // Scheduled plays run only while Live, and the volunteer side is armed and disarmed along with
    // them.
    if (live)
        scheduler_->start();
    else
        scheduler_->stop();
    volunteer_->setArmed(live);
}

void AppModel::rearmAfterCrash()
{
    if (const auto block = goLiveBlock()) {
        log_->add("Previous session was Live, but Go Live is blocked: " + block->detail);
        store_->logSystemEvent(kBlockedTitle, SystemEventOutcome::failed, "System", block->detail);
        // The automatic attempt is dropped, and the operator is left to decide.
        setOfferRearm(true);
        return;
    }
    log_->add("Previous session was Live; will go Live again when the PA device is ready");
    rearmCheck(0);
}

void AppModel::rearmCheck(int count)
{
    rearmTask_.reset();
    // Needed because toggleLive is a toggle: called while armed, it would end the Live session.
    if (isolation_->isArmed())
        return; // somebody went Live meanwhile
    if (engine_->isRunning() && !engine_->deviceMissing()) {
        toggleLive("Operator");
        store_->logSystemEvent("Live again automatically",
                               isolation_->isArmed() ? SystemEventOutcome::restored : SystemEventOutcome::failed,
                               "System", "After an unexpected end to the previous Live session");
        return;
    }
    // The task is owned here: the destructor cancels it, so it never runs without the object.
    rearmTask_ = services_.executor.postDelayed(kRearmPause, [this, count] {
        rearmTask_.reset();
        // count starts at 0. If kRearmChecks were 3, the checks would run with 0, 1 and 2, and the
        // offer would appear one pause after the last.
        if (count == kRearmChecks - 1)
            setOfferRearm(true);
        else
            rearmCheck(count + 1);
    });
}

} // namespace orvane
