// Output pinning, device loss, reconciling and configuration changes.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/platform/AudioOutputStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// Decides which devices may carry the PA. A built-in output passes only while the silent output is
// installed; AirPlay, system-internal devices, groups that include a built-in output and devices
// with no output channel are refused in either case.
bool PAEngine::isUsable(const AudioDevice& d, bool silentOutputPresent)
{
    return d.connection != AudioDevice::Connection::airPlay && !d.includesBuiltIn && d.outputChannels >= 1 &&
        !d.isSystemInternal && (!d.isBuiltIn || silentOutputPresent);
}

// Stops everything, binds the output to the device, rebuilds the zones and starts the stream.
// Success means the start was accepted; isRunning_ says whether the stream runs already. An
// unusable device is refused before anything is stopped, so the former pin keeps playing.
std::expected<void, PinFailure> PAEngine::pin(const AudioDevice& d)
{
    // 1. One refusal for every reason; nothing changes.
    if (!isUsable(d, AudioDevice::silentOutputInstalled(hardware_)))
        return std::unexpected(PinError::builtInNotAllowed(d.name));

    // 2. From here every failure publishes isRunning = false first.
    stop();
    stopStream();

    // 3-4. Bind the output stream to the device.
    if (!output_) {
        setRunning(false);
        return std::unexpected(CoreAudioError::notFound("output audio unit"));
    }
    // The channel count is kept at one or more before it is narrowed to an unsigned number.
    if (auto bound = output_->open(d.uid, std::uint32_t(std::max<std::int64_t>(d.outputChannels, 1))); !bound) {
        setRunning(false);
        return std::unexpected(CoreAudioError::status(bound.error(), "pin output device"));
    }
    // 5. Push-to-talk's input follows the PA device.
    followPinWithMic(d);

    // 6.
    const bool changed = pinnedDeviceUID_ != d.uid || pinnedDeviceName_ != d.name;
    // Stored before the stream starts and kept if the start fails, so that reconcile() can find
    // the device and pin it again.
    pinnedDeviceUID_ = d.uid;
    pinnedDeviceName_ = d.name;
    if (changed)
        emit pinnedDeviceChanged();
    setMissing(false);
    // 7. The device's end shows as a failed stream (a configuration change), which checks
    // whether the device is still there.
    // 8.
    deviceOutputChannels_ = d.outputChannels < 3 ? 2 : int(d.outputChannels);
    pinnedSampleRate_ = d.nominalSampleRate;
    reportedSampleRate_ = 0;
    // 9.
    buildZoneGraph();
    applyChannelMap();
    // 10.
    if (auto started = startStream(); !started) {
        setRunning(false);
        return std::unexpected(CoreAudioError::status(started.error(), "start output"));
    }
    // 11.
    setRunning(output_->isRunning());
    applyChannelMap();
    // 12. An aggregate may need a moment to come up.
    if (!isRunning_ && d.isAggregate)
        for (int delay : {300, 800, 1500})
            executor_.postDelayed(Milliseconds(delay), [this, alive = std::weak_ptr<int>(alive_), d] {
                if (alive.lock())
                    retryStart(d);
            });
    // 13-14.
    const auto rate = static_cast<long long>(std::trunc(d.nominalSampleRate));
    say(fmt::format("Pinned to {} [{}] @ {} Hz, latency {} frames; engine {}", d.name, d.uid, rate,
                    d.outputLatencyFrames, isRunning_ ? "running" : "not running"));
    report({"Pinned to " + d.name, isRunning_ ? SystemEventOutcome::ok : SystemEventOutcome::failed, "System",
            fmt::format("{} Hz · {} ch", rate, d.outputChannels)});
    return {};
}

// One delayed try for a device that was slow to come up. The device is a copy from the time of
// pinning and is compared with the present pin before anything starts.
void PAEngine::retryStart(const AudioDevice& c)
{
    if (output_ && output_->isRunning())
        return;
    if (pinnedDeviceUID_ != c.uid || deviceMissing_)
        return;
    (void)startStream();
    setRunning(output_ && output_->isRunning());
    if (isRunning_)
        say("Engine started on " + c.name + " after a retry");
}

