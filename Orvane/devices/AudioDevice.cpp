/*
 * Turns the properties read from the audio hardware into plain device records and chooses among
 * them. The readers all go through fromProperties(), which settles the flags (built-in, internal,
 * aggregate, with a built-in member) that paCandidates() and fallbackOutput() later filter by.
 * Those two work on a list passed in and do not touch the hardware. A record is a snapshot: later
 * changes to the device do not reach it, while the mute, volume, default and hog calls ask the
 * hardware afresh through the stored id.
 */
#include "Orvane/devices/AudioDevice.h"

#include "Orvane/devices/DeviceProperties.h"

#include <algorithm>
#include <functional>

namespace orvane {

AudioDevice::Connection AudioDevice::connectionFrom(std::uint32_t transport)
{
    // DisplayPort counts as HDMI and Bluetooth LE as Bluetooth, so the labels below name them that
    // way. Built-in and aggregate devices end up as `other` and are told apart by their own flags.
    switch (transport) {
    case audioTransport::usb:
        return Connection::usb;
    case audioTransport::bluetooth:
    case audioTransport::bluetoothLE:
        return Connection::bluetooth;
    case audioTransport::airPlay:
        return Connection::airPlay;
    case audioTransport::hdmi:
    case audioTransport::displayPort:
        return Connection::hdmi;
    default:
        return Connection::other;
    }
}

namespace {

// A record from the properties read, in the order of the reading rules; null when the uid or
// the name is missing. `batch`: the list the properties came from, where the transport types
// of an aggregate's members are found without asking again.
std::optional<AudioDevice> fromProperties(AudioHardware& hw, const DeviceProperties& p,
                                          const std::vector<DeviceProperties>* batch)
{
    // Each property can fail to be read or be read as absent, hence the two tests; the double
    // dereference below relies on both.
    if (!p.uid || !*p.uid || !p.name || !*p.name)
        return std::nullopt;

    AudioDevice device;
    device.id = p.id;
    device.uid = **p.uid;
    device.name = **p.name;
    // A count that cannot be read becomes 0, which keeps the device out of allOutputs() and both
    // choosers.
    device.outputChannels = p.outputChannels.value_or(0);
    device.inputChannels = p.inputChannels.value_or(0);

    const std::uint32_t transport = p.transportType.value_or(audioTransport::unknown);
    device.isBuiltIn = transport == audioTransport::builtIn;
    device.connection = AudioDevice::connectionFrom(transport);

    // Hidden devices and the silent output are internal whatever their transport. An aggregate is
    // internal only by the prefix of its name, so one the user made stays on offer.
    if (p.isHidden.value_or(false))
        device.isSystemInternal = true;
    else if (device.uid == AudioDevice::silentOutputUID)
        device.isSystemInternal = true;
    else if (transport == audioTransport::aggregate)
        device.isSystemInternal = device.name.starts_with(AudioDevice::defaultDeviceAggregatePrefix);

    device.nominalSampleRate = p.nominalSampleRate.value_or(0);
    device.isAggregate = transport == audioTransport::aggregate;

    if (device.isAggregate && device.uid != AudioDevice::demoBoxUID) {
        auto transportOf = [&](AudioObjectID member) -> HardwareResult<std::uint32_t> {
            // A member found in the batch is answered from it even when its transport type failed
            // to read; the hardware is asked only for members not listed, or when a single device
            // is read without a batch.
            if (batch)
                for (const auto& other : *batch)
                    if (other.id == member)
                        return other.transportType;
            return hw.transportType(member);
        };
        const auto members = hw.activeSubDevices(p.id).value_or(std::vector<AudioObjectID>{});
        // A member whose transport type is unknown does not count as built-in, and a failed read
        // of the member list counts as no members.
        device.includesBuiltIn = std::any_of(members.begin(), members.end(), [&](AudioObjectID member) {
            auto memberTransport = transportOf(member);
            return memberTransport && *memberTransport == audioTransport::builtIn;
        });
    }

    device.outputLatencyFrames = p.outputLatencyFrames.value_or(0);
    return device;
}

} // namespace

std::optional<AudioDevice> AudioDevice::read(AudioHardware& hw, AudioObjectID id)
{
    return fromProperties(hw, hw.deviceProperties(id), nullptr);
}

std::vector<AudioDevice> AudioDevice::all(AudioHardware& hw)
{
    std::vector<AudioDevice> devices;
    const auto read = hw.allDeviceProperties();
    // A failed read looks the same to callers as a computer without devices: find() then gives
    // nothing and silentOutputInstalled() false.
    if (!read)
        return devices;
    for (const auto& p : *read)
        if (auto device = fromProperties(hw, p, &*read))
            devices.push_back(std::move(*device));
    return devices;
}

std::optional<AudioDevice> AudioDevice::find(AudioHardware& hw, std::string_view uid)
{
    // Reads every device on each call, so a caller looking up several uids does better to call
    // all() once and search that.
    for (auto& device : all(hw))
        if (device.uid == uid)
            return device;
    return std::nullopt;
}

std::vector<AudioDevice> AudioDevice::allOutputs(AudioHardware& hw)
{
    auto devices = all(hw);
    std::erase_if(devices, [](const AudioDevice& d) { return d.outputChannels <= 0; });
    return devices;
}

bool AudioDevice::silentOutputInstalled(AudioHardware& hw)
{
    return find(hw, silentOutputUID).has_value();
}

std::vector<AudioDevice> AudioDevice::paCandidates(const std::vector<AudioDevice>& devices)
{
    // Looked up in the full list, because the silent output is marked internal and is dropped from
    // the candidates below. With it present, the built-in speakers are offered as PA; without it,
    // they are left out.
    const bool silentPresent =
        std::any_of(devices.begin(), devices.end(), [](const AudioDevice& d) { return d.uid == silentOutputUID; });
    std::vector<AudioDevice> candidates;
    for (const auto& d : devices) {
        if (d.connection == Connection::airPlay)
            continue;
        // Left out even when the silent output is present, unlike a plain built-in output.
        if (d.includesBuiltIn)
            continue;
        if (d.outputChannels <= 0)
            continue;
        if (d.isSystemInternal)
            continue;
        // The computer's own output can be the PA only while its other sounds have somewhere
        // else to go.
        if (d.isBuiltIn && !silentPresent)
            continue;
        if (d.uid == zonesAggregateUID)
            continue;
        candidates.push_back(d);
    }
    return candidates;
}

std::optional<AudioDevice> AudioDevice::fallbackOutput(const std::vector<std::string>& paUIDs,
                                                       const std::vector<AudioDevice>& devices)
{
    // Picks where the computer's other sounds go while the devices in `paUIDs` carry the PA. With
    // a USB device as PA, the built-in output wins; without one, the first ordinary output in list
    // order. With the built-in output as PA, the silent output wins even over a connected HDMI
    // display.
    auto isPA = [&](const AudioDevice& d) { return std::find(paUIDs.begin(), paUIDs.end(), d.uid) != paUIDs.end(); };
    std::vector<AudioDevice> candidates;
    for (const auto& d : devices)
        if (d.outputChannels > 0 && !isPA(d) && d.uid != zonesAggregateUID)
            candidates.push_back(d);

    // Searched among the candidates, so a silent output that is itself in `paUIDs` is not
    // returned.
    std::optional<AudioDevice> silent;
    for (const auto& d : candidates)
        if (d.uid == silentOutputUID) {
            silent = d;
            break;
        }

    // Has to search `devices`, as the PA devices have already been taken out of the candidates.
    const bool paIsBuiltIn =
        std::any_of(devices.begin(), devices.end(), [&](const AudioDevice& d) { return isPA(d) && d.isBuiltIn; });
    if (paIsBuiltIn && silent)
        return silent;

    std::vector<AudioDevice> others;
    for (const auto& d : candidates)
        if (!d.isSystemInternal)
            others.push_back(d);
    // Only internal devices are left: the silent output if there is one, otherwise nothing.
    if (others.empty())
        return silent;
    for (const auto& d : others)
        if (d.isBuiltIn)
            return d;
    return others.front();
}

std::string AudioDevice::displayName() const
{
    if (connection == Connection::hdmi)
        return name + " (HDMI)";
    if (connection == Connection::bluetooth)
        return name + " (Bluetooth)";
    if (isBuiltIn)
        return name + " (this computer)";
    return name;
}

std::string AudioDevice::monitorLabel() const
{
    // Differs from displayName() in warning of the Bluetooth delay and in leaving the built-in
    // output's name plain.
    if (connection == Connection::hdmi)
        return name + " (HDMI)";
    if (connection == Connection::bluetooth)
        return name + " (Bluetooth, a little behind)";
    return name;
}

bool AudioDevice::canMute(AudioHardware& hw) const
{
    return hw.hasSettableOutputControl(id, OutputControl::mute);
}

bool AudioDevice::canSetVolume(AudioHardware& hw) const
{
    return hw.hasSettableOutputControl(id, OutputControl::volume);
}

std::expected<void, CoreAudioError> AudioDevice::makeDefaultOutput(AudioHardware& hw) const
{
    return deviceProperty::setDefaultDevice(hw, DefaultDeviceRole::output, id);
}

std::expected<void, CoreAudioError> AudioDevice::makeDefaultSystemOutput(AudioHardware& hw) const
{
    return deviceProperty::setDefaultDevice(hw, DefaultDeviceRole::systemOutput, id);
}

std::expected<void, CoreAudioError> AudioDevice::takeHogMode(AudioHardware& hw) const
{
    const std::int32_t self = hw.processID();
    // An owner that cannot be read is taken as -1, nobody, so the attempt below still goes ahead.
    const std::int32_t current = hw.hogModeOwner(id).value_or(-1);
    // More than a shortcut: in Core Audio, a process that sets hog mode on a device it already
    // holds gives it up.
    if (current == self)
        return {};
    if (current != -1)
        return std::unexpected(CoreAudioError::status(-1, "hog (held by pid " + std::to_string(current) + ")"));
    if (auto taken = deviceProperty::setHogModeOwner(hw, id, self); !taken)
        return taken;
    // An accepted request is not yet ownership, so the owner is read back. Here an unreadable
    // owner counts as not granted.
    if (hw.hogModeOwner(id).value_or(-1) != self)
        return std::unexpected(CoreAudioError::status(-1, "hog (not granted)"));
    return {};
}

} // namespace orvane

// Equal records must hash alike, so a field may be mixed in only if equality compares it too. As
// the sample rate and latency take part, two snapshots of one device can hash differently; use the
// uid to recognise a device over time.
std::size_t std::hash<orvane::AudioDevice>::operator()(const orvane::AudioDevice& d) const noexcept
{
    std::size_t seed = 0;
    // Each step depends on the seed so far, so the order counts: 2 outputs with 0 inputs is mixed
    // differently from 0 outputs with 2 inputs.
    auto mix = [&](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::uint32_t>{}(d.id));
    mix(std::hash<std::string>{}(d.uid));
    mix(std::hash<std::string>{}(d.name));
    mix(std::hash<std::int64_t>{}(d.outputChannels));
    mix(std::hash<std::int64_t>{}(d.inputChannels));
    mix(std::hash<bool>{}(d.isBuiltIn));
    mix(std::hash<bool>{}(d.isSystemInternal));
    mix(std::hash<int>{}(int(d.connection)));
    mix(std::hash<bool>{}(d.includesBuiltIn));
    mix(std::hash<bool>{}(d.isAggregate));
    mix(std::hash<double>{}(d.nominalSampleRate));
    mix(std::hash<std::uint32_t>{}(d.outputLatencyFrames));
    return seed;
}
