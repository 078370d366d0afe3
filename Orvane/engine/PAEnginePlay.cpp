// The play path: a request on the program players or as a zone job, its chime, gap and audio,
// queue decisions, fades, completions, Stop All and the return to idle. Sequences build on it
// (PAEngineSequence.cpp).

#include "Orvane/base/Clock.h"
#include "Orvane/base/Joined.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"

#include <fmt/format.h>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane {
namespace {

// Frames a second on the players' timeline. Gaps and positions are converted with it, and chime
// lengths are added to them as they are, so chimes have to be at this rate.
constexpr double kWorkingRate = 48000;

} // namespace

// Players are changed through commands to the renderer, as in the two helpers below, and not
// directly from this thread.
void PAEngine::sendPlayerVolume(std::uint8_t player, float volume)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::playerVolume;
    command.player = player;
    command.value = volume;
    renderer_->send(command);
}

void PAEngine::stopPlayer(std::uint8_t player)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::stopPlayer;
    command.player = player;
    renderer_->send(command);
}

// Each player is one bit, so player 3 is the value 8. One mask starts several players with a
// single command, which keeps a chime and its voice aligned.
void PAEngine::startPlayers(std::uint64_t mask)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::play;
    command.mask = mask;
    renderer_->send(command);
}

// Stops come before the volumes: after a fade, restoring the level of a player still running would
// let it sound at full volume. The voice player is left to the caller.
void PAEngine::resetProgramPlayers()
{
    stopPlayer(renderPlayer::programChime);
    sendPlayerVolume(renderPlayer::programChime, 1.0f);
    for (std::size_t b = 0; b < branches_.size(); ++b) {
        stopPlayer(renderPlayer::branchChime(std::uint32_t(b)));
        sendPlayerVolume(renderPlayer::branchChime(std::uint32_t(b)), zoneChimeLevel());
    }
}

// Runs a request through up to two decisions. With zones present the zone scheduler comes first
// and may hold, drop or start it as a zone job; requests for the main path then go on to the
// program queue. No value is returned when the engine can't play at all.
std::optional<PlayQueue::Decision> PAEngine::play(PlayRequest request)
{
    lastRefusal_.reset();
    if (deviceMissing_ || !isRunning_) {
        lastRefusal_ = deviceMissing_ ? Refusal::deviceMissing : Refusal::engine;
        say("Play refused (" + std::string(deviceMissing_ ? "output missing" : "engine not running") +
            "): " + request.title);
        // A refused request is reported as ended although it never started, so its outcome is not
        // lost.
        ended(request, deviceMissing_ ? PlayOutcome::failedDeviceMissing : PlayOutcome::failedEngine);
        return std::nullopt;
    }
    if (!branches_.empty()) {
        const bool mainPath = ZoneScheduler::isMainPath(request);
        const auto admission = mainPath ? zoneScheduler_.admitAllZones(request)
                                        : zoneScheduler_.admit(request, queue_.current.has_value());
        // The request's place in the held list, or 0 if it is not there.
        auto heldIndex = [&] {
            const auto at = std::find_if(zoneScheduler_.held.begin(), zoneScheduler_.held.end(),
                                         [&](const PlayRequest& r) { return r.id == request.id; });
            return at == zoneScheduler_.held.end() ? std::size_t(0) : std::size_t(at - zoneScheduler_.held.begin());
        };
        if (std::holds_alternative<ZoneScheduler::Admission::Queued>(admission.value)) {
            say("Queued " + request.title +
                (mainPath ? " (waiting for the zones to finish)" : " (waiting for its zones)"));
            publishWaiting();
            return PlayQueue::Decision::queued(heldIndex());
        }
        if (std::holds_alternative<ZoneScheduler::Admission::Collapsed>(admission.value)) {
            say("Collapsed " + request.title + ": the same cue is already playing or queued");
            return PlayQueue::Decision::collapsed();
        }
        if (const auto* interrupt = std::get_if<ZoneScheduler::Admission::Interrupt>(&admission.value)) {
            if (mainPath) {
                say(request.title + " interrupts what's playing in the zones");
            } else {
                for (const auto& id : interrupt->ids)
                    for (const auto& job : zoneJobs_)
                        if (job.request.id == id) {
                            say(request.title + " interrupts " + job.request.title);
                            break;
                        }
            }
            for (const auto& id : interrupt->ids)
                endZoneJob(id, PlayOutcome::interrupted, true);
            // A zone request starts at once while the interrupted jobs still fade: fadeJobStep
            // leaves alone the branches that the new job has taken. A main-path request falls
            // through to the program queue.
            if (!mainPath) {
                startZoneJob(request);
                return PlayQueue::Decision::interruptThenStart(interrupt->ids.empty() ? QUuid() : interrupt->ids[0]);
            }
        } else if (!mainPath) {
            startZoneJob(request);
            return PlayQueue::Decision::startNow();
        }
    }
    // Copied before decide(), which puts a request that starts into queue_.current.
    const auto former = queue_.current;
    const auto decision = queue_.decide(request);
    if (const auto* queued = std::get_if<PlayQueue::Decision::Queued>(&decision.value)) {
        say(fmt::format("Queued {} (position {})", request.title, queued->position + 1));
    } else if (std::holds_alternative<PlayQueue::Decision::StartNow>(decision.value)) {
        startPlayback(*queue_.current);
    } else if (std::holds_alternative<PlayQueue::Decision::Collapsed>(decision.value)) {
        say("Collapsed " + request.title + ": the same cue is already playing or queued");
    } else {
        say(request.title + " interrupts " + (former ? former->title : std::string()));
        // A copy, because the current request may be another one by the time the fade ends.
        const PlayRequest next = *queue_.current;
        // A sequence that can be continued is put back, and so must not be reported as interrupted
        // below.
        const bool putBack = former && pauseSequenceForInterruption(*former, request.title);
        fadeOut(interruptFadeSeconds, [this, former, next, putBack] {
            if (former && !putBack)
                ended(*former, PlayOutcome::interrupted);
            // Something newer may have taken the program path while the fade ran.
            if (queue_.current && queue_.current->id == next.id)
                startPlayback(*queue_.current);
        });
    }
    publishWaiting();
    return decision;
}

