// Live talk: arming the microphone, push-to-talk, the phone's live talk and its stream, the
// shared start of a live request, and closing the live inputs before anything else plays.
// Main thread; the microphone reaches the render thread through the live path's rings.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/LivePath.h"
#include "Orvane/engine/LoopFeed.h"
#include "Orvane/engine/MicTap.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/ProgramTap.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/platform/AudioInputStream.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace orvane {
namespace {

// receivePhoneAudio turns each phone sample into two output samples, 24000 to 48000 a second, so
// this rate can't change without changing the interpolation there.
constexpr double kPhoneRate = 24000;
// Seconds of quiet added after the chime before the microphone or phone opens, so that the end of
// the chime is not picked up.
constexpr double kChimeTail = 0.15;

// One frame of silence in the working format: a live request's buffer.
std::shared_ptr<const AudioBuffer> silentFrame()
{
    // Made on first use and then shared by every live request; the buffer is const, so the sharing
    // can't change it.
    static const auto frame = std::make_shared<const AudioBuffer>(kWorkingFormat, 1);
    return frame;
}

// Both kinds of live talk get the same tier and differ by trigger. The trigger later decides
// between the microphone gate and the phone stream, and which end method accepts the request.
PlayRequest liveRequest(std::string title, PlayTrigger trigger, std::shared_ptr<const AudioBuffer> chime)
{
    PlayRequest r;
    r.title = std::move(title);
    r.buffer = silentFrame();
    // Tested before the move below empties the pointer, so the name is set exactly when there is a
    // chime.
    if (chime)
        r.chimeName = "chime";
    r.chime = std::move(chime);
    r.gapMilliseconds = 0;
    r.tier = PlayTier::liveMic;
    r.trigger = trigger;
    return r;
}

// An empty queue slot gives false. endMicTalk relies on this test so that releasing the microphone
// can't end a phone talk or an announcement.
bool isMicRequest(const std::optional<PlayRequest>& r)
{
    return r && r->tier == PlayTier::liveMic && r->trigger == PlayTrigger::liveMic;
}

bool isPhoneRequest(const std::optional<PlayRequest>& r)
{
    return r && r->tier == PlayTier::liveMic && r->trigger == PlayTrigger::remote;
}

} // namespace

// Builds the loop feed first, because the program tap and the microphone tap both keep a raw
// pointer to it. The feed must therefore outlive both users.
void PAEngine::initLive()
{
    LivePath& live = renderer_->live();
    loopFeed_ = std::make_unique<LoopFeed>(clock_, executor_);
    // The program is the loop estimate's reference only while a live source can be measured
    // against it; otherwise each buffer would wake the estimator's thread for nothing.
    tap_->onBuffer = [feed = loopFeed_.get(), wanted = &loopReferenceWanted_](const AudioBuffer& buffer) {
        // Relaxed order is enough: the flag guards no other data, and one buffer more or less
        // around a change does not matter.
        if (wanted->load(std::memory_order_relaxed))
            feed->feedReference(buffer);
    };
    micTap_ = std::make_unique<MicTap>(live.tapRing(), clock_);
    micTap_->loopFeed = loopFeed_.get();
    auto onHowl = [this](std::vector<HowlDetector::Howl> howls) { setCurrentHowls(LiveSource::mic, std::move(howls)); };
    auto onLevel = [this](float level, std::optional<double> hz) { setMicLevel(level, hz); };
    // With a tap thread the callbacks run on that thread, so each copies or moves its values into
    // a queued call. Without one they run inside pumpMicTap and can call the engine directly.
    if (options_.tapThread) {
        // The tap thread reaches the engine only through the main thread's queue.
        micTap_->onHowl = [this, onHowl](std::vector<HowlDetector::Howl> howls) {
            // Passing the engine as the context object makes Qt drop the queued call if the engine
            // is destroyed first.
            QMetaObject::invokeMethod(
                this, [onHowl, howls = std::move(howls)]() mutable { onHowl(std::move(howls)); }, Qt::QueuedConnection);
        };
        micTap_->onLevel = [this, onLevel](float level, std::optional<double> hz) {
            QMetaObject::invokeMethod(
                this, [onLevel, level, hz] { onLevel(level, hz); }, Qt::QueuedConnection);
        };
    } else {
        micTap_->onHowl = onHowl;
        micTap_->onLevel = onLevel;
    }
    micNotches_ = makeNotchBank();
    phoneNotches_ = makeNotchBank();
    sendNotchBank(LiveSource::mic);
    sendNotchBank(LiveSource::phone);
    applyMicEQ(chain_.micEQ);

    // The thread starts last, once the callbacks are set and the notch banks and equaliser have
    // been applied; started earlier, it could run with a half-built tap.
    if (options_.tapThread) {
        live.setTapWake(micTap_->waker());
        micTap_->startThread();
    }
}

