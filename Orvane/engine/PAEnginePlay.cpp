// The parts of the play path that pinning, device loss and zones need (Parts 3.103, 3.118):
// a request on the program players or as a zone job, its completion, Stop All and the return
// to idle. Fades, sequences, routes on the main path and live talk build on these.

#include "Orvane/base/Clock.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"

#include <fmt/format.h>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane {
namespace {

std::string_view triggerLabel(PlayTrigger trigger)
{
    switch (trigger) {
    case PlayTrigger::schedule:
        return "Schedule";
    case PlayTrigger::quickBoard:
        return "Quick Board";
    case PlayTrigger::manual:
        return "Manual";
    case PlayTrigger::liveMic:
        return "Mic";
    case PlayTrigger::remote:
        return "Remote";
    case PlayTrigger::shortcut:
        return "Shortcuts";
    case PlayTrigger::hotkey:
        return "Hotkey";
    case PlayTrigger::midi:
        return "MIDI";
    }
    return "";
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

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

void PAEngine::startPlayers(std::uint64_t mask)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::play;
    command.mask = mask;
    renderer_->send(command);
}

void PAEngine::resetProgramPlayers()
{
    stopPlayer(renderPlayer::programChime);
    sendPlayerVolume(renderPlayer::programChime, 1.0f);
    for (std::size_t b = 0; b < branches_.size(); ++b) {
        stopPlayer(renderPlayer::branchChime(std::uint32_t(b)));
        sendPlayerVolume(renderPlayer::branchChime(std::uint32_t(b)), zoneChimeLevel());
    }
}

std::optional<PlayQueue::Decision> PAEngine::play(PlayRequest request)
{
    if (deviceMissing_) {
        ended(request, PlayOutcome::failedDeviceMissing);
        return std::nullopt;
    }
    if (!isRunning_) {
        ended(request, PlayOutcome::failedEngine);
        return std::nullopt;
    }
    if (!branches_.empty()) {
        const bool mainPath = ZoneScheduler::isMainPath(request);
        const auto admission = mainPath ? zoneScheduler_.admitAllZones(request)
                                        : zoneScheduler_.admit(request, queue_.current.has_value());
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
            if (!mainPath) {
                startZoneJob(request);
                return PlayQueue::Decision::interruptThenStart(interrupt->ids.empty() ? QUuid() : interrupt->ids[0]);
            }
        } else if (!mainPath) {
            startZoneJob(request);
            return PlayQueue::Decision::startNow();
        }
    }
    auto former = queue_.current;
    const auto decision = queue_.decide(request);
    if (std::holds_alternative<PlayQueue::Decision::StartNow>(decision.value)) {
        startPlayback(*queue_.current);
    } else if (std::holds_alternative<PlayQueue::Decision::InterruptThenStart>(decision.value)) {
        ++playbackID_;
        if (former)
            ended(*former, PlayOutcome::interrupted);
        startPlayback(*queue_.current);
    } else if (std::holds_alternative<PlayQueue::Decision::Queued>(decision.value)) {
        publishWaiting();
    }
    return decision;
}

void PAEngine::startPlayback(const PlayRequest& request)
{
    setMusicPlaying(request.isMusic);
    const std::uint64_t token = ++playbackID_;
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    sendPlayerVolume(renderPlayer::programVoice, 1.0f);
    const double rate = 48000;
    const auto gapFrames = static_cast<std::int64_t>(rate * double(request.gapMilliseconds) / 1000.0);
    announcementStartSample_ = 0;
    std::uint64_t mask = std::uint64_t(1) << renderPlayer::programVoice;
    if (request.chime && request.chime->frameLength() > 0) {
        renderer_->schedule(renderPlayer::programChime, request.chime, 0, token, false);
        announcementStartSample_ = gapFrames + request.chime->frameLength();
        mask |= std::uint64_t(1) << renderPlayer::programChime;
    }
    renderer_->schedule(renderPlayer::programVoice, request.buffer, announcementStartSample_, token, true);
    startPlayers(mask);
    setPlaying(true);
    publishWaiting();
    if (onPlaybackStarted)
        onPlaybackStarted(request);
}

void PAEngine::playbackFinished(std::uint64_t token)
{
    if (token != playbackID_ || !queue_.current)
        return;
    const PlayRequest done = *queue_.current;
    queue_.current.reset();
    ended(done, PlayOutcome::played);
    startNextWaiting();
}

void PAEngine::startNextWaiting()
{
    if (queue_.waiting.empty()) {
        goIdle();
        return;
    }
    queue_.current = queue_.waiting.front();
    queue_.waiting.erase(queue_.waiting.begin());
    startPlayback(*queue_.current);
}