// No value and an empty map mean different things. Without a value startPlayback uses the
// request's single chime; with an empty map it plays no chime at all. A zone whose entry is absent
// or null is left out. Zone and branch share an index, so the shorter list sets the limit.
std::optional<std::map<std::size_t, std::shared_ptr<const AudioBuffer>>>
PAEngine::zoneChimeMap(const PlayRequest& request) const
{
    if (!request.zoneChimes || !allZones_ || branches_.empty())
        return std::nullopt;
    std::map<std::size_t, std::shared_ptr<const AudioBuffer>> map;
    for (std::size_t i = 0; i < allZones_->size() && i < branches_.size(); ++i) {
        const auto found = request.zoneChimes->find((*allZones_)[i]);
        if (found != request.zoneChimes->end() && found->second)
            map[i] = found->second;
    }
    return map;
}

// Sends a new channel map only when the target zones differ from the present ones, and signals new
// names only when those change.
void PAEngine::applyRoute(const PlayRequest& request)
{
    std::optional<std::vector<ZoneChannels>> target;
    std::vector<std::string> names;
    if (request.route) {
        names = request.route->names;
        target = request.route->zones;
    }
    // Without a route the target is every zone: kept as "absent" rather than a copy of the
    // zone list, so that a zone change while it plays does not leave it routed to the old list.
    if (names != playingZoneNames_) {
        playingZoneNames_ = std::move(names);
        emit playingZoneNamesChanged();
    }
    if (!target) {
        if (routedZones_) {
            routedZones_.reset();
            applyChannelMap();
        }
        return;
    }
    if (target == routedZones_)
        return;
    routedZones_ = std::move(target);
    applyChannelMap();
}

