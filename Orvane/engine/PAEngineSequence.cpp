// Sequences on the program path: a segment (the steps up to the next wait for GO) rendered by
// the sequence mixer plays on the announcement player; a 0.05 s tick follows the sounding step;
// waits for GO, holds between steps, GO, NEXT and the pause of an interrupted sequence.
// Main thread only.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Drives a sequence as alternating segments and waits on one program path. startSequence and go
// lead to startStep, which starts the audio and the tick; when the audio runs out, segmentFinished
// either opens the next wait or ends the request. segmentStep_ holds the step last announced as
// started, waitingStep_ the one held back, and clearSequenceState empties both before a new
// segment or wait is set up. playbackID_ goes up with each segment and wait, so a finish report
// with an older token is dropped.
constexpr double kRate = 48000;

// Length in seconds: 72000 frames at 48000 give 1.5. A null buffer or a zero sample rate gives 0,
// so nothing is divided by zero.
double bufferSeconds(const std::shared_ptr<const AudioBuffer>& buffer)
{
    return buffer && buffer->sampleRate() > 0 ? double(buffer->frameLength()) / buffer->sampleRate() : 0.0;
}

} // namespace

void PAEngine::sequenceStep(const PlayRequest& request, int step, const StepEvent& event)
{
    if (onSequenceStep)
        onSequenceStep(request, step, event);
}

void PAEngine::setSequenceProgress(std::optional<SequenceProgress> progress)
{
    // The tick calls this about 20 times a second; the stored value is replaced only when
    // something in it differs.
    if (progress != sequenceProgress_)
        sequenceProgress_ = std::move(progress);
}

// Drops the rendered segment with the timer, so a tick or finish report that still arrives returns
// at its segment_ check. segmentStep_, waitingStep_ and the auto-continue timer stay as they are.
void PAEngine::stopSequenceTick()
{
    if (sequenceTimer_)
        executor_.cancel(sequenceTimer_);
    sequenceTimer_ = 0;
    segment_.reset();
}

// Resets state and timers only: it neither stops the players nor raises playbackID_. Callers must
// read segment_, segmentStep_ and waitingStep_ before calling it.
void PAEngine::clearSequenceState()
{
    if (sequenceTimer_)
        executor_.cancel(sequenceTimer_);
    if (autoContinueTimer_)
        executor_.cancel(autoContinueTimer_);
    sequenceTimer_ = autoContinueTimer_ = 0;
    segment_.reset();
    segmentStep_.reset();
    waitingStep_.reset();
    setSequenceProgress(std::nullopt);
    setMusicPlaying(false);
}

void PAEngine::startSequence(const PlayRequest& request)
{
    applyRoute(request);
    nowPlaying_ = request;
    publishWaiting();
    // A paused request comes through here again when it resumes; its id is already in the set, so
    // its start is not reported twice and playStartedAt_ keeps the first time.
    if (!announced_.contains(request.id)) {
        announced_.insert(request.id);
        playStartedAt_ = clock_.now();
        started(request);
    }
    auto& sequence = *request.sequence;
    // The request was paused while it waited, so it goes back to waiting instead of playing. The
    // mark is used once. With held false, an auto-continue delay runs again in full.
    if (sequence.resumeIntoWait) {
        sequence.resumeIntoWait = false;
        enterWait(request, sequence.startStep, false);
        return;
    }
    // The skip holds for this one start; left in place, it would cut the beginning of the step on
    // a later start.
    const double skip = sequence.skipSeconds;
    sequence.skipSeconds = 0;
    startStep(request, sequence.startStep, skip);
}

// Plays from the given step, leaving out the first skip seconds. A step past the end counts as
// finished: with 3 steps, 0 to 2 play and 3 ends the request.
void PAEngine::startStep(const PlayRequest& request, int step, double skip)
{
    if (!request.sequence || step < 0 || step >= int(request.sequence->steps.size())) {
        sequenceFinished(request);
        return;
    }
    clearSequenceState();
    closeMic();
    // From here on, a finish report of the earlier playback no longer matches in segmentFinished.
    const std::uint64_t token = ++playbackID_;
    stopPlayer(renderPlayer::programChime);
    stopPlayer(renderPlayer::programVoice);
    sendPlayerVolume(renderPlayer::programChime, 1.0f);
    sendPlayerVolume(renderPlayer::programVoice, 1.0f);
    voiceTime_.reset();
    auto rendered = SequenceMixer::render(request.sequence->steps, step, 0, true, skip);
    // A step that cannot be rendered ends the whole sequence; the steps after it are not tried.
    if (!rendered) {
        say(fmt::format("{}: step {} cannot play ({})", request.title, step + 1,
                        SequenceMixer::describe(rendered.error())));
        sequenceFinished(request);
        return;
    }
    segment_ = std::move(*rendered);
    announcementStartSample_ = 0;
    // The renderer gets its own shared buffer, so the audio does not depend on segment_, which
    // stays here for its placements and nextStep.
    renderer_->schedule(renderPlayer::programVoice, std::make_shared<const AudioBuffer>(segment_->buffer), 0, token,
                        true);
    startPlayers(std::uint64_t(1) << renderPlayer::programVoice);
    applyRoute(request);
    wakeOutput();
    nowPlaying_ = request;
    setPlaying(true);
    // Ticks once by hand, so the first step need not wait 50 ms to be announced.
    sequenceTick();
    // The weak pointer expires with the engine, so a late call does not touch a destroyed object.
    sequenceTimer_ = executor_.repeating(Milliseconds(50), [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            sequenceTick();
    });
}

