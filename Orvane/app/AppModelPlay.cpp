// The operator's play paths (push-to-talk, play on the PA, audition on this computer), the
// emergency request answered with the Emergency PIN, and what the trigger commands use.

#include "Orvane/app/AppModel.h"

#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/playback/Scheduler.h"

#include <algorithm>
#include <utility>

namespace orvane {

// Carries each request to sound through the playback service or straight to the engine, and holds
// back anything that uses the emergency tone. Such an item becomes a pending request or a pending
// preview, and the PA play happens only after submitEmergencyPIN accepts the PIN. Operator plays
// explain a failure with a toast, while trigger plays hand the decision back to the caller. The
// remaining methods give trigger commands a narrow view of the engine, the queue, the schedule and
// the volunteer lock.
bool AppModel::usesEmergencyTone(const LibraryItem& item)
{
    return isEmergencyToneItem(item, *store_);
}

bool AppModel::microphoneEnabled() const
{
    return engine_->micEnabled();
}

void AppModel::pushToTalk(bool down)
{
    if (!engine_->micEnabled())
        return;
    // Letting go ends the talk; no chime is prepared on this path.
    if (!down) {
        engine_->endMicTalk();
        return;
    }
    // Stays null when the chime is switched off, and the talk then begins without one. The choice
    // is read from the profile at each press, so a change applies to the next talk.
    std::shared_ptr<const AudioBuffer> chime;
    if (pttChime_)
        chime = playback_->chimeBuffer(ChimeChoice::parse(store_->currentProfile()->chimeRaw));
    if (!engine_->beginMicTalk(std::move(chime)))
        showToast("Push-to-talk unavailable: check the PA device");
}

void AppModel::play(const LibraryItem& item)
{
    if (usesEmergencyTone(item)) {
        // Nothing sounds yet. The request carries the item and its trigger, so submitEmergencyPIN
        // can play it later without looking anything up.
        setEmergencyRequest(EmergencyRequest{QUuid::createUuid(), item, PlayTrigger::manual, std::nullopt});
        return;
    }
    // A refusal left from an earlier play must not explain this one. A play that fails before
    // it reaches the engine (a missing file, a zone gone) writes its failure row and log line,
    // and the operator who asked for it hears why at once as well.
    engine_->clearLastRefusal();
    std::optional<PlayQueue::Decision> decision;
    const auto failure = playFailureDuring([&] {
        decision = playback_->play(item, PlayTrigger::manual, PlayTier::board, std::nullopt, std::nullopt, std::nullopt,
                                   false);
    });
    // A raised emergency request isn't a failure: the operator will see the PIN prompt, so no
    // toast is shown on top of it.
    if (decision || emergencyRequest_)
        return;
    // A reason recorded during the play is more exact than the engine's refusal, so it is used
    // first.
    if (failure)
        showToast("Couldn't play: " + *failure);
    else if (engine_->lastRefusal())
        showToast("Couldn't play: check the PA device (Settings ▸ Speakers).");
}

std::optional<std::string> AppModel::playFailureDuring(const std::function<void()>& play)
{
    auto outer = std::move(playFailure_); // a play inside another keeps the outer one's reason apart
    // Opens a fresh slot for this play, so a reason noted before it can't be reported as its own.
    playFailure_.emplace();
    play();
    std::optional<std::string> failure = std::move(*playFailure_);
    // The outer slot returns only after this play's reason has been taken out. With B played
    // inside A, B's reason goes to B's caller and A's slot is as it was.
    playFailure_ = std::move(outer);
    return failure;
}

void AppModel::preview(const LibraryItem& item, std::function<void()> run)
{
    // An item that is already auditioning isn't asked about a second time; its action runs at
    // once.
    if (!usesEmergencyTone(item) || audition_->playingID() == item.id()) {
        run();
        return;
    }
    // The action is stored rather than run, along with the title for the question.
    setEmergencyPreview(PendingPreview{QUuid::createUuid(), item.title(), std::move(run)});
}

EmergencyPIN::Result AppModel::submitEmergencyPIN(const EmergencyRequest& request, const std::string& pin)
{
    const auto result = emergencyPIN_->check(pin, services_.clock.now());
    const std::string source(displayLabel(request.trigger));
    switch (result.kind) {
    case EmergencyPIN::Result::Kind::ok: {
        // The final true marks the PIN as given. The other plays in this code pass false there.
        const auto decision = playback_->play(request.item, request.trigger, PlayTier::board, std::nullopt,
                                              request.slot, std::nullopt, true);
        // Logged as a warning even when the tone played, so it stands out among ordinary rows. No
        // decision from the playback service is logged as a failure.
        store_->logSystemEvent("Emergency tone played",
                               decision ? SystemEventOutcome::warning : SystemEventOutcome::failed, source,
                               request.item.title() + ", with the Emergency PIN");
        break;
    }
    case EmergencyPIN::Result::Kind::wrong:
    // A wrong PIN and a locked one leave the same row, with the item's title but not what was
    // typed. The returned result still tells the caller which it was.
    case EmergencyPIN::Result::Kind::locked:
        store_->logSystemEvent("Emergency PIN refused", SystemEventOutcome::failed, source, request.item.title());
        break;
    // With no PIN set nothing is played or logged; the caller learns it from the result.
    case EmergencyPIN::Result::Kind::notSet:
        break;
    }
    return result;
}

// ---- TriggerHost -----------------------------------------------------------------------------

std::optional<QUuid> AppModel::playingRequestFromSlot(std::int64_t slot)
{
    if (const auto request = engine_->playingRequest(slot))
        return request->id;
    return std::nullopt;
}

void AppModel::stopRequest(const QUuid& id)
{
    engine_->stopRequest(id);
}

std::optional<QUuid> AppModel::firstWaitingRequestFromSlot(std::int64_t slot)
{
    const auto& waiting = engine_->waiting();
    // Requests that didn't come from a board slot hold no value there and can't match. The first
    // match is the one nearest the front of the waiting list.
    const auto found = std::ranges::find(waiting, std::optional(slot), &PlayRequest::quickBoardSlot);
    if (found == waiting.end())
        return std::nullopt;
    return found->id;
}

void AppModel::removeFromQueue(const QUuid& id)
{
    engine_->removeFromQueue(id);
}

bool AppModel::outputDeviceMissing()
{
    return engine_->deviceMissing();
}

bool AppModel::engineRunning()
{
    return engine_->isRunning();
}

void AppModel::stopEverything()
{
    // The PA engine and the audition on this computer are separate players, so each has to be
    // stopped.
    engine_->stop();
    audition_->stop();
}

std::optional<PlayQueue::Decision> AppModel::playFromTrigger(const LibraryItem& item, PlayTrigger trigger,
                                                             std::optional<std::int64_t> slot)
{
    // Shows no toast: the decision, empty if the play was turned down, goes back to the trigger
    // code.
    return playback_->play(item, trigger, PlayTier::board, std::nullopt, slot, std::nullopt, false);
}

void AppModel::blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<std::int64_t> slot)
{
    playback_->blockEmergency(item, trigger, std::nullopt, slot);
}

void AppModel::publishEmergencyRequest(EmergencyRequest request)
{
    setEmergencyRequest(std::move(request));
}

void AppModel::showMainWindow()
{
    emit mainWindowRequested();
}

bool AppModel::scheduleHeld()
{
    return scheduler_->isHeld();
}

void AppModel::setScheduleHeld(bool held)
{
    scheduler_->setHeld(held);
}

bool AppModel::volunteerLocked()
{
    return volunteer_->isLocked();
}

bool AppModel::verifyVolunteerCode(const std::string& code)
{
    return volunteer_->verify(code);
}

} // namespace orvane