// Stops the source before the consumer: timers first, then the input that fills the ring, then the
// tap thread that reads it. initLive must have run, since the tap is used without a test.
void PAEngine::shutdownLive()
{
    executor_.cancel(guardTimer_);
    executor_.cancel(remoteStallTimer_);
    if (input_)
        input_->stop();
    micTap_->stopThread();
}

// Does nothing when the tap has its own thread, which keeps the ring to one reader.
void PAEngine::pumpMicTap()
{
    if (!options_.tapThread)
        micTap_->pump();
}

double PAEngine::uptimeSeconds() const
{
    return std::chrono::duration<double>(clock_.now().time_since_epoch()).count();
}

// Replaces the input, stopping the old one first. Clearing micStart_ makes a start event still
// queued from the old stream end in inputStarted or inputStartFailed without effect. A null stream
// is accepted, and enableMic then answers that no input was found.
void PAEngine::setInputStream(std::unique_ptr<AudioInputStream> input)
{
    if (input_)
        input_->stop();
    micStart_ = MicStart::none;
    input_ = std::move(input);
    if (!input_)
        return;
    // Captures the live path and not the engine, so the capture callback touches no main-thread
    // state. The first channel is the one used; an empty or null channel list is skipped.
    input_->setCaptureCallback(
        [live = &renderer_->live()](std::span<const float* const> channels, std::uint32_t frames) {
            if (!channels.empty() && channels[0])
                live->capture(channels[0], frames);
        });
    input_->setEventHandler([this, alive = std::weak_ptr<int>(alive_)](StreamEvent event) {
        // Handled as a main-thread task of its own.
        executor_.post([this, alive, event] {
            // The engine may have been destroyed between the post and this task; the weak pointer
            // tells.
            if (!alive.lock())
                return;
            if (event == StreamEvent::started)
                inputStarted();
            else if (event == StreamEvent::startFailed)
                inputStartFailed(input_->startFailure());
        });
    });
}

// Publishes the state and signals real changes only. The gate itself is set by the callers,
// openMicGate and closeMic.
void PAEngine::setMicOpen(bool open)
{
    if (open == micOpen_)
        return;
    micOpen_ = open;
    emit micChanged();
}

void PAEngine::setRemoteLiveOpen(bool open)
{
    if (open == remoteLiveOpen_)
        return;
    remoteLiveOpen_ = open;
    // Follows the flag just set, so it has to come after the assignment. Opening also wakes the
    // drain and the guard; closing leaves them to stop by themselves.
    followLoopReference();
    if (open) {
        wakeDrain();
        wakeGuard();
    }
    emit remoteLiveChanged();
}

// Success means that the input is arming, not that the microphone works: micEnabled_ stays false
// until inputStarted. A later failure arrives through inputStartFailed and the micDidNotStart
// signal.
std::expected<void, CoreAudioError> PAEngine::enableMic()
{
    // 1.
    const auto notFound = CoreAudioError::notFound("microphone input on the PA device");
    if (!output_ || !input_ || deviceMissing_ || !pinnedDeviceUID_)
        return std::unexpected(notFound);
    // Looked up afresh, since the pinned device may have gone or lost its input since it was
    // pinned.
    const auto device = AudioDevice::find(hardware_, *pinnedDeviceUID_);
    if (!device || device->inputChannels < 1)
        return std::unexpected(notFound);
    // 2.
    if (micEnabled_ || micStart_ == MicStart::arming)
        return {};
    // 3.
    const bool wasRunning = output_->isRunning();
    // Ends every play before the output stream is taken down. The running state was read first,
    // because it decides whether there is a stream to stop.
    stop();
    if (wasRunning)
        stopStream();
    // A failure below leaves the engine running on the pinned output again, or says it is not.
    auto restart = [this] {
        (void)startStream();
        setRunning(output_->isRunning());
    };
    // 4. The input opens without waiting on the sound server; the microphone path and its tap
    // follow once it has started and its channels are known (inputStarted).
    input_->stop();
    micStart_ = MicStart::none;
    if (auto opened = input_->open(device->uid); !opened) {
        restart();
        return std::unexpected(CoreAudioError::status(opened.error(), "pin input device"));
    }
    if (auto started = input_->start(); !started) {
        restart();
        return std::unexpected(CoreAudioError::status(started.error(), "start input"));
    }
    // Set after a successful start. The started event is handled as a later main-thread task, so
    // it can't be looked at before this line has run.
    micStart_ = MicStart::arming;
    micInputName_ = device->name;
    LivePath& live = renderer_->live();
    // Gate and path stay closed while arming, so nothing captured is heard until inputStarted has
    // seen the channel count.
    live.setGate(0);
    live.setMicEnabled(false);
    if (auto started = startStream(); !started) {
        setRunning(false);
        emit micChanged();
        return std::unexpected(CoreAudioError::status(started.error(), "start output"));
    }
    setRunning(output_->isRunning());
    emit micChanged();
    return {};
}

