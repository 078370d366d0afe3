/*
 * Plays the part of an audio server on top of a plain list of devices. Most AudioHardware calls
 * pass through enter, which records them and may answer with a scripted failure, and only then
 * look at the device list. Edits to the list and the defaults go through notify, which calls
 * deliver at once or posts it to the executor, and deliver runs the matching listeners. Calls that
 * change things reuse the test-side edits: setDefaultDevice ends in setDefaultExternally,
 * createAggregate in plug and destroyAggregate in unplug, so both routes report changes alike.
 */
#include "Orvane/platform/sim/SimulatedAudioHardware.h"

#include "Orvane/base/MainExecutor.h"

#include <algorithm>
#include <utility>

namespace orvane {

SimulatedAudioHardware::SimulatedAudioHardware(MainExecutor* executor) : executor_(executor)
{
}

// Notifications already posted check this flag, so those that run later do nothing instead of
// using a destroyed object.
SimulatedAudioHardware::~SimulatedAudioHardware()
{
    *alive_ = false;
}

// --- the table -----------------------------------------------------------------------------

AudioObjectID SimulatedAudioHardware::plug(SimulatedDevice device)
{
    // An id of 0 or one already in use is replaced. Starting from nextID_ = 100, a device with id
    // 0 gets 100; one asking for 250 keeps it and moves nextID_ to 251; a second one asking for
    // 250 gets 251.
    if (device.id == 0 || find(device.id))
        device.id = nextID_;
    nextID_ = std::max(nextID_, device.id + 1);
    const AudioObjectID id = device.id;
    devices_.push_back(std::move(device));
    notify(audioSelector::devices);
    // Fills only the defaults that are empty, so plugging in a device never takes a role from
    // another. An output-only device leaves the input default as it was.
    for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput, DefaultDeviceRole::input}) {
        if (defaultSlot(role) == kAudioNoDevice && canServe(devices_.back(), role)) {
            defaultSlot(role) = id;
            notify(defaultDeviceSelector(role));
        }
    }
    return id;
}

void SimulatedAudioHardware::unplug(AudioObjectID id)
{
    const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.id == id; });
    if (it == devices_.end())
        return;
    devices_.erase(it);
    notify(audioSelector::devices);
    for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput, DefaultDeviceRole::input}) {
        if (defaultSlot(role) != id)
            continue;
        // The device is already erased here, so the search cannot pick it again. Devices are tried
        // in the order they were plugged in.
        const auto next =
            std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return canServe(d, role); });
        defaultSlot(role) = next == devices_.end() ? kAudioNoDevice : next->id;
        notify(defaultDeviceSelector(role));
    }
}

// The id is stored without checking that the device exists or can serve the role; setDefaultDevice
// makes those checks. Setting the current default again reports nothing.
void SimulatedAudioHardware::setDefaultExternally(DefaultDeviceRole role, AudioObjectID device)
{
    if (defaultSlot(role) == device)
        return;
    defaultSlot(role) = device;
    notify(defaultDeviceSelector(role));
}

// Skips the ownership rules of setHogModeOwner, so a test can put any process in charge. An
// unknown device is ignored.
void SimulatedAudioHardware::holdHogMode(AudioObjectID device, std::int32_t pid)
{
    if (auto* d = find(device))
        d->hogOwner = pid;
}

void SimulatedAudioHardware::setHogModeSettable(AudioObjectID device, bool settable)
{
    if (auto* d = find(device))
        d->hogModeSettable = settable;
}

void SimulatedAudioHardware::setNominalSampleRate(AudioObjectID device, double rate)
{
    if (auto* d = find(device))
        d->nominalSampleRate = rate;
}

// A rule for one device and a rule for any object are separate entries, so removing one leaves the
// other in force.
void SimulatedAudioHardware::setFailure(HardwareCall call, OSStatus status, std::optional<AudioObjectID> object)
{
    if (status == 0)
        failures_.erase({call, object});
    else
        failures_[{call, object}] = status;
}

// The pointer goes into the device vector, so it holds only until the next plug or unplug. An
// unknown id gives null.
const SimulatedDevice* SimulatedAudioHardware::device(AudioObjectID id) const
{
    const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.id == id; });
    return it == devices_.end() ? nullptr : &*it;
}