// Ends all plays, stops the stream and forgets the device. It also clears the missing state,
// because with no pin there is nothing to miss.
void PAEngine::unpin()
{
    stop();
    // Read before stopStream(), which would make it false. The log and the report are written only
    // if something was in fact stopped.
    const bool wasRunning = output_ && output_->isRunning();
    stopStream();
    setRunning(false);
    const bool changed = pinnedDeviceUID_ || pinnedDeviceName_;
    pinnedDeviceUID_.reset();
    pinnedDeviceName_.reset();
    if (changed)
        emit pinnedDeviceChanged();
    setMissing(false);
    if (wasRunning) {
        say("Engine stopped; no output pinned");
        report({"Output deselected", SystemEventOutcome::ok, "Operator", "Engine stopped"});
    }
}

namespace {

// Why an output did not start, and what to do, in the operator's words.
std::string startFailureText(const std::string& name, OSStatus status)
{
    // Both bad-device codes mean the server no longer knows the output, so they share a text; any
    // code not listed is described as a refusal.
    switch (status) {
    case audioStatus::notRunning:
        return "The PA output " + name +
            " did not start: the sound server did not answer in time. Check that the computer's sound server "
            "runs, then choose " +
            name + " again (Settings ▸ Speakers).";
    case audioStatus::badDevice:
    case audioStatus::badObject:
        return "The PA output " + name +
            " did not start: the sound server no longer offers it. Check that it is plugged in and switched on, "
            "then choose it again (Settings ▸ Speakers).";
    default:
        return "The PA output " + name +
            " did not start: the sound server refused it. Choose it again (Settings ▸ Speakers); if it keeps "
            "failing, restart the sound server.";
    }
}

} // namespace

// Handles a start that failed after startStream() had accepted it. The pin is kept with isRunning_
// false, which is the state in which the next device change makes reconcile() pin again. A missing
// device is skipped, since outputLost has already ended its plays.
void PAEngine::outputStartFailed(OSStatus status)
{
    if (!pinnedDeviceUID_ || deviceMissing_)
        return;
    const std::string name = pinnedDeviceName_.value_or("device");
    const std::string text = startFailureText(name, status);
    // Every request gets its outcome before the stream is stopped and the operator is told.
    abandonAll(PlayOutcome::failedEngine);
    stopStream();
    setRunning(false);
    say("Output did not start: " + text);
    report({"Pinned to " + name, SystemEventOutcome::failed, "System", text});
    emit outputDidNotStart(QString::fromStdString(text));
}

// Asks whether the pinned device is still there and alive. A failed query counts as not alive, and
// having no pin is treated as a loss.
void PAEngine::checkOutputAlive()
{
    if (!pinnedDeviceUID_) {
        outputLost();
        return;
    }
    auto device = AudioDevice::find(hardware_, *pinnedDeviceUID_);
    if (!device || !hardware_.deviceIsAlive(device->id).value_or(false))
        outputLost();
}

// Runs once for each loss: later notices find deviceMissing_ set and return. The pin is kept, so
// the device is recognised by its UID when it comes back.
void PAEngine::outputLost()
{
    if (deviceMissing_)
        return;
    // Set before the requests are ended, so a play begun in answer to one of those endings is
    // refused as a missing device.
    setMissing(true);
    abandonAll(PlayOutcome::failedDeviceMissing);
    stopStream();
    setRunning(false);
    say("OUTPUT MISSING: " + pinnedDeviceName_.value_or("device") + " is gone");
    report({"Output device lost", SystemEventOutcome::failed, "System",
            pinnedDeviceName_.value_or("Device") + " disappeared"});
}