// Joins one fixed opening with a cause and a remedy. A bad device and a bad object share a text,
// since the operator does the same for both.
std::string PAEngine::micStartFailureText(const std::string& name, OSStatus status)
{
    const std::string input = "The microphone input of " + name + " did not start: ";
    switch (status) {
    case audioStatus::notRunning:
        return input +
            "the sound server did not answer in time. Check that the computer's sound server runs, then switch "
            "push-to-talk on again (Settings ▸ Speakers).";
    case audioStatus::badDevice:
    case audioStatus::badObject:
        return input +
            "the sound server offers no input on it. Check that the device is plugged in and its input "
            "enabled, then switch push-to-talk on again (Settings ▸ Speakers).";
    default:
        return input +
            "the sound server refused it. Switch push-to-talk on again (Settings ▸ Speakers); if it keeps "
            "failing, restart the sound server.";
    }
}

// Takes the purpose out of micStart_ and clears it in one step, so each start is handled once and
// an event that comes after disableMic does nothing. Arming means push-to-talk is being switched
// on; following means it was on already and its device changed.
void PAEngine::inputStarted()
{
    const MicStart was = std::exchange(micStart_, MicStart::none);
    if (was == MicStart::none)
        return;
    // 5. The microphone path and its tap, in the channels the input delivers.
    if (input_->channels() == 0) {
        input_->stop();
        say("Input has no channels; push-to-talk unavailable");
        // When following, the microphone is still marked enabled and has to be shut down in full.
        // When arming, nothing was enabled, so publishing the end of the attempt is enough.
        if (was == MicStart::following) {
            disableMic();
        } else {
            followLiveLatency();
            emit micChanged();
        }
        return;
    }
    if (was == MicStart::following)
        return; // the re-pinned input captures again
    // Set before the latency update and the signal, so that whoever answers the signal reads the
    // new state.
    micEnabled_ = true;
    LivePath& live = renderer_->live();
    live.setGate(0);
    live.setMicEnabled(true);
    followLiveLatency();
    emit micChanged();
    wakeDrain();
    wakeGuard();
    // 7.
    say("Push-to-talk ready on " + micInputName_ + " input");
}

// Mirrors inputStarted: the purpose is taken once, and a failure that nobody waits for is ignored.
// micDidNotStart is emitted last, when the microphone state has settled.
void PAEngine::inputStartFailed(OSStatus status)
{
    const MicStart was = std::exchange(micStart_, MicStart::none);
    if (was == MicStart::none)
        return;
    const std::string text = micStartFailureText(micInputName_, status);
    say("Microphone did not start: " + text);
    if (was == MicStart::following) {
        disableMic();
    } else {
        followLiveLatency();
        emit micChanged();
    }
    emit micDidNotStart(QString::fromStdString(text));
}