// A device without a uid matches no string, not even an empty one. If several share a uid, the
// first one plugged in wins.
AudioObjectID SimulatedAudioHardware::idOf(std::string_view uid) const
{
    for (const auto& d : devices_)
        if (d.uid == uid)
            return d.id;
    return kAudioNoDevice;
}

std::size_t SimulatedAudioHardware::count(HardwareCall call) const
{
    return std::size_t(std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.call == call; }));
}

SimulatedDevice* SimulatedAudioHardware::find(AudioObjectID id)
{
    return const_cast<SimulatedDevice*>(std::as_const(*this).device(id));
}

// The call is recorded before the failure lookup, so failed calls count too. A rule for this very
// object wins over the rule for any object.
OSStatus SimulatedAudioHardware::enter(HardwareCall call, AudioObjectID object)
{
    calls_.push_back({call, object});
    if (auto it = failures_.find({call, object}); it != failures_.end())
        return it->second;
    if (auto it = failures_.find({call, std::nullopt}); it != failures_.end())
        return it->second;
    return 0;
}

// Both output roles need at least one output channel, and input needs an input channel; a device
// with 2 outputs and 0 inputs serves the first two only.
bool SimulatedAudioHardware::canServe(const SimulatedDevice& device, DefaultDeviceRole role) const
{
    return role == DefaultDeviceRole::input ? device.inputChannels > 0 : device.outputChannels > 0;
}

// Returns a reference, so callers both read and assign the default through it.
AudioObjectID& SimulatedAudioHardware::defaultSlot(DefaultDeviceRole role)
{
    switch (role) {
    case DefaultDeviceRole::output:
        return defaultOutput_;
    case DefaultDeviceRole::systemOutput:
        return defaultSystemOutput_;
    case DefaultDeviceRole::input:
        break;
    }
    return defaultInput_;
}

void SimulatedAudioHardware::notify(std::uint32_t selector)
{
    if (!executor_) {
        deliver(selector);
        return;
    }
    // The weak pointer lets the posted task find out whether the object still exists before it
    // touches any member through this.
    executor_->post([this, selector, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a)
            deliver(selector);
    });
}

void SimulatedAudioHardware::deliver(std::uint32_t selector)
{
    // The ids are collected first because listeners may add or remove others while they run, which
    // would upset a loop over the map. One added during the round waits for the next change. Only
    // listeners registered on the system object match.
    std::vector<ListenerID> due;
    for (const auto& [id, l] : listeners_)
        if (l.object == kAudioSystemObject && l.selector == selector)
            due.push_back(id);
    for (ListenerID id : due) {
        // A listener removed by an earlier one in this round is skipped.
        auto it = listeners_.find(id);
        if (it == listeners_.end())
            continue;
        // Runs a copy, since a listener that removes itself would otherwise destroy the function
        // while it is executing.
        auto changed = it->second.changed;
        changed();
    }
}

// --- AudioHardware -------------------------------------------------------------------------

#define SIM_ENTER(call, object)                                                                                        \
    if (OSStatus failed = enter(HardwareCall::call, object); failed != 0)                                              \
    return std::unexpected(failed)
// Leaves the device in a local named d for the code that follows. A scripted failure is returned
// before the lookup, so it wins over badObject even for an unknown id. It expands to several
// statements and so cannot be the body of an unbraced if.
#define SIM_DEVICE(call, id)                                                                                           \
    SIM_ENTER(call, id);                                                                                               \
    SimulatedDevice* d = find(id);                                                                                     \
    if (!d)                                                                                                            \
    return std::unexpected(audioStatus::badObject)

HardwareResult<std::vector<AudioObjectID>> SimulatedAudioHardware::deviceIDs()
{
    SIM_ENTER(deviceIDs, kAudioSystemObject);
    std::vector<AudioObjectID> ids;
    for (const auto& d : devices_)
        ids.push_back(d.id);
    return ids;
}

HardwareResult<std::optional<std::string>> SimulatedAudioHardware::deviceUID(AudioObjectID id)
{
    SIM_DEVICE(deviceUID, id);
    return d->uid;
}