// Puts a request on the program players: ends live input, clears the players, schedules chime and
// voice on one timeline and starts them together. Sequences leave for startSequence early. The
// caller has already made the request current.
void PAEngine::startPlayback(const PlayRequest& request)
{
    clearSequenceState();
    if (request.sequence) {
        startSequence(request);
        return;
    }
    setMusicPlaying(request.isMusic);
    setReferenceLevel(request.isTestTone);
    closeMic();
    // A completion still to come from the former play carries the old token, and playbackFinished
    // ignores it.
    const std::uint64_t token = ++playbackID_;
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    sendPlayerVolume(renderPlayer::programVoice, 1.0f);
    // Until a new time arrives playPosition has no value, so it can't show the position of the
    // former play.
    voiceTime_.reset();
    const double rate = kWorkingRate;
    // A gap of 250 ms becomes 12000 frames; a fraction of a frame is cut off.
    const auto gapFrames = static_cast<std::int64_t>(rate * double(request.gapMilliseconds) / 1000.0);
    announcementStartSample_ = 0;
    std::uint64_t mask =
        (std::uint64_t(1) << renderPlayer::programChime) | (std::uint64_t(1) << renderPlayer::programVoice);
    if (const auto zoneChimes = zoneChimeMap(request)) {
        std::int64_t longest = 0;
        for (const auto& [branch, chime] : *zoneChimes) {
            const auto player = renderPlayer::branchChime(std::uint32_t(branch));
            renderer_->schedule(player, chime, 0, token, false);
            mask |= std::uint64_t(1) << player;
            longest = std::max<std::int64_t>(longest, chime->frameLength());
        }
        // The voice waits for the longest chime, so it begins together in all zones. Chimes of
        // 48000 and 72000 frames with a 500 ms gap give 24000 + 72000 = 96000, or 2 s. With no
        // chime the gap is dropped too and the voice starts at 0.
        if (longest > 0)
            announcementStartSample_ = gapFrames + longest;
    } else if (request.chime) {
        renderer_->schedule(renderPlayer::programChime, request.chime, 0, token, false);
        announcementStartSample_ = gapFrames + request.chime->frameLength();
    }
    renderer_->schedule(renderPlayer::programVoice, request.buffer, announcementStartSample_, token, true);
    // Every player starts together at the top of the next rendered block.
    startPlayers(mask);
    applyRoute(request);
    wakeOutput();
    nowPlaying_ = request;
    setPlaying(true);
    playStartedAt_ = clock_.now();
    publishWaiting();
    const double seconds = request.buffer && request.buffer->sampleRate() > 0
        ? double(request.buffer->frameLength()) / request.buffer->sampleRate()
        : 0.0;
    const std::string chimePart = request.chime
        ? fmt::format(", {} + {} ms gap", request.chimeName.value_or("chime"), request.gapMilliseconds)
        : std::string();
    say(fmt::format("Playing {} ({:.1f} s{}, {})", request.title, seconds, chimePart, displayLabel(request.trigger)));
    started(request);
}

// Lowers the program players in eight timed steps and then calls the callback. With no time to
// fade, or nothing playing, it stops the players and calls back before it returns. A newer play
// does not cancel the callback, so callbacks have to check for themselves who holds the program
// path.
void PAEngine::fadeOut(double seconds, std::function<void()> then)
{
    const std::uint64_t token = ++playbackID_;
    if (seconds > 0 && isPlaying_) {
        // The eight tasks share one callback; the last step is the one that runs it.
        auto shared = std::make_shared<std::function<void()>>(std::move(then));
        for (int k = 1; k <= 8; ++k) {
            // Steps are spread evenly up to the full time: 0.4 s gives 50, 100 and so on up to 400
            // ms.
            const auto delay = Milliseconds(std::llround(double(k) * seconds * 1000.0 / 8.0));
            executor_.postDelayed(delay, [this, alive = std::weak_ptr<int>(alive_), k, token, shared] {
                if (alive.lock())
                    fadeStep(k, token, *shared);
            });
        }
        return;
    }
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    if (then)
        then();
}

void PAEngine::fadeStep(int step, std::uint64_t token, const std::function<void()>& then)
{
    // With an outdated token the players belong to a newer play, so their volumes are left alone;
    // the last step still runs the callback below.
    if (token == playbackID_) {
        // Step 2 gives 0.75 and step 8 gives 0. Branch chimes are scaled from their own zone
        // level, so they fall in proportion.
        const float level = float(8 - step) / 8.0f;
        sendPlayerVolume(renderPlayer::programChime, level);
        sendPlayerVolume(renderPlayer::programVoice, level);
        for (std::size_t b = 0; b < branches_.size(); ++b)
            sendPlayerVolume(renderPlayer::branchChime(std::uint32_t(b)), zoneChimeLevel() * level);
        if (step == 8) {
            // Stops the silent players and restores their volumes for the next play.
            resetProgramPlayers();
            stopPlayer(renderPlayer::programVoice);
        }
    }
    if (step == 8 && then)
        then();
}

