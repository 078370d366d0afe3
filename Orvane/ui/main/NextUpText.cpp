/*
 * Condenses the PA's present state into one line of capitals. A snapshot is read from the engine,
 * zones and scheduler first, and the text is then worked out from that snapshot and a given time
 * alone. The rules run from most to least urgent and the first match returns, so their order
 * decides what the operator sees. Elapsed and remaining times are clamped, so a late or early tick
 * cannot show a negative clock.
 */
#include "Orvane/ui/main/NextUpText.h"

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/zones/ActiveZone.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace orvane {
namespace {

constexpr std::string_view kDot = " \u00b7 ";

double secondsBetween(TimePoint from, TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Joins with commas before changing case; an empty list gives an empty string.
std::string joinedUpper(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return upperCased(out);
}

// The step index counts from zero, so step 1 of 4 is shown as "STEP 2/4". A hold is tested before
// the wait for GO and therefore wins when both are set; the time left appears only when neither
// is.
std::string sequenceLine(const PlayRequest& request, const PAEngine::SequenceProgress& progress)
{
    const std::string head = upperCased(request.title);
    const std::string step =
        fmt::format("STEP {}/{}{}{}", progress.step + 1, progress.count, kDot, upperCased(progress.title));
    if (progress.heldBetweenSteps)
        return fmt::format("{}{}ON HOLD BEFORE {}", head, kDot, step);
    if (progress.waitingForGo)
        return fmt::format("{}{}PRESS GO FOR {}", head, kDot, step);
    return fmt::format("{}{}{}{}{} LEFT", head, kDot, step, kDot, formatMinutesSeconds(progress.remaining));
}

} // namespace

double bufferSeconds(const AudioBuffer* buffer)
{
    // A missing buffer or a rate of zero counts as no length, which also keeps the division below
    // from dividing by zero.
    if (!buffer || buffer->sampleRate() <= 0)
        return 0;
    return buffer->frameLength() / buffer->sampleRate();
}

NextUpState NextUpState::read(PAEngine& engine, const std::vector<ActiveZone>& zones, const Scheduler* scheduler,
                              bool isArmed)
{
    NextUpState s;
    s.deviceMissing = engine.deviceMissing();
    s.isPlaying = engine.isPlaying();
    s.sequence = engine.sequenceProgress();
    s.nowPlaying = engine.nowPlaying();
    s.playStartedAt = engine.playStartedAt();
    s.zoneJobs = engine.zoneJobs();
    s.playingZoneNames = engine.playingZoneNames();
    s.playPosition = engine.playPosition();
    // Only the missing zones are kept, so an empty list means that no active zone has lost its
    // device.
    for (const auto& zone : zones)
        if (zone.missing)
            s.missingZones.push_back(zone.name);
    // Without a scheduler nextFire stays empty, and an otherwise idle line reads "NOTHING
    // SCHEDULED".
    if (scheduler)
        s.nextFire = scheduler->nextFire();
    s.isArmed = isArmed;
    return s;
}

std::string zoneJobLine(const PAEngine::ZoneJob& job, TimePoint now)
{
    const PlayRequest& request = job.request;
    double elapsed = secondsBetween(job.startedAt, now);
    // The gap counts only together with a chime. A job started 10 s ago with a 2 s chime and a 500
    // ms gap is 7.5 s into its announcement.
    if (request.chime)
        elapsed -= bufferSeconds(request.chime.get()) + request.gapMilliseconds / 1000.0;
    const double length = bufferSeconds(request.buffer.get());
    // Holds the clock at zero while the chime and gap still sound, and at the full length once the
    // job has run past its end.
    elapsed = std::min(std::max(elapsed, 0.0), length);
    const std::string zones = request.route ? joinedUpper(request.route->names) : std::string();
    return fmt::format("{}{}{}{}{}/{}", upperCased(request.title), kDot, zones, kDot, formatMinutesSeconds(elapsed),
                       formatMinutesSeconds(length));
}

std::string nextUpText(const NextUpState& state, TimePoint now, const Calendar& calendar)
{
    if (state.deviceMissing)
        return "OUTPUT MISSING \u00b7 WAITING FOR DEVICE";
    // A missing zone takes over the line only while nothing plays; during playback the play itself
    // stays visible.
    if (!state.isPlaying && !state.missingZones.empty())
        return fmt::format("OUTPUT MISSING{}{}", kDot, joinedUpper(state.missingZones));
    // Both parts are needed, because the title comes from the request and the step from the
    // progress. With only one of them the later rules decide.
    if (state.sequence && state.nowPlaying)
        return sequenceLine(*state.nowPlaying, *state.sequence);
    // Live voice shows only the time talked so far, counting up from the start, or zero when no
    // start time is known.
    if (state.nowPlaying && state.nowPlaying->tier == PlayTier::liveMic) {
        const double talked = state.playStartedAt ? std::max(0.0, secondsBetween(*state.playStartedAt, now)) : 0.0;
        return fmt::format("{}{}{}", upperCased(state.nowPlaying->title), kDot, formatMinutesSeconds(talked));
    }
    // Zone jobs are looked at only when there is no main play, and they come before the next
    // scheduled fire.
    if (!state.nowPlaying) {
        if (!state.zoneJobs.empty()) {
            std::string out;
            for (const auto& job : state.zoneJobs) {
                if (!out.empty())
                    out += " + ";
                out += zoneJobLine(job, now);
            }
            return out;
        }
        if (!state.nextFire)
            return "NOTHING SCHEDULED";
        const auto& fire = *state.nextFire;
        // The countdown runs only when armed. In standby the next announcement is still named, but
        // with "STANDBY" in place of a time; a fire already due counts as zero.
        const std::string when =
            state.isArmed ? "T-" + countdownText(std::max(0.0, secondsBetween(now, fire.at))) : std::string("STANDBY");
        return fmt::format("{} {}{}{}", calendar.formatSkeleton(fire.at, "jmm"), upperCased(fire.title), kDot, when);
    }
    const PlayRequest& request = *state.nowPlaying;
    std::string out = upperCased(request.title);
    if (!state.playingZoneNames.empty())
        out += fmt::format("{}{}", kDot, joinedUpper(state.playingZoneNames));
    // An unknown position is shown as zero rather than leaving the clock out.
    const double position = std::max(0.0, state.playPosition.value_or(0.0));
    out += fmt::format("{}{}/{}", kDot, formatMinutesSeconds(position),
                       formatMinutesSeconds(bufferSeconds(request.buffer.get())));
    return out;
}

} // namespace orvane
