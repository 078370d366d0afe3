#pragma once
// The operator commands an outside trigger (a global hot key, a MIDI controller, a command of
// the control surface) may give, with one set of rules for all of them: MIDI never goes Live,
// to Standby or plays the emergency tone; an emergency-tone play from a hot key or a command is
// handed to the operator for the Emergency PIN; Quick Board numbers are 1 to 9. Each command
// answers whether it was done (or there was nothing to do) and a message in plain words.
// Main thread.

#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/playback/EmergencyRequest.h"
#include "Orvane/playback/TriggerSource.h"
#include "Orvane/playlogic/PlayQueue.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class LibraryStore;
struct LibraryItem;

// The refusal of Go to Standby for a missing or wrong setup code; the control surface counts
// these for its lock-out.
inline constexpr std::string_view kStandbyCodeRefused = "Go to Standby needs the setup code, and that isn't it.";

struct TriggerAnswer {
    bool ok = false;
    std::string message;
    bool operator==(const TriggerAnswer&) const = default;
};

// What the commands use of the application object, which implements it.
class TriggerHost {
public:
    virtual ~TriggerHost() = default;

    virtual LibraryStore& store() = 0;

    // The PA engine.
    virtual std::optional<QUuid> playingRequestFromSlot(std::int64_t slot) = 0;
    virtual void stopRequest(const QUuid& id) = 0;
    virtual std::optional<QUuid> firstWaitingRequestFromSlot(std::int64_t slot) = 0;
    virtual void removeFromQueue(const QUuid& id) = 0;
    virtual bool outputDeviceMissing() = 0;
    virtual bool engineRunning() = 0;
    // Stops the PA engine and the audition player.
    virtual void stopEverything() = 0;

    // The playback service: a board-tier play with no cue, no collapse key and no PIN. No value
    // when the engine refused it or the request could not be built.
    virtual std::optional<PlayQueue::Decision> playFromTrigger(const LibraryItem& item, PlayTrigger trigger,
                                                               std::optional<std::int64_t> slot) = 0;
    virtual void blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<std::int64_t> slot) = 0;

    // The application object.
    virtual void publishEmergencyRequest(EmergencyRequest request) = 0;
    virtual void showMainWindow() = 0;
    virtual bool scheduleHeld() = 0;
    virtual void setScheduleHeld(bool held) = 0;
    virtual bool isLive() = 0;
    virtual void toggleLive(const std::string& source) = 0;
    virtual std::optional<std::string> lastError() = 0;
    virtual bool volunteerLocked() = 0;
    virtual bool verifyVolunteerCode(const std::string& code) = 0;
    virtual void addLog(const std::string& line) = 0;
};

TriggerAnswer pressQuickBoardButton(std::int64_t slot, TriggerHost& host, TriggerSource source);
TriggerAnswer playQuickBoardButton(std::int64_t slot, TriggerHost& host, TriggerSource source);
TriggerAnswer playItemFromTrigger(const LibraryItem& item, std::optional<std::int64_t> slot, TriggerHost& host,
                                  TriggerSource source);
TriggerAnswer stopAllFromTrigger(TriggerHost& host, TriggerSource source);
TriggerAnswer setScheduleHeldFromTrigger(bool held, TriggerHost& host, TriggerSource source);
TriggerAnswer goLiveFromTrigger(TriggerHost& host, TriggerSource source);
TriggerAnswer goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerHost& host, TriggerSource source);
std::string playRefusalText(TriggerHost& host);

// An announcement whose own chime is an emergency attention tone, or a sequence that would
// sound one anywhere.
bool isEmergencyToneItem(const LibraryItem& item, LibraryStore& store);

} // namespace orvane