void PAEngine::stop()
{
    auto playing = std::move(zoneScheduler_.playing);
    auto held = std::move(zoneScheduler_.held);
    zoneScheduler_.playing.clear();
    zoneScheduler_.held.clear();
    for (const auto& request : playing)
        endZoneJob(request.id, PlayOutcome::stopped, true);
    for (const auto& request : held)
        ended(request, PlayOutcome::stopped);
    if (!queue_.current && queue_.waiting.empty()) {
        goIdle();
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    auto current = std::move(queue_.current);
    auto waiting = std::move(queue_.waiting);
    queue_.current.reset();
    queue_.waiting.clear();
    ++playbackID_;
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    setPlaying(!zoneJobs_.empty());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    say(fmt::format("Playback stopped ({:.1f} ms){}", ms,
                    waiting.empty() ? std::string() : fmt::format(", {} queued dropped", waiting.size())));
    if (current)
        ended(*current, PlayOutcome::stopped);
    for (const auto& request : waiting)
        ended(request, PlayOutcome::stopped);
    goIdle();
}

void PAEngine::goIdle()
{
    if (!playingZoneNames_.empty()) {
        playingZoneNames_.clear();
        emit playingZoneNamesChanged();
    }
    resetProgramPlayers();
    stopPlayer(renderPlayer::programVoice);
    setMusicPlaying(false);
    setPlaying(!zoneJobs_.empty() || queue_.current.has_value());
    publishWaiting();
    admitHeldZoneRequests();
}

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

void PAEngine::startZoneJob(const PlayRequest& request)
{
    if (!allZones_)
        return;
    const auto& target = request.route ? request.route->zones : *allZones_;
    std::vector<int> jobBranches;
    for (std::size_t i = 0; i < allZones_->size() && i < branches_.size(); ++i)
        if (std::find(target.begin(), target.end(), (*allZones_)[i]) != target.end())
            jobBranches.push_back(int(i));
    const std::uint64_t token = ++jobToken_;
    const double rate = 48000;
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
    const std::int64_t voiceStart =
        lead > 0 ? static_cast<std::int64_t>(double(request.gapMilliseconds) / 1000.0 * rate) + lead : 0;
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < jobBranches.size(); ++k) {
        const auto b = std::uint32_t(jobBranches[k]);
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
    zoneJobs_.push_back(ZoneJob{request, jobBranches, clock_.now(), token});
    emit zoneJobsChanged();
    setPlaying(true);
    publishWaiting();
    const double seconds = request.buffer && request.buffer->sampleRate() > 0
        ? request.buffer->frameLength() / request.buffer->sampleRate()
        : 0.0;
    say(fmt::format("Playing {} in {} ({:.1f} s, {})", request.title,
                    request.route ? joined(request.route->names) : std::string("all zones"), seconds,
                    triggerLabel(request.trigger)));
    if (onPlaybackStarted)
        onPlaybackStarted(request);
}

void PAEngine::jobFinished(const QUuid& id, std::uint64_t token)
{
    const auto job =
        std::find_if(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) { return j.request.id == id; });
    if (job == zoneJobs_.end() || job->token != token)
        return;
    const PlayRequest request = job->request;
    dropZoneJob(id);
    say("Finished " + request.title);
    ended(request, PlayOutcome::played);
    admitHeldZoneRequests();
}

void PAEngine::dropZoneJob(const QUuid& id)
{
    zoneScheduler_.finish(id);
    std::erase_if(zoneJobs_, [&](const ZoneJob& j) { return j.request.id == id; });
    emit zoneJobsChanged();
    setPlaying(queue_.current.has_value() || !zoneJobs_.empty());
}

void PAEngine::endZoneJob(const QUuid& id, PlayOutcome outcome, bool /*fade*/)
{
    const auto job =
        std::find_if(zoneJobs_.begin(), zoneJobs_.end(), [&](const ZoneJob& j) { return j.request.id == id; });
    if (job == zoneJobs_.end())
        return;
    const ZoneJob ending = *job;
    dropZoneJob(id);
    // The eight-step fade joins with the play path's fades; until then the players stop at once.
    for (int b : ending.branches)
        if (std::size_t(b) < branches_.size()) {
            stopPlayer(renderPlayer::jobChime(std::uint32_t(b)));
            stopPlayer(renderPlayer::jobVoice(std::uint32_t(b)));
        }
    say((outcome == PlayOutcome::interrupted ? "Interrupted " : "Stopped ") + ending.request.title);
    ended(ending.request, outcome);
}

} // namespace orvane