// Goes idle only if no request became current during the fade. The caller has to empty
// queue_.current first, as stop() does, or the engine would stay out of idle.
void PAEngine::fadeOutAndStop(double seconds)
{
    fadeOut(seconds, [this] {
        if (!queue_.current)
            goIdle();
    });
}

// Accepts the end of the present play only; an outdated token or an empty queue is ignored. For a
// sequence just one segment has ended, so the request stays current.
void PAEngine::playbackFinished(std::uint64_t token)
{
    if (token != playbackID_ || !queue_.current)
        return;
    if (queue_.current->sequence) {
        segmentFinished(token);
        return;
    }
    // Copied because the slot is emptied before the outcome is reported.
    const PlayRequest done = *queue_.current;
    queue_.current.reset();
    say("Finished " + done.title);
    ended(done, PlayOutcome::played);
    startNextWaiting();
}

// Starts the oldest waiting request, or goes idle when there is none. The ended request may still
// be in queue_.current here; both branches replace or clear it.
void PAEngine::startNextWaiting()
{
    if (queue_.waiting.empty()) {
        queue_.current.reset();
        goIdle();
        return;
    }
    queue_.current = queue_.waiting.front();
    queue_.waiting.erase(queue_.waiting.begin());
    startPlayback(*queue_.current);
}

// Ends everything: zone jobs, held requests, the current play and those waiting. What sounds is
// faded by later tasks, so the method returns before the output is silent.
void PAEngine::stop()
{
    // The phone is told here because closing its stream on the way to idle does not tell it.
    if (remoteLiveOpen_ && onRemoteLive)
        onRemoteLive(false, std::string("Stopped on the computer"));
    // Read before the zone jobs are dropped, which can turn isPlaying_ off.
    const bool wasPlaying = isPlaying_;
    // Lists are moved out and cleared before outcomes are reported, so a request added in answer
    // to one of them is not stopped along with the old ones.
    auto playing = std::move(zoneScheduler_.playing);
    auto held = std::move(zoneScheduler_.held);
    zoneScheduler_.playing.clear();
    zoneScheduler_.held.clear();
    for (const auto& request : playing)
        endZoneJob(request.id, PlayOutcome::stopped, true);
    for (const auto& request : held)
        ended(request, PlayOutcome::stopped);
    // With nothing on the program path there is no program fade. Zone jobs may still be fading, so
    // the output is flushed after that time.
    if (!queue_.current && queue_.waiting.empty()) {
        goIdle();
        if (wasPlaying)
            silenceOutputAfterFade();
        return;
    }
    clearSequenceState();
    const auto started = std::chrono::steady_clock::now();
    auto current = std::move(queue_.current);
    auto waiting = std::move(queue_.waiting);
    // A moved-from optional still holds a value and has to be reset, or the fade's end would not
    // go idle.
    queue_.current.reset();
    queue_.waiting.clear();
    // The order of these calls matters. fadeOut fades only while isPlaying_ is true, so it comes
    // before setPlaying(false). It also raises the token, which silenceOutputAfterFade then
    // remembers.
    fadeOutAndStop(stopFadeSeconds);
    silenceOutputAfterFade();
    setPlaying(false);
    publishWaiting();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    say(fmt::format("Playback stopped ({:.1f} ms){}", ms,
                    waiting.empty() ? std::string() : fmt::format(", {} queued dropped", waiting.size())));
    if (current)
        ended(*current, PlayOutcome::stopped);
    for (const auto& request : waiting)
        ended(request, PlayOutcome::stopped);
}