// Handles two states. An arming input is stopped and the method then returns at the micEnabled_
// test, because nothing was enabled yet. An enabled one goes through the full shutdown below.
void PAEngine::disableMic()
{
    if (micStart_ == MicStart::arming) {
        micStart_ = MicStart::none;
        if (input_)
            input_->stop();
        followLiveLatency();
        emit micChanged();
    }
    if (!micEnabled_)
        return;
    micStart_ = MicStart::none;
    // Ends a running talk while its request is still current, so that it gets its outcome and the
    // next waiting request can start.
    endMicTalk();
    micEnabled_ = false;
    LivePath& live = renderer_->live();
    live.setGate(0);
    live.setMicEnabled(false);
    if (input_)
        input_->stop();
    setMicOpen(false);
    micTap_->gateOpen = false;
    // Puts the meter at its floor; otherwise it would keep showing the last level measured.
    micLevelDB_ = -160;
    emit micLevelChanged();
    emit micChanged();
    followLiveLatency();
    say("Push-to-talk off");
}

// Called by pin() once the output is bound to the new device. It reopens the input there, or
// switches push-to-talk off if the device has no input or the input fails to open or start.
void PAEngine::followPinWithMic(const AudioDevice& device)
{
    if (!micEnabled_ && micStart_ != MicStart::arming)
        return;
    if (!input_ || device.inputChannels < 1) {
        disableMic();
        return;
    }
    // An input still arming follows the new pin as it arms; an armed one captures on the new
    // device once it has started again, and push-to-talk goes off if it does not.
    const MicStart purpose = micEnabled_ ? MicStart::following : MicStart::arming;
    input_->stop();
    micStart_ = MicStart::none;
    micInputName_ = device.name;
    if (!input_->open(device.uid) || !input_->start()) {
        // micStart_ is already none here, so disableMic finds nothing to do for an input that was
        // arming and emits nothing. The signal has to come from this line.
        if (purpose == MicStart::arming)
            emit micChanged();
        disableMic();
        return;
    }
    // Restored after the start succeeded, so the coming event finds its purpose.
    micStart_ = purpose;
}

// True means the talk holds the PA, not that the microphone is open: a fade of the former play and
// a chime may come first. On a false from the tests here, lastRefusal_ gives the reason, with a
// missing device taking precedence.
bool PAEngine::beginMicTalk(std::shared_ptr<const AudioBuffer> chime)
{
    lastRefusal_.reset();
    if (!isRunning_ || deviceMissing_ || !micEnabled_) {
        lastRefusal_ = deviceMissing_ ? Refusal::deviceMissing : Refusal::engine;
        return false;
    }
    return startLive(liveRequest("Mic", PlayTrigger::liveMic, std::move(chime)));
}

// Same path as the microphone, but without the micEnabled_ test, because the phone needs no local
// input.
bool PAEngine::beginPhoneTalk(std::shared_ptr<const AudioBuffer> chime)
{
    lastRefusal_.reset();
    if (!isRunning_ || deviceMissing_) {
        lastRefusal_ = deviceMissing_ ? Refusal::deviceMissing : Refusal::engine;
        return false;
    }
    return startLive(liveRequest("Phone", PlayTrigger::remote, std::move(chime)));
}

// Clears the zones first and then asks the program queue. Returns false when the queue would have
// the talk wait; a live talk is taken out again and not kept for later.
bool PAEngine::startLive(PlayRequest request)
{
    // 1. Zone jobs give way; a live request never waits among the zones.
    const auto admission = zoneScheduler_.admitAllZones(request);
    if (const auto* interrupt = std::get_if<ZoneScheduler::Admission::Interrupt>(&admission.value))
        for (const auto& id : interrupt->ids)
            endZoneJob(id, PlayOutcome::interrupted, true);
    else if (std::holds_alternative<ZoneScheduler::Admission::Queued>(admission.value))
        zoneScheduler_.removeHeld(request.id);
    // 2.
    const auto former = queue_.current;
    const auto decision = queue_.decide(request);
    if (std::holds_alternative<PlayQueue::Decision::StartNow>(decision.value)) {
        openLive(request);
    } else if (std::holds_alternative<PlayQueue::Decision::InterruptThenStart>(decision.value)) {
        bool paused = false;
        if (former) {
            say(request.title + " interrupts " + former->title);
            paused = pauseSequenceForInterruption(*former, request.title);
        }
        // The callback gets copies, because the queue may change while the fade runs.
        fadeOut(interruptFadeSeconds, [this, former, paused, request] { liveAfterFade(former, paused, request); });
    } else {
        // Another live talk holds the PA (or, never for live talk, a collapse).
        queue_.remove(request.id);
        publishWaiting();
        return false;
    }
    // 3.
    publishWaiting();
    return true;
}