void PAEngine::sequenceTick()
{
    if (!queue_.current || !queue_.current->sequence || !segment_ || waitingStep_)
        return;
    // The position of the latest pull: while only plays run the drain is slower than this tick.
    drainRenderReports();
    // A copy stays valid whatever the listeners called below do to queue_.current.
    const PlayRequest request = *queue_.current;
    const auto& steps = request.sequence->steps;
    const double position = std::max(playPosition().value_or(0.0), 0.0);
    if (holdBetweenSteps && segmentStep_) {
        const int following = *segmentStep_ + 1;
        const auto next = std::find_if(segment_->placements.begin(), segment_->placements.end(),
                                       [&](const SequenceMixer::Placement& p) { return p.step == following; });
        // The 0.06 s window is wider than the 0.05 s tick, so a tick normally lands in it before
        // the next step sounds. With a start at 10.00, a tick at 9.93 passes by and the one at
        // 9.98 holds.
        if (next != segment_->placements.end() && next->start - position < 0.06) {
            sequenceStep(request, *segmentStep_, StepEvent::ended(PlayOutcome::played));
            segmentStep_.reset();
            stopSequenceTick();
            fadeOut(stopFadeSeconds, [this, request, following] {
                // The request may have been stopped or replaced during the fade; only the same id
                // may go into the wait.
                if (queue_.current && queue_.current->id == request.id)
                    enterWait(request, following, true);
            });
            return;
        }
    }
    const auto p = SequenceMixer::placement(position, segment_->placements);
    if (!p)
        return;
    const int e = p->step;
    // On a change of step the old one is reported as ended before the new one as started, so
    // listeners see the events in order.
    if (segmentStep_ != e) {
        if (segmentStep_)
            sequenceStep(request, *segmentStep_, StepEvent::ended(PlayOutcome::played));
        segmentStep_ = e;
        sequenceStep(request, e, StepEvent::started());
        setMusicPlaying(steps[std::size_t(e)].isMusic);
        say(fmt::format("{}: step {} of {} · {}", request.title, e + 1, steps.size(), steps[std::size_t(e)].title));
    }
    // Whole seconds keep the progress equal between most ticks: an end at 12.0 and a position of
    // 7.3 show 5 seconds left.
    setSequenceProgress(SequenceProgress{e, int(steps.size()), steps[std::size_t(e)].title,
                                         std::round(std::max(p->end - position, 0.0)), false, false, std::nullopt});
}

void PAEngine::segmentFinished(std::uint64_t token)
{
    if (token != playbackID_ || !queue_.current || !queue_.current->sequence || !segment_)
        return;
    const PlayRequest request = *queue_.current;
    // One last tick announces a step that began after the previous timer tick, so that it has a
    // start before its end is reported.
    sequenceTick();
    if (segmentStep_)
        sequenceStep(request, *segmentStep_, StepEvent::ended(PlayOutcome::played));
    segmentStep_.reset();
    if (!segment_ || !segment_->nextStep)
        sequenceFinished(request);
    else
        enterWait(request, *segment_->nextStep, false);
}

// The request must not refer to queue_.current, which is emptied before ended uses it; go and
// segmentFinished pass copies. The slot is free before startNextWaiting runs.
void PAEngine::sequenceFinished(const PlayRequest& request)
{
    clearSequenceState();
    say("Finished " + request.title);
    queue_.current.reset();
    ended(request, PlayOutcome::played);
    startNextWaiting();
}