// Stops one playing request, wherever it plays. An id that is not playing does nothing; waiting
// requests are taken out by removeFromQueue.
void PAEngine::stopRequest(const QUuid& id)
{
    if (std::any_of(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) { return j.request.id == id; })) {
        endZoneJob(id, PlayOutcome::stopped, true);
        silenceOutputAfterFade();
        // The job has left its zones, so requests held for them may now start.
        admitHeldZoneRequests();
        return;
    }
    if (queue_.current && queue_.current->id == id)
        stopCurrent();
}

// Stops the current play and lets the queue go on, unlike stop(). The request stays current until
// the fade ends, so new requests are still decided against it.
void PAEngine::stopCurrent()
{
    if (!queue_.current)
        return;
    clearSequenceState();
    ++playbackID_;
    const PlayRequest stopping = *queue_.current;
    fadeOut(stopFadeSeconds, [this, stopping] {
        // Only when nothing else took the program path during the fade.
        if (!queue_.current || queue_.current->id != stopping.id)
            return;
        queue_.current.reset();
        say("Stopped " + stopping.title);
        ended(stopping, PlayOutcome::stopped);
        // Run before the flush, so the next request is already set up when the old sound is thrown
        // away. The flush is left out while zone jobs play, because it would cut them as well.
        startNextWaiting();
        // The next request, if any, is heard at once, not after what the output still holds of
        // the stopped one.
        if (zoneJobs_.empty())
            flushOutput();
    });
}

void PAEngine::silenceOutputAfterFade()
{
    // Posted after the fade steps of the same length: it runs once they have stopped the
    // players. A play started meanwhile raises the token or plays.
    const std::uint64_t token = playbackID_;
    executor_.postDelayed(Milliseconds(std::llround(stopFadeSeconds * 1000.0)),
                          [this, alive = std::weak_ptr<int>(alive_), token] {
                              if (alive.lock() && playbackID_ == token && !isPlaying_)
                                  flushOutput();
                          });
}

// Throws away what the output stream still holds. Without an output there is nothing to flush.
void PAEngine::flushOutput()
{
    if (output_)
        output_->flush();
}

// Looks among the requests held for zones first, then in the program queue. An unknown id, or one
// that is already playing, changes nothing.
void PAEngine::removeFromQueue(const QUuid& id)
{
    std::optional<PlayRequest> removed;
    const auto held = std::find_if(zoneScheduler_.held.begin(), zoneScheduler_.held.end(),
                                   [&](const PlayRequest& r) { return r.id == id; });
    if (held != zoneScheduler_.held.end()) {
        // Copied before the removal, which makes the iterator useless; the log and the outcome
        // still need the request.
        removed = *held;
        zoneScheduler_.removeHeld(id);
    } else {
        const auto waiting = std::find_if(queue_.waiting.begin(), queue_.waiting.end(),
                                          [&](const PlayRequest& r) { return r.id == id; });
        if (waiting == queue_.waiting.end())
            return;
        removed = *waiting;
        queue_.remove(id);
    }
    publishWaiting();
    say("Removed " + removed->title + " from the queue");
    ended(*removed, PlayOutcome::stopped);
}

// The program path is asked before the zone jobs, so if both play the same slot its request is the
// one returned.
std::optional<PlayRequest> PAEngine::playingRequest(std::int64_t slot) const
{
    if (nowPlaying_ && nowPlaying_->quickBoardSlot == slot)
        return nowPlaying_;
    for (const auto& job : zoneJobs_)
        if (job.request.quickBoardSlot == slot)
            return job.request;
    return std::nullopt;
}

// Seconds from the start of the voice, negative during the chime and gap: with the voice at frame
// 96000, a time of 48000 gives -1.
std::optional<double> PAEngine::playPosition() const
{
    if (!isPlaying_ || !voiceTime_)
        return std::nullopt;
    return double(*voiceTime_ - announcementStartSample_) / kWorkingRate;
}

