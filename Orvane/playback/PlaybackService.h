#pragma once
// Turns library items into play requests and hands them to the PA engine: every way of playing
// something (schedule, Quick Board, operator, hot keys, MIDI, commands, the phone) goes through
// here. Builds each request fresh from the store: the announcement's audio at house loudness,
// its chime, gap and zone route; keeps emergency-tone items from playing without the Emergency
// PIN; answers Quick Board presses; and writes the play log's rows from the engine's reports.
//
// An emergency attention tone that would come only from the profile's default chime or a
// zone's own chime is never played: it becomes no chime, and the log says so.
//
// Files are read only through LibraryStore::audioFile and LibraryStore::chimeFile. Main thread,
// but for the default chime's first making (a thread of its own, see the constructor).

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioLoadError.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/store/LibraryFileError.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/model/zones/ActiveZone.h"
#include "Orvane/model/zones/ZoneRoute.h"
#include "Orvane/playback/PlaybackRows.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playlogic/PlayQueue.h"
#include "Orvane/playlogic/PlayRequest.h"
#include "Orvane/playlogic/PlayTier.h"
#include "Orvane/playlogic/SequenceMixer.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace orvane {

class Clock;
class LibraryStore;
class PAEngine;
struct Announcement;
struct PlaySequence;
struct StepEvent;

// The answer to a Quick Board press, in this order.
enum class BoardPressResult {
    playing,  // started now, or started by interrupting a lower tier
    stopped,  // a request from this button was playing (stopped) or waiting (taken out)
    queued,   // waits behind what plays, or an equal request already plays or waits
    empty,    // no item lies on the button
    refused,  // the engine refused the request, or it could not be built
    needsPIN, // the item uses the emergency tone: nothing played, nothing logged
};

// A sequence rendered for a preview on this computer.
struct AuditionItem {
    QUuid id;
    std::string title;
    std::shared_ptr<const AudioBuffer> buffer;
};

class PlaybackService final : public QObject, public ScheduledPlayback {
    Q_OBJECT

public:
    // Why a request could not be built. The operator's text is description().
    struct PlayError {
        struct FileMissing {
            std::string title;
            bool operator==(const FileMissing&) const = default;
        };
        struct EmptySequence {
            std::string title;
            bool operator==(const EmptySequence&) const = default;
        };
        struct ZonesMissing {
            std::vector<std::string> names;
            bool operator==(const ZonesMissing&) const = default;
        };
        // The file is there but could not be read or converted, or the stored path is refused
        // (it leads outside the Audio folder), or a preview could not be rendered: their own
        // errors, passed through unchanged.
        std::variant<FileMissing, EmptySequence, ZonesMissing, AudioFileLoader::LoadError, LibraryFileError,
                     SequenceMixer::RenderError>
            value;

        static PlayError fileMissing(std::string title) { return {FileMissing{std::move(title)}}; }
        static PlayError emptySequence(std::string title) { return {EmptySequence{std::move(title)}}; }
        static PlayError zonesMissing(std::vector<std::string> names) { return {ZonesMissing{std::move(names)}}; }

        bool isZonesMissing() const { return std::holds_alternative<ZonesMissing>(value); }
        // "The audio file for "Doors" is missing.", "Zone missing: Stage, Bar isn't connected."
        std::string description() const;
        bool operator==(const PlayError&) const = default;
    };

    // The steps of a sequence that could be built, and "step 2" for each that could not.
    struct BuiltSteps {
        std::vector<SequenceMixer::Step> steps;
        std::vector<std::string> leftOut;
    };

    // Installs the engine's start, end and step callbacks (replacing any it held).
    PlaybackService(PAEngine& engine, LibraryStore& store, const Clock& clock, QObject* parent = nullptr);
    ~PlaybackService() override;

    // Where the service's log lines go; absent until the owner sets it.
    std::function<void(const std::string&)> log;
    // The zones as the owner knows them (connected or missing); an empty list until set.
    std::function<std::vector<ActiveZone>()> zones;

