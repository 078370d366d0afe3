#pragma once
// The console LCD's main line: what the PA does now or does next (the device or a zone is
// missing, a sequence step, the live voice, an announcement with its position, the zone jobs,
// or the next scheduled announcement with its countdown). Pure functions over a snapshot of the
// engine, the zones, the scheduler and the Live state; main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/PlayRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Calendar;

// What the line is made from, as published at the refresh tick.
struct NextUpState {
    bool deviceMissing = false;
    bool isPlaying = false;
    std::optional<PAEngine::SequenceProgress> sequence;
    std::optional<PlayRequest> nowPlaying;
    std::optional<TimePoint> playStartedAt;
    std::vector<PAEngine::ZoneJob> zoneJobs;
    std::vector<std::string> playingZoneNames;
    std::optional<double> playPosition;
    // The names of the active zones whose device is missing, in their order.
    std::vector<std::string> missingZones;
    std::optional<Scheduler::NextFire> nextFire;
    bool isArmed = false;

    static NextUpState read(PAEngine& engine, const std::vector<ActiveZone>& zones, const Scheduler* scheduler,
                            bool isArmed);
};

// The first rule that applies: device missing, zones missing while idle, a sequence step, the
// live voice, zone jobs, nothing scheduled, the next fire, or the request now playing.
std::string nextUpText(const NextUpState& state, TimePoint now, const Calendar& calendar);

// One zone job: "TITLE · ZONES · m:ss/m:ss", the clock starting after the chime and gap.
std::string zoneJobLine(const PAEngine::ZoneJob& job, TimePoint now);

// Seconds of a buffer (frames over sample rate); 0 without one.
double bufferSeconds(const AudioBuffer* buffer);

} // namespace orvane
