// The PA device: choosing it, finding it again at launch and when it comes back, the device
// monitor's events, and Bluetooth speakers (connecting one, the reconnect loop, keep-awake).

#include "Orvane/app/AppModel.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/devices/CAPropertyListener.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/BluetoothDevices.h"

#include <regex>

namespace orvane {

// Keeps three views of the PA device in step: the uid the operator selected, the uid saved in the
// profile, and the device the engine has pinned. selectPADevice is the one path here that pins.
// Launch, device events, zone changes and a finished Bluetooth connection all go through it. When
// the device is absent the selection stays, so a later device-list event can pin it. Bluetooth
// work runs on the background runner, and its results come back to state held in shared pointers,
// because a stop or the model's destruction can happen meanwhile.
struct AppModel::ReconnectLoop {
    std::string address;
    bool cancelled = false;
    std::optional<TaskId> sleep;
};

// Shared by the looks that follow one connection call. connected is kept only to choose the final
// message, because the looks go on even when the call reported failure.
struct AppModel::ConnectRequest {
    PairedSpeaker speaker;
    bool connected = false;
    int looks = 0;
};

void AppModel::refreshChecks()
{
    isolation_->refreshChecks();
}

// ---- choosing the PA device ------------------------------------------------------------------

void AppModel::selectPADevice(const std::optional<std::string>& uid)
{
    // With no uid and nothing pinned this leaves the profile alone, so the uid of a saved device
    // that is merely absent survives.
    setSelectedDeviceUID(uid);
    if (!uid && !engine_->pinnedDeviceUID()) {
        engine_->unpin();
        refreshChecks();
        return;
    }
    const auto profile = store_->currentProfile();
    // An empty deviceUID stands for no device, and restoreSavedDevice reads it that way at launch.
    store_->context().modify(profile, [&](OutputProfile& p) { p.deviceUID = uid.value_or(""); });
    store_->save();
    if (!uid) {
        engine_->unpin();
        refreshChecks();
        return;
    }

    // A zone aggregate that was just created may not be in the monitor's list yet, so it is read
    // straight from the hardware by its object id.
    std::optional<AudioDevice> device = monitor_->device(*uid);
    if (!device && *uid == AudioDevice::zonesAggregateUID && zoneAggregate_.objectID())
        device = AudioDevice::read(services_.hardware, *zoneAggregate_.objectID());
    // Absent device: the engine lets go of the old one, but the selection and the profile keep the
    // new uid. deviceChanged pins it once it is listed.
    if (!device) {
        engine_->unpin();
        refreshChecks();
        return;
    }

    if (auto pinned = engine_->pin(*device); !pinned) {
        const std::string description = describe(pinned.error());
        // The selection goes back to what the engine really holds, so the settings don't show a
        // device that was refused.
        setSelectedDeviceUID(engine_->pinnedDeviceUID());
        setLastError(description);
        log_->add("Pin failed: " + description);
    } else {
        setLastError(std::nullopt);
    }
    refreshChecks();
}

void AppModel::restoreSavedDevice()
{
    // Chain, channel map, zones and isolation are set before any pinning, so the device comes up
    // with the profile's settings already in place.
    const auto profile = store_->currentProfile();
    engine_->setChain(processing(*profile));
    setPresetName(profile->presetName.value_or("Custom"));

    // Anything but exactly two stored entries falls back to the first pair, 0 and 1.
    std::vector<int> map{0, 1};
    if (profile->channelMap.size() == 2)
        map = {int(profile->channelMap[0]), int(profile->channelMap[1])};
    engine_->setChannelMap(map);
    engine_->applyChannelMap();

    reloadZones();

    applyIsolationSettings(*profile);

    if (profile->deviceUID.empty())
        return;
    if (monitor_->device(profile->deviceUID)) {
        selectPADevice(profile->deviceUID);
    } else {
        log_->add("Saved PA device is not connected; waiting for it");
        // Only the selection is set. Nothing is pinned yet, which is the state deviceChanged looks
        // for when a device arrives.
        setSelectedDeviceUID(profile->deviceUID);
    }
}

// ---- device events -----------------------------------------------------------------------------

void AppModel::deviceChanged(AudioDeviceMonitor::Change change)
{
    switch (change) {
    case AudioDeviceMonitor::Change::defaultOutput:
    case AudioDeviceMonitor::Change::defaultSystemOutput: {
        std::string line = "System default changed → " + monitor_->defaultOutputUID().value_or("none") + " / fx " +
            monitor_->defaultSystemOutputUID().value_or("none");
        // The output and system output defaults raise separate events but share one line of text.
        // If both have moved by the first event, the second builds the same line and adds nothing
        // to the log.
        if (line != defaultsLine_)
            log_->add(line);
        defaultsLine_ = std::move(line);
        // Done on either event, even when the log line is unchanged.
        isolation_->reassertDefaults();
        return;
    }
    case AudioDeviceMonitor::Change::defaultInput:
        return;
    case AudioDeviceMonitor::Change::deviceList:
        break;
    }

    engine_->devicesChanged(monitor_->outputDevices());
    if (!zoneOutputs_.empty()) {
        std::vector<std::string> present;
        for (const auto& uid : zoneDeviceUIDs())
            if (monitor_->device(uid))
                present.push_back(uid);
        // Both lists follow zone order, so a plain comparison shows whether a member came or went.
        // With zones on A and B, losing B gives {A} against {A, B}, and the aggregate is worked
        // out again.
        if (present != presentZoneDevices_)
            updateZoneAggregate();
    }
    // Comes after the zone update because that may already have pinned a device, and an existing
    // pin must not be replaced here.
    if (!engine_->pinnedDeviceUID() && selectedDeviceUID_ && !selectedDeviceUID_->empty() &&
        monitor_->device(*selectedDeviceUID_)) {
        log_->add("Saved PA device arrived; pinning it");
        selectPADevice(selectedDeviceUID_);
    }
    refreshChecks();
}

// The operator log says when the sound server went away and when it came back, before the device
// lines these bring.
void AppModel::watchSoundServer()
{
    soundServerListener_ = std::make_unique<CAPropertyListener>(
        services_.hardware, kAudioSystemObject, audioSelector::soundServer, [this] {
            // The state is read when the event arrives, so the one listener reports both the loss
            // and the return.
            log_->add(services_.hardware.serverConnected() ? "Sound server is back; reconnecting"
                                                           : "Sound server went away; waiting for it");
        });
}

// ---- Bluetooth ---------------------------------------------------------------------------------

bool AppModel::keepBluetoothSpeakerAwake() const
{
    // On unless the operator has turned it off; an unset value counts as on.
    return services_.defaults.boolValue("keepBluetoothSpeakerAwake").value_or(true);
}

std::optional<std::string> AppModel::bluetoothAddressIn(const std::string& uid)
{
    // Sound servers name Bluetooth outputs with '_' between the pairs, other systems with '-' or ':'.
    static const std::regex pattern("([0-9A-Fa-f]{2}[-:_]){5}[0-9A-Fa-f]{2}");
    std::smatch match;
    // A search, not a full match: the uid may carry other text before or after the six hex pairs.
    // The result is put in canonical form, so the separator used makes no difference to callers.
    if (!std::regex_search(uid, match, pattern))
        return std::nullopt;
    return canonicalBluetoothAddress(match.str());
}

void AppModel::setKeepAwake()
{
    bool on = false;
    // The keep-awake signal needs a pinned device that is listed, connected over Bluetooth and not
    // missing, with the setting on. Failing any of these sets the volume to 0.
    if (const auto pinned = engine_->pinnedDeviceUID()) {
        const auto device = monitor_->device(*pinned);
        on = device && device->connection == AudioDevice::Connection::bluetooth && keepBluetoothSpeakerAwake() &&
            !engine_->deviceMissing();
    }
    engine_->setKeepAwakeVolume(on ? 1.0f : 0.0f);
}

void AppModel::startBluetoothReconnect()
{
    setKeepAwake();
    const auto pinned = engine_->pinnedDeviceUID();
    // The speaker is present, so a loop still running has nothing left to do.
    if (pinned && !engine_->deviceMissing()) {
        stopBluetoothReconnect();
        return;
    }
    // A pinned device that went missing comes first; with no pin, the saved selection is the one
    // to bring back.
    const auto target = pinned ? pinned : selectedDeviceUID_;
    const auto address = target ? bluetoothAddressIn(*target) : std::nullopt;
    // No loop without a Bluetooth address in the uid, nor in a hosted run. When hosted isn't set,
    // running under unit tests counts as hosted.
    if (!address || services_.hosted.value_or(isRunningUnitTests())) {
        stopBluetoothReconnect();
        return;
    }
    if (reconnect_)
        return; // one loop at a time; it keeps the address it started with
    log_->add("Bluetooth PA missing: trying to reconnect every 15 s");
    reconnect_ = std::make_shared<ReconnectLoop>(ReconnectLoop{*address});
    reconnectAttempt(reconnect_);
}

void AppModel::stopBluetoothReconnect()
{
    if (!reconnect_)
        return;
    // The flag reaches a connection call that is still running, while cancelling the sleep covers
    // the wait between attempts. Both are needed, since the loop is in one or the other.
    reconnect_->cancelled = true;
    if (reconnect_->sleep)
        services_.executor.cancel(*reconnect_->sleep);
    reconnect_.reset();
}

void AppModel::reconnectAttempt(std::shared_ptr<ReconnectLoop> loop)
{
    if (loop->cancelled)
        return;
    // The background part takes only the service pointer and a copy of the address, so it never
    // touches the model from the other thread.
    runInBackground(
        services_.runner,
        [bluetooth = &services_.bluetooth, address = loop->address] {
            return PairedSpeaker::connect(*bluetooth, address);
        },
        [this, loop, alive = std::weak_ptr<bool>(alive_)](bool connected) {
            // A loop stopped while its connection call ran ends here, without acting.
            if (!alive.lock() || loop->cancelled)
                return;
            // The refresh can bring device events that pin the speaker and stop this loop, so the
            // flag is checked again before another wait is scheduled.
            if (connected)
                monitor_->refresh();
            if (loop->cancelled)
                return;
            loop->sleep = services_.executor.postDelayed(kReconnectPeriod, [this, loop] {
                // This task has already fired, so its id is dropped before the next attempt; a
                // stop must not cancel a spent one.
                loop->sleep.reset();
                reconnectAttempt(loop);
            });
        });
}

void AppModel::connectBluetoothSpeaker(const PairedSpeaker& speaker)
{
    setBluetoothStatus("Connecting to " + speaker.name + "…");
    auto request = std::make_shared<ConnectRequest>(ConnectRequest{speaker});
    runInBackground(
        services_.runner,
        [bluetooth = &services_.bluetooth, address = speaker.address] {
            return PairedSpeaker::connect(*bluetooth, address);
        },
        [this, request, alive = std::weak_ptr<bool>(alive_)](bool connected) {
            if (!alive.lock())
                return;
            request->connected = connected;
            connectLook(request);
        });
}

void AppModel::connectLook(std::shared_ptr<ConnectRequest> request)
{
    // The first look comes straight after the connection call. Later ones give the system time to
    // offer the speaker as an output.
    monitor_->refresh();
    const auto& speaker = request->speaker;
    if (const auto found = normalizeBluetoothAddress(speaker.address, monitor_->outputDevices(), speaker.name)) {
        setBluetoothStatus(std::nullopt);
        log_->add("Bluetooth: connected " + speaker.name);
        selectPADevice(found->uid);
        return;
    }
    // Counted before the pause, so kConnectLooks is the total number of looks. If it were 3, looks
    // 1 and 2 would lead to another, and the message would come one pause after the third.
    ++request->looks;
    services_.executor.postDelayed(kConnectLookPause, [this, request, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock())
            return;
        if (request->looks < kConnectLooks) {
            connectLook(request);
            return;
        }
        const auto& name = request->speaker.name;
        setBluetoothStatus(request->connected ? name +
                                   " connected, but this computer didn't offer it as a sound output. Check it's a "
                                   "speaker, not a microphone or keyboard."
                                              : "Couldn't connect to " + name +
                                   ". Switch it on, bring it within a few metres of this computer, and try again.");
    });
}

} // namespace orvane