    // Plays an item: the emergency gate, then the request is built and handed to the engine.
    // No decision when it was blocked, could not be built (a failure row and "Play failed: ")
    // or the engine refused it.
    std::optional<PlayQueue::Decision> play(const LibraryItem& item, PlayTrigger trigger, PlayTier tier,
                                            std::optional<QUuid> cueID, std::optional<std::int64_t> slot,
                                            std::optional<std::string> collapseKey, bool pinConfirmed);
    BoardPressResult pressBoardButton(std::int64_t slot);

    // Whether the gate holds the item back: an announcement whose own chime override is an
    // emergency tone, or a sequence that uses one anywhere.
    bool isEmergencyItem(const LibraryItem& item);

    std::expected<PlayRequest, PlayError> makeRequest(const Announcement& announcement, PlayTrigger trigger,
                                                      PlayTier tier, std::optional<QUuid> cueID,
                                                      std::optional<std::int64_t> slot,
                                                      std::optional<std::string> collapseKey);
    std::expected<PlayRequest, PlayError> makeSequenceRequest(const PlaySequence& sequence, PlayTrigger trigger,
                                                              PlayTier tier, std::optional<QUuid> cueID,
                                                              std::optional<std::int64_t> slot,
                                                              std::optional<std::string> collapseKey);
    // A preview of the sequence from a step (past the last step: the last one), waits as 2 s.
    std::expected<AuditionItem, PlayError> auditionItem(const PlaySequence& sequence, int fromStep);

    // The announcement's audio in the working format at house loudness, plus offsetDB: -18 LUFS
    // for speech, -20 for music, raised by at most 12 dB, plus its extra gain. The loaded
    // buffer itself when the total gain is exactly 0.
    std::expected<std::shared_ptr<const AudioBuffer>, PlayError> loadAudio(const Announcement& announcement,
                                                                           double offsetDB);
    // The chime in the working format; null for no chime or a custom file that can't be read.
    std::shared_ptr<const AudioBuffer> chimeBuffer(const ChimeChoice& chime);
    // The zones of the cue (first) or the slot; none plays everywhere.
    std::optional<ZoneRoute> zoneRoute(std::optional<QUuid> cueID, std::optional<std::int64_t> slot);
    // The chime that opens the sequence; the profile's default when the zones' chimes differ.
    ChimeChoice sequenceChime(const PlaySequence& sequence, const std::optional<ZoneRoute>& route);
    BuiltSteps sequenceSteps(const PlaySequence& sequence, const std::optional<ZoneRoute>& route);
    // "No chime", "Each zone's chime" or the chime's display name, as the item plays there.
    std::string chimeLabel(const std::optional<ChimeChoice>& chimeOverride, std::optional<QUuid> cueID,
                           std::optional<std::int64_t> slot);

    // The play log (see PlaybackRows).
    void blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<QUuid> cueID,
                        std::optional<std::int64_t> slot);
    void recordStart(const PlayRequest& request);
    void recordEnd(const PlayRequest& request, PlayOutcome outcome);
    void recordStep(const PlayRequest& request, int stepIndex, const StepEvent& event);
    const PlaybackRows& rows() const { return *rows_; }

    // ScheduledPlayback
    void playScheduled(const LibraryItem& item, const QUuid& cueID,
                       const std::optional<std::string>& collapseKey) override;
    void blockEmergencyFromSchedule(const LibraryItem& item, const QUuid& cueID) override;

    PAEngine& engine() { return engine_; }
    LibraryStore& store() { return store_; }

private:
    // The item's chime plan for these zones, with an emergency tone from the default or a
    // zone's own chime taken out (and logged under the title, unless it is empty).
    ChimePlan safeChimes(const std::optional<ChimeChoice>& ownChime, const std::vector<ActiveZone>& inPlay,
                         const std::string& logTitle);
    std::vector<ActiveZone> currentZones() const;
    void say(const std::string& line) const;

    PAEngine& engine_;
    LibraryStore& store_;
    std::unique_ptr<PlaybackRows> rows_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Makes the profile's default chime beside the start (see the constructor); joined first
    // when the service goes.
    std::jthread chimeWarmup_;
};

} // namespace orvane