void PAEngine::liveAfterFade(const std::optional<PlayRequest>& former, bool paused, const PlayRequest& live)
{
    // 1.
    if (former && !paused) {
        // A sequence that was paused is to continue later, so it gets no outcome here. Any other
        // former play is reported as interrupted before the talk is reported as started.
        ended(*former, PlayOutcome::interrupted);
        if (former->tier == PlayTier::scheduled && onLiveInterrupted)
            onLiveInterrupted(*former);
    }
    // 2. Only while the talk still holds the PA (it may have ended during the fade).
    if (queue_.current && queue_.current->id == live.id)
        openLive(live);
}

void PAEngine::openLive(const PlayRequest& request)
{
    // 1.
    ++playbackID_;
    stopPlayer(renderPlayer::programChime);
    stopPlayer(renderPlayer::programVoice);
    // A fade cut short by the new token leaves the volume wherever its last step put it; without
    // this the chime could be faint.
    sendPlayerVolume(renderPlayer::programChime, 1.0f);
    setMusicPlaying(false);
    // 2.
    applyRoute(request);
    // 3.
    nowPlaying_ = request;
    setPlaying(true);
    playStartedAt_ = clock_.now();
    started(request);
    // 4.
    if (request.chime) {
        renderer_->schedule(renderPlayer::programChime, request.chime, 0, playbackID_, false);
        startPlayers(std::uint64_t(1) << renderPlayer::programChime);
        // Example: 48000 frames at 48000 Hz are 1 s, and with the 0.15 s tail the input opens
        // after 1150 ms. A rate of zero counts as a chime of no length.
        const double seconds =
            request.chime->sampleRate() > 0 ? double(request.chime->frameLength()) / request.chime->sampleRate() : 0.0;
        const auto delay = Milliseconds(std::llround((seconds + kChimeTail) * 1000.0));
        executor_.postDelayed(delay, [this, alive = std::weak_ptr<int>(alive_), token = playbackID_, request] {
            if (alive.lock())
                openAfterChime(token, request);
        });
    } else if (request.trigger == PlayTrigger::remote) {
        openPhoneStream();
    } else {
        openMicGate();
    }
    // 5.
    say("NOW PLAYING · MIC");
}

// Runs from the chime timer. If the talk was ended during the chime the token has moved on, say
// from 7 to 8, and nothing opens.
void PAEngine::openAfterChime(std::uint64_t token, const PlayRequest& request)
{
    if (token != playbackID_ || !queue_.current || queue_.current->tier != PlayTier::liveMic)
        return;
    if (request.trigger == PlayTrigger::remote)
        openPhoneStream();
    else
        openMicGate();
}

// Sets the renderer's gate, the published flag and the tap's own gate together; closeMic clears
// the same three.
void PAEngine::openMicGate()
{
    renderer_->live().setGate(1);
    setMicOpen(true);
    micTap_->gateOpen = true;
}

void PAEngine::openPhoneStream()
{
    // 1.
    if (remoteHowl_)
        remoteHowl_->reset();
    // 2.
    setRemoteLiveOpen(true);
    remoteFramesQueued_ = 0;
    // Counts the opening as a frame, which gives the phone the full stall time to send its first
    // one.
    remoteLastFrameAt_ = clock_.now();
    renderer_->live().resetPhone();
    // Interpolation starts from silence and not from the last sample of an earlier talk.
    phoneLastSample_ = 0;
    // 3.
    executor_.cancel(remoteStallTimer_);
    remoteStallTimer_ = executor_.repeating(Milliseconds(100), [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            remoteStallCheck();
    });
    // 4.
    if (onRemoteLive)
        onRemoteLive(true, std::nullopt);
    say("NOW PLAYING · PHONE");
}

