/*
 * Keeps the monitor's stored settings and turns them into a running output or a stated problem.
 * `start` is the one path to sound: it stops what runs, picks a device through `resolve`, starts
 * the MonitorOutput and, once that succeeds, gives its ring to the engine's sink for the program
 * tap to fill. Changes of loudness go through `applyGain` and leave the stream alone, while a new
 * device or a changed device scene goes through `start` again. Posted and delayed tasks hold a
 * weak reference to `alive_` and do nothing once the controller is gone.
 */
#include "Orvane/engine/MonitorController.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/DeviceProperties.h"
#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/PAEngine.h"

#include <algorithm>
#include <cmath>

namespace orvane {

MonitorController::MonitorController(PAEngine& engine, AudioDeviceMonitor& devices, AudioHardware& hardware,
                                     Defaults& defaults, MainExecutor& executor,
                                     MonitorOutput::StreamFactory makeStream, QObject* parent)
    : QObject(parent),
      engine_(engine),
      devices_(devices),
      hardware_(hardware),
      defaults_(defaults),
      executor_(executor),
      output_(std::make_unique<MonitorOutput>(
          std::make_shared<MonitorRing>(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill),
          std::move(makeStream)))
{
    levelDB_ = defaults_.doubleValue(kLevelKey).value_or(-6.0);
    // A stored NaN or infinity would pass through the gain into the samples, so it counts as a
    // missing value.
    if (!std::isfinite(levelDB_))
        levelDB_ = -6.0;
    dimWhileMicOpen_ = defaults_.boolValue(kDimKey).value_or(true);
    rememberOn_ = defaults_.boolValue(kRememberKey).value_or(false);
    deviceUID_ = defaults_.stringValue(kDeviceKey).value_or("");

    connect(&engine_, &PAEngine::pinnedDeviceChanged, this, &MonitorController::deviceSceneChanged);
    connect(&devices_, &AudioDeviceMonitor::outputDevicesChanged, this, &MonitorController::deviceSceneChanged);
    connect(&devices_, &AudioDeviceMonitor::defaultOutputUIDChanged, this, &MonitorController::deviceSceneChanged);
    // The values as they stand count as the first change: a monitor that is on restarts 200 ms
    // after creation.
    deviceSceneChanged();

    // setOn stores the last state whether or not it is to be remembered, so both keys must be true
    // here. No signal is needed, as nothing can be connected yet.
    if (rememberOn_ && defaults_.boolValue(kWasOnKey).value_or(false)) {
        isOn_ = true;
        defaults_.set(kWasOnKey, true);
        start();
    }
}

MonitorController::~MonitorController()
{
    // Expires first, so that tasks already posted find nothing to lock. stopOutput then takes the
    // ring back from the sink, which belongs to the engine and lives on.
    alive_.reset();
    executor_.cancel(restartTask_);
    stopOutput();
}

void MonitorController::setOn(bool on)
{
    const bool changed = on != isOn_;
    isOn_ = on;
    defaults_.set(kWasOnKey, on);
    if (changed)
        emit isOnChanged();
    // Runs even when the monitor was on already, so switching on again is a retry after a failed
    // start.
    if (on) {
        start();
    } else {
        stopOutput();
        setProblem(std::nullopt);
    }
}

void MonitorController::setLevelDB(double db)
{
    defaults_.set(kLevelKey, db);
    if (db != levelDB_) {
        levelDB_ = db;
        emit levelDBChanged();
    }
    applyGain();
}

void MonitorController::setMuted(bool muted)
{
    if (muted != muted_) {
        muted_ = muted;
        emit mutedChanged();
    }
    applyGain();
}

void MonitorController::setDimWhileMicOpen(bool dim)
{
    defaults_.set(kDimKey, dim);
    if (dim != dimWhileMicOpen_) {
        dimWhileMicOpen_ = dim;
        emit dimWhileMicOpenChanged();
    }
    applyGain();
}

void MonitorController::setRememberOn(bool remember)
{
    defaults_.set(kRememberKey, remember);
    if (remember != rememberOn_) {
        rememberOn_ = remember;
        emit rememberOnChanged();
    }
}

void MonitorController::setDeviceUID(const std::string& uid)
{
    defaults_.set(kDeviceKey, uid);
    if (uid != deviceUID_) {
        deviceUID_ = uid;
        emit deviceUIDChanged();
    }
    if (isOn_)
        start();
}

void MonitorController::setMicOpen(bool open)
{
    if (open == micOpen_)
        return;
    micOpen_ = open;
    // The task reads micOpen_ when it runs, so an open and a close within one turn leave both
    // tasks setting the gain for a closed microphone.
    executor_.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            applyGain();
    });
}

void MonitorController::deviceSceneChanged()
{
    // Cancelling the waiting task begins the delay anew: changes at 0, 150 and 300 ms give one
    // restart at 500 ms. isOn_ is read when the task runs, so a monitor switched off meanwhile
    // stays off.
    executor_.cancel(restartTask_);
    restartTask_ =
        executor_.postDelayed(Milliseconds(kDebounceMilliseconds), [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock() && isOn_)
                start();
        });
}

