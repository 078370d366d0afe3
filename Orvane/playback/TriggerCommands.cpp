/*
 * Carries out operator commands from outside triggers against the TriggerHost and words the
 * answer. The two Quick Board commands settle what the slot is doing and then share
 * playItemFromTrigger(), which sorts out emergency-tone items before asking the host to play. The
 * Live and hold commands compare the host's present state with the wanted one first, so a repeated
 * command changes nothing and still answers ok. The functions keep no state of their own; the host
 * and its store hold all of it.
 */
#include "Orvane/playback/TriggerCommands.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SystemEventOutcome.h"

#include <fmt/format.h>

namespace orvane {

namespace {

bool isSlot(std::int64_t slot)
{
    return slot >= 1 && slot <= 9;
}

} // namespace

// Relies on an item being either an announcement or a sequence, since the sequence is dereferenced
// unchecked. An announcement without a chime override counts as not emergency.
bool isEmergencyToneItem(const LibraryItem& item, LibraryStore& store)
{
    if (auto announcement = item.announcement())
        return announcement->chimeOverrideRaw && ChimeChoice::parse(*announcement->chimeOverrideRaw).isEmergencyTone();
    return usesEmergencyTone(*item.sequence(), store);
}

// A toggle that does one thing per press: stop what is playing, else drop the first waiting
// request, else play. With one playing and one waiting, a press stops the first and doesn't itself
// remove the second. The item is looked up last, so a request can still be stopped after its slot
// was emptied.
TriggerAnswer pressQuickBoardButton(std::int64_t slot, TriggerHost& host, TriggerSource source)
{
    if (!isSlot(slot))
        return {false, fmt::format("There's no button {}.", slot)};
    if (auto playing = host.playingRequestFromSlot(slot)) {
        host.stopRequest(*playing);
        return {true, fmt::format("Stopped button {}.", slot)};
    }
    if (auto waiting = host.firstWaitingRequestFromSlot(slot)) {
        host.removeFromQueue(*waiting);
        return {true, fmt::format("Took button {} out of the queue.", slot)};
    }
    if (auto item = host.store().itemOnSlot(slot))
        return playItemFromTrigger(*item, slot, host, source);
    return {false, fmt::format("Button {} is empty.", slot)};
}

// Unlike a press, this never stops or unqueues anything. A request still waiting from the slot
// isn't checked for, so a repeat goes on to the host as a new play.
TriggerAnswer playQuickBoardButton(std::int64_t slot, TriggerHost& host, TriggerSource source)
{
    if (!isSlot(slot))
        return {false, fmt::format("There's no button {}: the Quick Board has buttons 1 to 9.", slot)};
    const auto item = host.store().itemOnSlot(slot);
    if (!item)
        return {false, fmt::format("Button {} is empty.", slot)};
    if (host.playingRequestFromSlot(slot))
        return {true, item->title() + " is already playing."};
    return playItemFromTrigger(*item, slot, host, source);
}

TriggerAnswer playItemFromTrigger(const LibraryItem& item, std::optional<std::int64_t> slot, TriggerHost& host,
                                  TriggerSource source)
{
    const std::string& title = item.title();
    if (isEmergencyToneItem(item, host.store())) {
        // MIDI is refused outright and recorded as blocked; no PIN request is published for it.
        if (source == TriggerSource::midi) {
            host.blockEmergency(item, PlayTrigger::midi, slot);
            return {false, title + " plays the emergency tone, which a MIDI controller can't play."};
        }
        host.publishEmergencyRequest(EmergencyRequest{QUuid::createUuid(), item, playTrigger(source), slot});
        host.store().logSystemEvent("Emergency tone asked for", SystemEventOutcome::warning,
                                    std::string(sourceText(source)),
                                    title + ": waiting for the Emergency PIN in the app");
        host.showMainWindow();
        // Not ok, because nothing has played yet: the request is only waiting for the operator.
        return {false, title + " plays the emergency tone. Enter the Emergency PIN in Orvane to play it."};
    }
    // An empty decision carries no reason, so playRefusalText() works one out from the host's
    // state afterwards.
    const auto decision = host.playFromTrigger(item, playTrigger(source), slot);
    if (!decision)
        return {false, "Couldn't play " + title + ": " + playRefusalText(host)};
    using D = PlayQueue::Decision;
    // Both of these start the item at once; any other decision is reported as queued.
    if (std::holds_alternative<D::StartNow>(decision->value) ||
        std::holds_alternative<D::InterruptThenStart>(decision->value))
        return {true, "Playing " + title + "."};
    return {true, title + " will play next."};
}

// The order matters: a missing device is named even if the engine is running, and "no device
// chosen" is left for when neither check applies.
std::string playRefusalText(TriggerHost& host)
{
    if (host.outputDeviceMissing())
        return "the PA's audio device is missing (OUTPUT MISSING).";
    if (host.engineRunning())
        return "see the Log.";
    return "no PA device is chosen. Choose it in Settings ▸ Speakers.";
}

TriggerAnswer stopAllFromTrigger(TriggerHost& host, TriggerSource source)
{
    // Stopping comes before the logging, so the sound doesn't wait for the store.
    host.stopEverything();
    host.store().logSystemEvent("Stop All", SystemEventOutcome::ok, std::string(sourceText(source)), "");
    host.addLog("Stop All (" + std::string(sourceText(source)) + ")");
    return {true, "Stopped everything."};
}

TriggerAnswer setScheduleHeldFromTrigger(bool held, TriggerHost& host, TriggerSource source)
{
    if (host.scheduleHeld() == held)
        return {true, held ? "The schedule is already on hold." : "The schedule isn't on hold."};
    host.setScheduleHeld(held);
    host.store().logSystemEvent(held ? "Schedule on hold" : "Schedule resumed", SystemEventOutcome::ok,
                                std::string(sourceText(source)), "");
    return {true, held ? "The schedule is on hold." : "The schedule is running again."};
}

TriggerAnswer goLiveFromTrigger(TriggerHost& host, TriggerSource source)
{
    // Tested before the state, so MIDI is refused even when already Live.
    if (source == TriggerSource::midi)
        return {false, "A MIDI controller can't Go Live."};
    // toggleLive() flips the state, so calling it while Live would go to Standby.
    if (host.isLive())
        return {true, "Already Live."};
    host.toggleLive(std::string(sourceText(source)));
    // The toggle returns nothing; reading the state again is how success is known.
    if (host.isLive())
        return {true, "Live."};
    const auto error = host.lastError();
    return {false, "Couldn't Go Live: " + (error ? *error : std::string("see the Log."))};
}

TriggerAnswer goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerHost& host, TriggerSource source)
{
    if (source == TriggerSource::midi)
        return {false, "A MIDI controller can't go to Standby."};
    // Comes before the code check, so a repeat in Standby needs no code and logs no refusal.
    if (!host.isLive())
        return {true, "Already in Standby."};
    // The code matters only while the volunteer lock is on. A missing code is refused without
    // calling verifyVolunteerCode().
    if (host.volunteerLocked() && !(code && host.verifyVolunteerCode(*code))) {
        host.store().logSystemEvent("Go to Standby refused", SystemEventOutcome::failed,
                                    std::string(sourceText(source)), "The setup code was missing or wrong");
        // Keep this text identical to kStandbyCodeRefused, by which the control surface counts
        // refusals.
        return {false, "Go to Standby needs the setup code, and that isn't it."};
    }
    host.toggleLive(std::string(sourceText(source)));
    // Still Live after the toggle means the change did not happen.
    if (host.isLive())
        return {false, "Couldn't go to Standby: see the Log."};
    return {true, "Standby."};
}

} // namespace orvane