// Silences the path and waits in front of the step. held marks a stop between steps that the
// sequence itself did not ask for; such a hold has no auto-continue.
void PAEngine::enterWait(const PlayRequest& request, int step, bool held)
{
    if (!request.sequence || step < 0 || step >= int(request.sequence->steps.size()))
        return;
    clearSequenceState();
    // Makes a late finish report of the stopped segment stale, so it cannot end the request during
    // the wait.
    ++playbackID_;
    stopPlayer(renderPlayer::programChime);
    stopPlayer(renderPlayer::programVoice);
    waitingStep_ = step;
    setPlaying(false);
    const auto& s = request.sequence->steps[std::size_t(step)];
    std::optional<TimePoint> autoAt;
    // get_if gives null for any other kind of start, so only a WaitForGo with more than 0 minutes
    // sets a timer.
    if (const auto* wait = std::get_if<StepStart::WaitForGo>(&s.start.value);
        !held && wait && wait->autoContinueMinutes && *wait->autoContinueMinutes > 0) {
        const std::int64_t minutes = *wait->autoContinueMinutes;
        const auto delay = std::chrono::minutes(minutes);
        autoAt = clock_.now() + delay;
        autoContinueTimer_ =
            executor_.postDelayed(delay, [this, alive = std::weak_ptr<int>(alive_), title = request.title, minutes] {
                if (!alive.lock())
                    return;
                // This timer has fired already; zeroing it first keeps go from cancelling it
                // through clearSequenceState.
                autoContinueTimer_ = 0;
                say(fmt::format("{}: no GO after {} min; carrying on", title, minutes));
                go();
            });
    }
    // While waiting, the seconds show the full length of the coming step, or 0 without a buffer.
    setSequenceProgress(SequenceProgress{step, int(request.sequence->steps.size()), s.title,
                                         std::round(bufferSeconds(s.buffer)), true, held, autoAt});
    sequenceStep(request, step, StepEvent::waiting(held));
    say(fmt::format("{}{}{} · {}", request.title, held ? ": on hold before step " : ": WAITING FOR GO · step ",
                    step + 1, s.title));
}

bool PAEngine::go()
{
    if (!queue_.current || !queue_.current->sequence || !waitingStep_)
        return false;
    const PlayRequest request = *queue_.current;
    // Taken by value because startStep clears waitingStep_.
    const int step = *waitingStep_;
    say(fmt::format("GO: {} step {}", request.title, step + 1));
    startStep(request, step, 0);
    return true;
}

// Acts as GO during a wait. Otherwise it fades the sounding step and starts the following one
// without stopping at that step's own wait.
bool PAEngine::nextStep()
{
    if (!queue_.current || !queue_.current->sequence)
        return false;
    if (waitingStep_)
        return go();
    const PlayRequest request = *queue_.current;
    // Used when no step has been announced yet; otherwise the count goes on from the sounding
    // step.
    int next = request.sequence->startStep + 1;
    if (segmentStep_) {
        sequenceStep(request, *segmentStep_, StepEvent::ended(PlayOutcome::stopped));
        next = *segmentStep_ + 1;
    }
    segmentStep_.reset();
    // The tick would announce the fading step once more.
    stopSequenceTick();
    if (next >= int(request.sequence->steps.size())) {
        stopCurrent();
        return true;
    }
    say(fmt::format("NEXT: {} step {}", request.title, next + 1));
    fadeOut(stopFadeSeconds, [this, request, next] {
        if (queue_.current && queue_.current->id == request.id)
            startStep(request, next, 0);
    });
    return true;
}

// Writes the resume point into the sequence and puts the request back in the queue. Returns false
// for a request without a sequence, with nothing changed.
bool PAEngine::pauseSequenceForInterruption(const PlayRequest& interrupted, const std::string& newTitle)
{
    if (!interrupted.sequence)
        return false;
    auto& sequence = *interrupted.sequence;
    if (!waitingStep_) {
        if (segmentStep_ && segment_) {
            const int s = *segmentStep_;
            const auto found = std::find_if(segment_->placements.begin(), segment_->placements.end(),
                                            [&](const SequenceMixer::Placement& p) { return p.step == s; });
            if (found != segment_->placements.end()) {
                drainRenderReports(); // resumes where the latest pull stood
                const double position = std::max(playPosition().value_or(0.0), 0.0);
                sequence.startStep = s;
                // Time within the step, not the segment: position 14.2 in a step placed at 10.0
                // skips 4.2 s. With sequenceResumeContinues off, the step starts over.
                sequence.skipSeconds = sequenceResumeContinues ? std::max(position - found->start, 0.0) : 0.0;
                sequenceStep(interrupted, s, StepEvent::ended(PlayOutcome::interrupted));
            }
        }
    } else {
        sequence.startStep = *waitingStep_;
        sequence.skipSeconds = 0;
        sequence.resumeIntoWait = true;
    }
    // Only now, since the resume point above is worked out from the segment and step that this
    // clears.
    clearSequenceState();
    queue_.enqueue(interrupted);
    publishWaiting();
    say(fmt::format("{} paused at step {} for {}; it carries on afterwards", interrupted.title, sequence.startStep + 1,
                    newTitle));
    return true;
}

} // namespace orvane