void PAEngine::receivePhoneAudio(std::span<const float> samples)
{
    // 1. Only into an open stream; a malformed frame from the peer is refused whole.
    if (!remoteLiveOpen_ || samples.empty())
        return;
    // The finite test has to come before the clamp, because std::clamp returns NaN unchanged.
    if (samples.size() > kMaxPhoneFrameSamples ||
        std::any_of(samples.begin(), samples.end(), [](float s) { return !std::isfinite(s); })) {
        // A refused frame does not renew remoteLastFrameAt_, so a phone that sends nothing but
        // malformed frames is ended by the stall check.
        ++phoneFramesRefused_;
        return;
    }
    // 2.
    std::vector<float> frame(samples.size());
    std::transform(samples.begin(), samples.end(), frame.begin(), [](float s) { return std::clamp(s, -1.0f, 1.0f); });
    // 3.
    remoteLastFrameAt_ = clock_.now();
    ++remoteFramesQueued_;
    // 4.
    loopFeed_->feedPhone(frame, false);
    // 5.
    if (!remoteHowl_)
        remoteHowl_ = std::make_unique<HowlDetector>(HowlDetector::Config{}, kPhoneRate);
    if (remoteHowl_->process(frame.data(), int(frame.size())))
        setCurrentHowls(LiveSource::phone, remoteHowl_->howls());
    // 6. To the working rate (linear, half a phone sample late), then to the stream player.
    phoneUpsampled_.resize(2 * frame.size());
    // Each sample is preceded by the mean of it and the one before. With 0 before the frame, 0.4
    // and 0.8 become 0.2, 0.4, 0.6, 0.8.
    float previous = phoneLastSample_;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        phoneUpsampled_[2 * i] = 0.5f * (previous + frame[i]);
        phoneUpsampled_[2 * i + 1] = frame[i];
        previous = frame[i];
    }
    // Carried into the next frame, so the join between two frames is interpolated as well and does
    // not click.
    phoneLastSample_ = previous;
    LivePath& live = renderer_->live();
    live.queuePhone(phoneUpsampled_);
    // Playing starts with the third frame; the first two wait in the queue as a reserve against
    // uneven arrival.
    if (!live.phonePlaying() && remoteFramesQueued_ > 2)
        live.setPhonePlaying(true);
}

// Called every 100 ms, so a stall is noticed up to about that much after the limit. Ending the
// talk also cancels the timer.
void PAEngine::remoteStallCheck()
{
    if (!remoteLiveOpen_)
        return;
    if (std::chrono::duration<double>(clock_.now() - remoteLastFrameAt_).count() > kRemoteStallSeconds)
        endPhoneTalk(true, std::string("No audio from the phone for 0.6 s (network)"));
}

// Works before the gate has opened too: the request is current during the fade and the chime,
// closeMic then finds nothing open, and the raised token stops openAfterChime.
void PAEngine::endMicTalk()
{
    if (!isMicRequest(queue_.current))
        return;
    // A copy, because startNextWaiting replaces queue_.current.
    const PlayRequest talk = *queue_.current;
    closeMic();
    endFeedbackGuard(LiveSource::mic);
    ++playbackID_;
    ended(talk, PlayOutcome::played);
    say("Mic off");
    startNextWaiting();
}

// Closes the stream before the phone is told, so no more of its audio is taken once it hears of
// the end. The reason goes to the phone and, for an interruption, to the log.
void PAEngine::endPhoneTalk(bool interrupted, std::optional<std::string> reason)
{
    if (!isPhoneRequest(queue_.current))
        return;
    const PlayRequest talk = *queue_.current;
    // 1.
    closePhoneStream();
    ++playbackID_;
    // 2.
    if (onRemoteLive)
        onRemoteLive(false, reason);
    // 3.
    endFeedbackGuard(LiveSource::phone);
    // 4.
    ended(talk, interrupted ? PlayOutcome::interrupted : PlayOutcome::played);
    // 5.
    say(interrupted ? "Phone interrupted: " + reason.value_or("") : std::string("Phone off"));
    // 6.
    startNextWaiting();
}

// Closes both live inputs without ending any request. startPlayback and goIdle call it so that no
// live source stays open under the next play.
void PAEngine::closeMic()
{
    if (remoteLiveOpen_)
        closePhoneStream();
    LivePath& live = renderer_->live();
    // The gate is tested beside the flag, so a gate left open is closed even when the flag already
    // says closed.
    if (micOpen_ || live.gate() > 0) {
        live.setGate(0);
        setMicOpen(false);
        if (micTap_)
            micTap_->gateOpen = false;
    }
}

// Does not call onRemoteLive. Callers that end a talk, such as endPhoneTalk and stop(), tell the
// phone themselves.
void PAEngine::closePhoneStream()
{
    executor_.cancel(remoteStallTimer_);
    remoteStallTimer_ = 0;
    renderer_->live().resetPhone();
    setRemoteLiveOpen(false);
}

} // namespace orvane
