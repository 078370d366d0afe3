#pragma once
// What the schedule pages need of the application object and its audition player, as the
// least interfaces: the application object implements them (and tests use fakes). Main thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct Announcement;
struct PlaySequence;

class ScheduleApp {
public:
    virtual ~ScheduleApp() = default;
    // The chime text an item plays for a schedule (no Quick Board slot): from its own chime
    // when given, else the default as the zones of the schedule give it: a chime's name,
    // "No chime" or "Each zone's chime".
    virtual std::string chimeLabel(const std::optional<ChimeChoice>& own, const QUuid& cue) = 0;
    // The name of the chime that plays before the sequence on the schedule's zone route.
    virtual std::string sequenceChimeLabel(const PlaySequence& sequence, const QUuid& cue) = 0;
    // Live: the routing isolation is in force.
    virtual bool isLive() const = 0;
    virtual bool isEngineRunning() const = 0;
    // Plays the item on the PA now as an operator's play (the Emergency PIN first for an
    // emergency-tone item; the refusal toast when the PA is missing).
    virtual void play(const LibraryItem& item) = 0;
    // Runs `work` at once, or for an emergency-tone item not being previewed after the
    // operator confirms "Preview the emergency tone?".
    virtual void preview(const LibraryItem& item, std::function<void()> work) = 0;
    virtual void showToast(const std::string& text) = 0;
};

// The audition player as the schedule pages use it: previews on this computer's own output.
class ScheduleAudition {
public:
    struct Item {
        QUuid id;
        std::string title;
        std::shared_ptr<const AudioBuffer> audio;
    };

    virtual ~ScheduleAudition() = default;
    // Chime, gap and announcement joined as the PA would play them (a manual play request).
    virtual std::expected<AudioBuffer, std::string> announcementPreview(const Announcement& announcement) = 0;
    // The sequence laid out and mixed from `step` on.
    virtual std::expected<Item, std::string> sequenceItem(const PlaySequence& sequence, std::size_t step) = 0;
    // Plays the item, or stops it when it is the one playing.
    virtual std::expected<void, std::string> toggleItem(const Item& item) = 0;
    // Stops playing and clears the pending queue.
    virtual void stop() = 0;
    // The pinned PA device, and the system's default output (none when it cannot be read).
    virtual std::optional<std::string> pinnedDeviceUID() const = 0;
    virtual std::optional<std::string> systemDefaultOutputUID() const = 0;
    // Makes the items the pending queue and plays the first.
    virtual std::expected<void, std::string> playQueue(std::vector<Item> items) = 0;
    // A queue of two or more items is playing.
    virtual bool hasSequenceProgress() const = 0;
};

} // namespace orvane
