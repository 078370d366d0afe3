/*
 * Keeps a cached list of output devices and the UIDs of the default devices in step with the sound
 * server. A property listener leads to listenerFired, which rereads the whole cache and emits the
 * change signals before it hands the change to the owner's callback. Lookups by UID use the cached
 * list and do not query the hardware.
 */
#include "Orvane/devices/AudioDeviceMonitor.h"

#include "Orvane/devices/DeviceProperties.h"

#include <algorithm>

namespace orvane {

AudioDeviceMonitor::AudioDeviceMonitor(AudioHardware& hardware, QObject* parent) : QObject(parent), hardware_(hardware)
{
    refresh();
    const std::pair<std::uint32_t, Change> watched[] = {
        {audioSelector::devices, Change::deviceList},
        {audioSelector::defaultOutputDevice, Change::defaultOutput},
        {audioSelector::defaultSystemOutputDevice, Change::defaultSystemOutput},
        {audioSelector::defaultInputDevice, Change::defaultInput},
    };
    // The listeners die with the monitor, and the hardware never calls a removed listener.
    for (const auto& [selector, change] : watched)
        listeners_.push_back(std::make_unique<CAPropertyListener>(hardware_, kAudioSystemObject, selector,
                                                                  [this, change = change] { listenerFired(change); }));
}

AudioDeviceMonitor::~AudioDeviceMonitor() = default;

void AudioDeviceMonitor::refresh()
{
    auto outputs = AudioDevice::allOutputs(hardware_);
    std::stable_sort(outputs.begin(), outputs.end(),
                     [](const AudioDevice& a, const AudioDevice& b) { return a.name < b.name; });
    outputDevices_ = std::move(outputs);
    // Each signal goes out right after its own field is set, so a directly connected slot here
    // still reads the previous default UIDs. The signals are sent even when the value is
    // unchanged.
    emit outputDevicesChanged();
    defaultOutputUID_ = defaultUID(DefaultDeviceRole::output);
    emit defaultOutputUIDChanged();
    defaultSystemOutputUID_ = defaultUID(DefaultDeviceRole::systemOutput);
    emit defaultSystemOutputUIDChanged();
    defaultInputUID_ = defaultUID(DefaultDeviceRole::input);
    emit defaultInputUIDChanged();
}

// A failed query, no default device and an unreadable device all give nullopt. The hardware is
// read instead of outputDevices_ because a default input need not have output channels.
std::optional<std::string> AudioDeviceMonitor::defaultUID(DefaultDeviceRole role)
{
    auto id = deviceProperty::defaultDevice(hardware_, role);
    if (!id || *id == kAudioNoDevice)
        return std::nullopt;
    auto device = AudioDevice::read(hardware_, *id);
    if (!device)
        return std::nullopt;
    return device->uid;
}

std::optional<AudioDevice> AudioDeviceMonitor::device(std::string_view uid) const
{
    for (const auto& d : outputDevices_)
        if (d.uid == uid)
            return d;
    return std::nullopt;
}

bool AudioDeviceMonitor::hasSilentOutput() const
{
    return device(AudioDevice::silentOutputUID).has_value();
}

void AudioDeviceMonitor::listenerFired(Change change)
{
    refresh();
    if (onChange)
        onChange(change);
}

} // namespace orvane