// Clears all that belongs to the program path and leaves zone jobs playing. May be called when
// already idle.
void PAEngine::goIdle()
{
    if (!playingZoneNames_.empty()) {
        playingZoneNames_.clear();
        emit playingZoneNamesChanged();
    }
    clearSequenceState();
    announced_.clear();
    closeMic();
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    setMusicPlaying(false);
    setReferenceLevel(false);
    nowPlaying_.reset();
    playStartedAt_.reset();
    voiceTime_.reset();
    // A routed play leaves the zone routing as it was: back to every zone, or zone jobs in
    // other zones would play into closed matrix points.
    if (routedZones_) {
        routedZones_.reset();
        applyChannelMap();
    }
    // Zone jobs do not depend on the program path, so the engine still counts as playing while one
    // remains.
    setPlaying(!zoneJobs_.empty());
    publishWaiting();
    // Kept last, because it can start a request at once and the resets above would wipe that
    // request's state.
    admitHeldZoneRequests();
}

// Starts what the scheduler now allows. A main-path request goes through play() again, since the
// program queue may still have it wait or interrupt; a zone request starts directly.
void PAEngine::admitHeldZoneRequests()
{
    if (branches_.empty())
        return;
    for (auto& request : zoneScheduler_.nextToStart(queue_.current.has_value())) {
        if (ZoneScheduler::isMainPath(request))
            play(request);
        else
            startZoneJob(request);
    }
    publishWaiting();
}

// Plays a request on the job players of its zones, beside the program path. Each target zone gives
// one branch with its own chime and voice player. Without a route every zone is used.
void PAEngine::startZoneJob(const PlayRequest& request)
{
    std::vector<int> jobBranches;
    if (allZones_) {
        const auto& target = request.route ? request.route->zones : *allZones_;
        for (std::size_t i = 0; i < allZones_->size() && i < branches_.size(); ++i)
            if (std::find(target.begin(), target.end(), (*allZones_)[i]) != target.end())
                jobBranches.push_back(int(i));
    }
    if (jobBranches.empty()) {
        // Its zones are gone (they changed while it waited): a job there would never end and
        // would hold the main path. It ends now, as a missing output, and the line moves on.
        zoneScheduler_.finish(request.id);
        say("Zone job not started (its zones are gone): " + request.title);
        ended(request, PlayOutcome::failedDeviceMissing);
        admitHeldZoneRequests();
        return;
    }
    // Jobs count their own tokens, so a new play on the program path does not make a running job's
    // completion look outdated.
    const std::uint64_t token = ++jobToken_;
    const double rate = 48000;
    // When the request has zone chimes, a zone missing from them gets no chime; the common chime
    // is not used in its place.
    auto chimeOf = [&](int branch) -> std::shared_ptr<const AudioBuffer> {
        if (request.zoneChimes) {
            auto found = request.zoneChimes->find((*allZones_)[std::size_t(branch)]);
            return found == request.zoneChimes->end() ? nullptr : found->second;
        }
        return request.chime;
    };
    std::int64_t lead = 0;
    for (int b : jobBranches)
        if (auto chime = chimeOf(b))
            lead = std::max<std::int64_t>(lead, chime->frameLength());
    // As on the program path, the longest chime sets the start for every branch. A lead of 72000
    // frames with a 500 ms gap starts the voices at 96000; without a chime they start at 0.
    const std::int64_t voiceStart =
        lead > 0 ? static_cast<std::int64_t>(double(request.gapMilliseconds) / 1000.0 * rate) + lead : 0;
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < jobBranches.size(); ++k) {
        const auto b = std::uint32_t(jobBranches[k]);
        // A job that was interrupted here may be partly faded, so the players are stopped and set
        // to full volume before anything is scheduled.
        stopPlayer(renderPlayer::jobChime(b));
        stopPlayer(renderPlayer::jobVoice(b));
        sendPlayerVolume(renderPlayer::jobChime(b), 1.0f);
        sendPlayerVolume(renderPlayer::jobVoice(b), 1.0f);
        configureJobChain(b, request.isMusic);
        if (auto chime = chimeOf(int(b)))
            renderer_->schedule(renderPlayer::jobChime(b), chime, 0, token, false);
        renderer_->schedule(renderPlayer::jobVoice(b), request.buffer, voiceStart, token, k == 0);
        mask |= (std::uint64_t(1) << renderPlayer::jobChime(b)) | (std::uint64_t(1) << renderPlayer::jobVoice(b));
    }
    if (mask)
        startPlayers(mask);
    wakeOutput();
    zoneJobs_.push_back(ZoneJob{request, jobBranches, clock_.now(), token});
    emit zoneJobsChanged();
    setPlaying(true);
    publishWaiting();
    const double seconds = request.buffer && request.buffer->sampleRate() > 0
        ? request.buffer->frameLength() / request.buffer->sampleRate()
        : 0.0;
    say(fmt::format("Playing {} in {} ({:.1f} s, {})", request.title,
                    request.route ? joined(request.route->names) : std::string("all zones"), seconds,
                    displayLabel(request.trigger)));
    started(request);
}