void MonitorController::start()
{
    stopOutput();
    const Resolution resolution = resolvedDevice();
    if (!resolution.device) {
        // isOn_ stays true, so a later change of the devices tries again, for example when the
        // missing one is plugged in.
        setProblem(resolution.problem);
        return;
    }
    const AudioDevice& device = *resolution.device;
    // This runs inside the failing stream's own event handler, and stopping destroys that stream,
    // so the stop is posted. A restart may have put another stream in its place by then; the
    // pointer comparison leaves that one playing.
    output_->onStartFailed = [this](const MonitorOutput::OutputError& error) {
        setProblem(error.description());
        executor_.post([this, alive = std::weak_ptr<int>(alive_), failed = output_->stream()] {
            if (alive.lock() && output_->stream() == failed)
                stopOutput();
        });
    };
    if (auto started = output_->start(device.uid, kSampleRate); !started) {
        setProblem(started.error().description());
        return;
    }
    engine_.monitorSink().setRing(output_->ring());

    // A muted device is still played on, and the text only warns. Without a warning, setProblem
    // clears what an earlier start left.
    std::optional<std::string> warning;
    if (device.canMute(hardware_)) {
        if (auto mute = deviceProperty::outputMute(hardware_, device.id); mute && *mute)
            warning = device.name + kMutedSuffix;
    }
    setProblem(std::move(warning));
    applyGain();
}

void MonitorController::stopOutput()
{
    engine_.monitorSink().setRing(nullptr);
    output_->stop();
}

void MonitorController::applyGain()
{
    output_->setGain(gainFor(levelDB_, dimWhileMicOpen_, micOpen_, muted_));
}

// Decibels become an amplitude factor: -6 dB gives about 0.50, and with the dim in force -24 dB
// gives about 0.063. Mute wins over both and gives exactly 0.
float MonitorController::gainFor(double levelDB, bool dimWhileMicOpen, bool micOpen, bool muted)
{
    if (muted)
        return 0.0f;
    float db = float(levelDB);
    if (dimWhileMicOpen && micOpen)
        db -= float(kDimDB);
    return std::pow(10.0f, db / 20.0f);
}

std::vector<AudioDevice> MonitorController::candidates() const
{
    const auto pa = engine_.pinnedDeviceUID();
    const auto members = engine_.memberUIDs();
    std::vector<AudioDevice> offered;
    for (const AudioDevice& device : devices_.outputDevices()) {
        if ((pa && device.uid == *pa) || device.isSystemInternal ||
            device.connection == AudioDevice::Connection::airPlay || device.uid == AudioDevice::zonesAggregateUID ||
            std::ranges::find(members, device.uid) != members.end())
            continue;
        offered.push_back(device);
    }
    return offered;
}

MonitorController::Resolution MonitorController::resolvedDevice() const
{
    return resolve(deviceUID_, devices_.outputDevices(), engine_.pinnedDeviceUID(), engine_.memberUIDs());
}

MonitorController::Resolution MonitorController::resolve(const std::string& deviceUID,
                                                         const std::vector<AudioDevice>& outputs,
                                                         const std::optional<std::string>& paUID,
                                                         const std::vector<std::string>& memberUIDs)
{
    const AudioDevice* chosen = nullptr;
    if (!deviceUID.empty()) {
        auto found = std::ranges::find(outputs, deviceUID, &AudioDevice::uid);
        if (found == outputs.end())
            return {std::nullopt, kDeviceMissingText};
        chosen = &*found;
    } else {
        // The pointers refer into `outputs`, which stays put during the call; the result holds a
        // copy of the device.
        std::vector<const AudioDevice*> builtIn;
        for (const AudioDevice& device : outputs)
            if (device.isBuiltIn && device.outputChannels > 0)
                builtIn.push_back(&device);
        if (builtIn.empty())
            return {std::nullopt, kNoBuiltInText};
        chosen = builtIn.front();
        // With built-in outputs A and B and the PA on A, this picks B. With A alone the choice
        // stays A, and the check below answers that it is the PA device, which tells more than "no
        // built-in output".
        if (paUID) {
            auto other = std::ranges::find_if(builtIn, [&](const AudioDevice* d) { return d->uid != *paUID; });
            if (other != builtIn.end())
                chosen = *other;
        }
    }
    if (chosen->connection == AudioDevice::Connection::airPlay)
        return {std::nullopt, kNetworkSpeakerText};
    if (paUID && *paUID == chosen->uid)
        return {std::nullopt, kIsPAText};
    if (std::ranges::find(memberUIDs, chosen->uid) != memberUIDs.end())
        return {std::nullopt, kIsZoneText};
    return {*chosen, std::nullopt};
}

const std::shared_ptr<MonitorRing>& MonitorController::ring() const
{
    return output_->ring();
}

void MonitorController::setProblem(std::optional<std::string> problem)
{
    // `start` sets the problem on each restart, so an unchanged text must not signal again.
    if (problem == problem_)
        return;
    problem_ = std::move(problem);
    emit problemChanged();
}

} // namespace orvane