// Ends every request with one outcome and without a fade, because the output is going away. All
// lists are emptied before the outcomes are reported.
void PAEngine::abandonAll(PlayOutcome outcome)
{
    auto playing = std::move(zoneScheduler_.playing);
    auto held = std::move(zoneScheduler_.held);
    zoneScheduler_.playing.clear();
    zoneScheduler_.held.clear();
    for (const auto& request : playing)
        endZoneJob(request.id, outcome, false);
    for (const auto& request : held)
        ended(request, outcome);
    auto current = std::move(queue_.current);
    auto waiting = std::move(queue_.waiting);
    // Needed after the move: a moved-from optional still holds a value, and the queue would go on
    // looking occupied.
    queue_.current.reset();
    queue_.waiting.clear();
    // Completions and fade steps of the abandoned play now carry an old token and are ignored.
    ++playbackID_;
    if (current)
        ended(*current, outcome);
    for (const auto& request : waiting)
        ended(request, outcome);
    goIdle();
}

// Decides without touching the engine. An absent device is marked missing once; a usable one that
// is missing or not running is pinned again; anything else is left alone. For example, a device
// that is listed while the engine runs on it gives no action.
PAEngine::Reconcile PAEngine::reconcile(const std::vector<AudioDevice>& devices,
                                        const std::optional<std::string>& pinnedUID, bool deviceMissing, bool isRunning)
{
    if (!pinnedUID)
        return {};
    const auto match =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == *pinnedUID; });
    // When the loss is known already nothing is done, so repeated device lists do not report it
    // again.
    if (match == devices.end())
        return {deviceMissing ? ReconcileAction::none : ReconcileAction::markMissing, std::nullopt};
    // Taken from the list given and not asked of the hardware, so the whole decision rests on one
    // state of the devices.
    const bool silentPresent = std::any_of(devices.begin(), devices.end(),
                                           [](const AudioDevice& d) { return d.uid == AudioDevice::silentOutputUID; });
    if (!isUsable(*match, silentPresent))
        return {};
    if (deviceMissing || !isRunning)
        return {ReconcileAction::repin, *match};
    return {};
}

void PAEngine::devicesChanged(const std::vector<AudioDevice>& devices)
{
    const Reconcile decision = reconcile(devices, pinnedDeviceUID_, deviceMissing_, isRunning_);
    switch (decision.action) {
    case ReconcileAction::none:
        return;
    case ReconcileAction::markMissing:
        outputLost();
        return;
    case ReconcileAction::repin: {
        // reconcile() fills in the device whenever it answers repin, so the optional holds a value
        // here.
        const AudioDevice& d = *decision.device;
        say("Device " + d.name + " reappeared; re-pinning");
        report({"Output device reconnected", SystemEventOutcome::restored, "System",
                d.name + " came back; re-pinned by UID"});
        if (auto pinned = pin(d); !pinned) {
            const std::string why = describe(pinned.error());
            say("Re-pin failed: " + why);
            report({"Re-pin failed", SystemEventOutcome::failed, "System", why});
        }
        return;
    }
    }
}

// A changed format is met by pinning the device again from the start. If the device has gone, this
// is a loss and nothing is pinned.
void PAEngine::configurationChanged()
{
    if (!pinnedDeviceUID_ || deviceMissing_)
        return;
    auto device = AudioDevice::find(hardware_, *pinnedDeviceUID_);
    if (!device || !hardware_.deviceIsAlive(device->id).value_or(false)) {
        outputLost();
        return;
    }
    say("Engine configuration changed; re-pinning " + device->name);
    // Read before stop(), which clears isPlaying_; both the report and the last log line need the
    // earlier state.
    const bool wasPlaying = isPlaying_;
    report({"Output format changed", SystemEventOutcome::warning, "System",
            "Re-pinned " + device->name + (wasPlaying ? "; playback interrupted" : "")});
    // The graph is reconnected only after the plays have been told to stop. pin() calls stop()
    // again and finds nothing left to end.
    stop();
    connectGraph();
    if (auto pinned = pin(*device); !pinned) {
        setRunning(false);
        say("Restart failed: " + describe(pinned.error()));
    }
    if (wasPlaying)
        say("Playback was interrupted by the configuration change");
}

} // namespace orvane