// The token is compared as well as the id, so a late completion can't end a newer job of the same
// request.
void PAEngine::jobFinished(const QUuid& id, std::uint64_t token)
{
    const auto job =
        std::find_if(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) { return j.request.id == id; });
    if (job == zoneJobs_.end() || job->token != token)
        return;
    // A copy, because dropZoneJob erases the element that the iterator points to.
    const PlayRequest request = job->request;
    dropZoneJob(id);
    say("Finished " + request.title);
    ended(request, PlayOutcome::played);
    admitHeldZoneRequests();
}

// Removes the job from the scheduler and from zoneJobs_ together, so both agree on which zones are
// free. The playing flag is worked out again from what is left.
void PAEngine::dropZoneJob(const QUuid& id)
{
    zoneScheduler_.finish(id);
    std::erase_if(zoneJobs_, [&](const ZoneJob& j) { return j.request.id == id; });
    emit zoneJobsChanged();
    setPlaying(queue_.current.has_value() || !zoneJobs_.empty());
}

// Frees the zones at once and lets the sound fade afterwards, so a new job can start in them
// without waiting. Held requests are not admitted here; that is left to the caller.
void PAEngine::endZoneJob(const QUuid& id, PlayOutcome outcome, bool fade)
{
    const auto job =
        std::find_if(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) { return j.request.id == id; });
    if (job == zoneJobs_.end())
        return;
    // The fade, the log and the outcome need the job after it has been dropped.
    const ZoneJob ending = *job;
    dropZoneJob(id);
    const double seconds = outcome == PlayOutcome::interrupted ? interruptFadeSeconds : stopFadeSeconds;
    if (fade && seconds > 0) {
        for (int k = 1; k <= 8; ++k) {
            const auto delay = Milliseconds(std::llround(double(k) * seconds * 1000.0 / 8.0));
            // The branch list is copied into each task because the job is no longer stored when
            // the steps run.
            executor_.postDelayed(delay, [this, alive = std::weak_ptr<int>(alive_), branches = ending.branches, k] {
                if (alive.lock())
                    fadeJobStep(branches, k);
            });
        }
    } else {
        // Cut off without a fade. The index is tested because the zones may have been rebuilt with
        // fewer branches since the job began.
        for (int b : ending.branches)
            if (std::size_t(b) < branches_.size()) {
                stopPlayer(renderPlayer::jobChime(std::uint32_t(b)));
                stopPlayer(renderPlayer::jobVoice(std::uint32_t(b)));
            }
    }
    say((outcome == PlayOutcome::interrupted ? "Interrupted " : "Stopped ") + ending.request.title);
    ended(ending.request, outcome);
}

// One of eight steps: step 4 gives half volume. Branches that are gone are skipped.
void PAEngine::fadeJobStep(const std::vector<int>& jobBranches, int step)
{
    const float level = float(8 - step) / 8.0f;
    for (int b : jobBranches) {
        if (std::size_t(b) >= branches_.size())
            continue;
        // A newer job owns this branch's players now: its start already reset them.
        const bool owned = std::any_of(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) {
            return std::find(j.branches.begin(), j.branches.end(), b) != j.branches.end();
        });
        if (owned)
            continue;
        for (const auto player : {renderPlayer::jobChime(std::uint32_t(b)), renderPlayer::jobVoice(std::uint32_t(b))}) {
            // The last step stops the player first and then restores its volume, so the next job
            // starts at full level and the old sound does not return.
            if (step == 8) {
                stopPlayer(player);
                sendPlayerVolume(player, 1.0f);
            } else {
                sendPlayerVolume(player, level);
            }
        }
    }
}

} // namespace orvane
