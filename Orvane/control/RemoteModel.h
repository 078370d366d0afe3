#pragma once
// What the remote controller reads and calls of the application object (and, through it, of
// the playback service, the scheduler, the isolation controller and the library store). The
// application object implements it; tests use a fake. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/control/PairedRemoteStore.h"
#include "Orvane/control/RemoteActions.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::control {

class RemoteModel : public PairedRemoteStore {
public:
    struct SequenceProgress {
        std::int64_t step = 0;
        std::int64_t count = 0;
        std::string title;
        bool waitingForGo = false;
        double remaining = 0;
        bool operator==(const SequenceProgress&) const = default;
    };
    struct NextCue {
        std::string title;
        TimePoint at;
        bool operator==(const NextCue&) const = default;
    };
    // The published values a status is built from.
    struct StatusSnapshot {
        bool armed = false;         // the isolation controller's isArmed
        bool held = false;          // the scheduler's isHeld
        bool deviceMissing = false; // the engine's deviceMissing
        std::optional<std::string> nowPlayingTitle;
        std::optional<std::string> firstZoneJobTitle;
        std::optional<NextCue> nextFire;
        std::optional<double> phoneMarginDB;
        std::optional<SequenceProgress> sequenceProgress;
        bool standbyNeedsCode = false; // the volunteer lock has a setup code
        bool operator==(const StatusSnapshot&) const = default;
    };
    // One Quick Board slot in use.
    struct AnnouncementSlot {
        std::string title;
        double duration = 0;
        // The chime plan of a board play, one display name per reached zone (none: no chime).
        std::vector<std::optional<std::string>> zoneChimes;
    };
    struct SequenceSlot {
        std::string title;
        double length = 0; // sequenceLength
        std::int64_t steps = 0;
        bool usesEmergencyTone = false;
    };
    struct BoardSlot {
        std::int64_t slot = 0;
        std::variant<AnnouncementSlot, SequenceSlot> item;
    };

    // The computer's localized host name; empty when it has none.
    virtual std::string hostName() const = 0;
    virtual bool isLive() const = 0;
    virtual StatusSnapshot statusSnapshot() = 0;
    // Slots 1 to 9 in use, in slot order.
    virtual std::vector<BoardSlot> boardSlots() = 0;

    // The requests carried out by the playback service, scheduler and application object.
    virtual Refusal playButton(std::int64_t slot) = 0;
    virtual Refusal playEmergencyButton(std::int64_t slot, const std::string& pin) = 0;
    virtual void stopAll() = 0;
    virtual void setHold(bool held) = 0;
    virtual bool go() = 0;
    virtual bool nextStep() = 0;
    virtual SetLiveOutcome setLive(bool live, const std::optional<std::string>& code, const std::string& source) = 0;

    // The operator log line, and a system event row (outcome ok unless said).
    virtual void operatorLog(const std::string& text) = 0;
    virtual void systemEvent(const std::string& title, bool ok, const std::string& source,
                             const std::string& detail) = 0;
};

} // namespace orvane::control
