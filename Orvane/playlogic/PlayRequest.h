#pragma once
// One thing to play on the engine's program path or in zones: an announcement with its chime
// and gap, a whole sequence, a test tone, a talk clip or live talk. A value, copied freely;
// the audio buffers are shared between copies, never changed once made.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/model/zones/ZoneRoute.h"
#include "Orvane/playlogic/PlayTier.h"
#include "Orvane/playlogic/SequenceMixer.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One zone: its 0-based output channels. A zone is known by its whole list.
using ZoneChannels = std::vector<std::int64_t>;

// Where a paused sequence carries on. One instance is shared by every copy of the request that
// plays the sequence; the engine updates it when a higher tier pauses the sequence.
class SequencePlayback {
public:
    SequencePlayback(QUuid sequenceID, std::vector<SequenceMixer::Step> steps)
        : sequenceID(sequenceID), steps(std::move(steps))
    {
    }

    const QUuid sequenceID;
    const std::vector<SequenceMixer::Step> steps; // the playable steps, in order
    int startStep = 0;                            // where the next rendering starts
    double skipSeconds = 0;                       // seconds to skip at the start of that step
    bool resumeIntoWait = false;                  // on the next start, wait for GO at startStep instead of playing it
};

struct PlayRequest {
    QUuid id = QUuid::createUuid();
    std::string title;
    std::optional<QUuid> announcementID;       // the announcement or sequence it plays
    std::shared_ptr<const AudioBuffer> buffer; // working format, already at its playing level
    std::shared_ptr<const AudioBuffer> chime;  // null: no chime and no gap
    std::optional<std::string> chimeName;
    std::int64_t gapMilliseconds = 0; // between the chime's end and the audio
    PlayTier tier = PlayTier::board;
    PlayTrigger trigger = PlayTrigger::manual;
    std::optional<QUuid> cueID;
    std::optional<std::int64_t> quickBoardSlot;
    // Two requests whose keys are present and equal stand for the same cue; the second one is
    // dropped while the first plays or waits.
    std::optional<std::string> collapseKey;
    std::optional<double> loudnessLUFS;
    bool isMusic = false;
    // A calibration tone: the program chain passes it at unity, so it reaches the output at
    // the level its label gives whatever the sound settings.
    bool isTestTone = false;
    std::shared_ptr<SequencePlayback> sequence; // set when the request plays a whole sequence
    std::int64_t skippedSteps = 0;              // sequence steps left out for missing audio
    std::optional<ZoneRoute> route;             // absent: everywhere
    std::optional<std::map<ZoneChannels, std::shared_ptr<const AudioBuffer>>> zoneChimes;
};

} // namespace orvane