HardwareResult<std::optional<std::string>> SimulatedAudioHardware::deviceName(AudioObjectID id)
{
    SIM_DEVICE(deviceName, id);
    return d->name;
}

HardwareResult<std::int64_t> SimulatedAudioHardware::channelCount(AudioObjectID id, AudioScope scope)
{
    SIM_DEVICE(channelCount, id);
    // Channels are counted per direction, so the global scope has no answer.
    if (scope == AudioScope::global)
        return std::unexpected(audioStatus::unknownProperty);
    return scope == AudioScope::output ? d->outputChannels : d->inputChannels;
}

HardwareResult<std::uint32_t> SimulatedAudioHardware::transportType(AudioObjectID id)
{
    SIM_DEVICE(transportType, id);
    return d->transportType;
}

HardwareResult<bool> SimulatedAudioHardware::isHidden(AudioObjectID id)
{
    SIM_DEVICE(isHidden, id);
    return d->isHidden;
}

HardwareResult<double> SimulatedAudioHardware::nominalSampleRate(AudioObjectID id)
{
    SIM_DEVICE(nominalSampleRate, id);
    return d->nominalSampleRate;
}

HardwareResult<std::uint32_t> SimulatedAudioHardware::outputLatencyFrames(AudioObjectID id)
{
    SIM_DEVICE(outputLatencyFrames, id);
    if (d->outputChannels <= 0)
        return std::unexpected(audioStatus::unknownProperty);
    return d->outputLatencyFrames;
}

HardwareResult<std::vector<AudioObjectID>> SimulatedAudioHardware::activeSubDevices(AudioObjectID id)
{
    SIM_DEVICE(activeSubDevices, id);
    if (d->transportType != audioTransport::aggregate)
        return std::unexpected(audioStatus::unknownProperty);
    // Members are kept by id and may have been unplugged since: an aggregate of 100 and 101
    // reports only 101 once 100 is gone.
    std::vector<AudioObjectID> present;
    for (AudioObjectID sub : d->subDevices)
        if (find(sub))
            present.push_back(sub);
    return present;
}

HardwareResult<AudioObjectID> SimulatedAudioHardware::defaultDevice(DefaultDeviceRole role)
{
    SIM_ENTER(defaultDevice, kAudioSystemObject);
    return defaultSlot(role);
}

HardwareResult<void> SimulatedAudioHardware::setDefaultDevice(DefaultDeviceRole role, AudioObjectID id)
{
    SIM_ENTER(setDefaultDevice, id);
    const SimulatedDevice* d = find(id);
    if (!d)
        return std::unexpected(audioStatus::badObject);
    if (!canServe(*d, role))
        return std::unexpected(audioStatus::badDevice);
    // Choosing the device that is already the default succeeds without a notification.
    setDefaultExternally(role, id);
    return {};
}

// There is no way to return an error here, so a scripted failure and an unknown device both read
// as false.
bool SimulatedAudioHardware::hasSettableOutputControl(AudioObjectID id, OutputControl control)
{
    if (enter(HardwareCall::hasSettableOutputControl, id) != 0)
        return false;
    const SimulatedDevice* d = find(id);
    if (!d || d->outputChannels <= 0)
        return false;
    return control == OutputControl::mute ? d->muteSettable : d->volumeSettable;
}

HardwareResult<bool> SimulatedAudioHardware::outputMute(AudioObjectID id)
{
    SIM_DEVICE(outputMute, id);
    if (!d->muteSettable || d->outputChannels <= 0)
        return std::unexpected(audioStatus::unknownProperty);
    return d->muted;
}

HardwareResult<void> SimulatedAudioHardware::setOutputMute(AudioObjectID id, bool muted)
{
    SIM_DEVICE(setOutputMute, id);
    if (!d->muteSettable || d->outputChannels <= 0)
        return std::unexpected(audioStatus::unknownProperty);
    d->muted = muted;
    return {};
}

HardwareResult<float> SimulatedAudioHardware::outputVolume(AudioObjectID id)
{
    SIM_DEVICE(outputVolume, id);
    if (!d->volumeSettable || d->outputChannels <= 0)
        return std::unexpected(audioStatus::unknownProperty);
    return d->volume;
}

HardwareResult<void> SimulatedAudioHardware::setOutputVolume(AudioObjectID id, float volume)
{
    SIM_DEVICE(setOutputVolume, id);
    if (!d->volumeSettable || d->outputChannels <= 0)
        return std::unexpected(audioStatus::unknownProperty);
    // Written as a negated range check so that NaN is refused as well; both 0 and 1 are accepted.
    if (!(volume >= 0.0f && volume <= 1.0f))
        return std::unexpected(audioStatus::illegalOperation);
    d->volume = volume;
    return {};
}

// Does not go through enter, so this query is neither recorded nor open to scripted failures.
bool SimulatedAudioHardware::hasSettableHogMode(AudioObjectID id)
{
    const SimulatedDevice* d = find(id);
    return d && d->hogModeSettable;
}

HardwareResult<std::int32_t> SimulatedAudioHardware::hogModeOwner(AudioObjectID id)
{
    SIM_DEVICE(hogModeOwner, id);
    return d->hogOwner;
}

HardwareResult<void> SimulatedAudioHardware::setHogModeOwner(AudioObjectID id, std::int32_t pid)
{
    SIM_DEVICE(setHogModeOwner, id);
    if (!d->hogModeSettable)
        return std::unexpected(audioStatus::illegalOperation);
    // Only a free device can be taken, and only its owner can let it go.
    if (d->hogOwner != -1 && d->hogOwner != processID_)
        return std::unexpected(audioStatus::illegalOperation);
    // A process can claim the device only for itself. With process 4242, a free device accepts
    // 4242, and a later -1 frees it again; passing 77 is refused in either state.
    if (pid != -1 && pid != processID_)
        return std::unexpected(audioStatus::illegalOperation);
    d->hogOwner = pid;
    return {};
}

HardwareResult<AudioObjectID> SimulatedAudioHardware::createAggregate(const AggregateDescription& description)
{
    SIM_ENTER(createAggregate, kAudioSystemObject);
    // Needs at least one member and a uid that no plugged device has.
    if (description.subDevices.empty() || idOf(description.uid) != kAudioNoDevice)
        return std::unexpected(audioStatus::illegalOperation);
    SimulatedDevice aggregate;
    aggregate.uid = description.uid;
    aggregate.name = description.name;
    aggregate.transportType = audioTransport::aggregate;
    // Adds up the members' channels, so two devices with 2 outputs each give 4. The rate comes
    // from the member named by masterUID; if none matches, the default of 48000 stays. An unknown
    // member returns before anything is recorded or plugged.
    for (const auto& sub : description.subDevices) {
        const SimulatedDevice* member = device(idOf(sub.uid));
        if (!member)
            return std::unexpected(audioStatus::badDevice);
        aggregate.subDevices.push_back(member->id);
        aggregate.outputChannels += member->outputChannels;
        aggregate.inputChannels += member->inputChannels;
        if (sub.uid == description.masterUID)
            aggregate.nominalSampleRate = member->nominalSampleRate;
    }
    created_.push_back(description);
    // Going through plug gives the aggregate its id, reports the new device list and lets it fill
    // an empty default.
    return plug(std::move(aggregate));
}

HardwareResult<void> SimulatedAudioHardware::destroyAggregate(AudioObjectID id)
{
    SIM_DEVICE(destroyAggregate, id);
    if (d->transportType != audioTransport::aggregate)
        return std::unexpected(audioStatus::badDevice);
    // Unplugging erases the device, so d must not be used after this.
    unplug(id);
    return {};
}

#undef SIM_DEVICE
#undef SIM_ENTER

// Ids only count up and are not reused, so an old id cannot remove a newer listener.
ListenerID SimulatedAudioHardware::addPropertyListener(AudioObjectID object, std::uint32_t selector,
                                                       std::function<void()> changed)
{
    const ListenerID id = nextListener_++;
    listeners_[id] = Listener{object, selector, std::move(changed)};
    return id;
}

void SimulatedAudioHardware::removePropertyListener(ListenerID listener)
{
    listeners_.erase(listener);
}

} // namespace orvane
