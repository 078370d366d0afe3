/*
 * Small builders give the device tests plain records and simulated devices, setting the properties
 * passed in and leaving the rest at the type's defaults. The uid serves as the key, so a list of
 * records can be compared as a list of strings.
 */
#pragma once
// Device records and simulated devices for the device tests.

#include "Orvane/devices/AudioDevice.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"

#include <string>
#include <vector>

namespace orvane::test {

// The devices' uids, in order.
inline std::vector<std::string> uids(const std::vector<AudioDevice>& devices)
{
    std::vector<std::string> out;
    for (const auto& d : devices)
        out.push_back(d.uid);
    return out;
}

inline SimulatedDevice simDevice(std::string uid, std::string name, std::int64_t outputs, std::int64_t inputs = 0,
                                 std::uint32_t transport = audioTransport::usb)
{
    SimulatedDevice d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.outputChannels = outputs;
    d.inputChannels = inputs;
    d.transportType = transport;
    return d;
}

inline AudioDevice record(std::string uid, std::int64_t outputs = 2, bool builtIn = false,
                          AudioDevice::Connection connection = AudioDevice::Connection::usb)
{
    AudioDevice d;
    // The name is copied before the uid is moved away; in the other order it would come from a
    // moved-from string.
    d.name = uid;
    d.uid = std::move(uid);
    d.outputChannels = outputs;
    d.isBuiltIn = builtIn;
    // A built-in device gets other whatever connection was passed: record("x", 2, true) does not
    // keep the default usb.
    d.connection = builtIn ? AudioDevice::Connection::other : connection;
    return d;
}

inline AudioDevice silentRecord()
{
    AudioDevice d = record(std::string(AudioDevice::silentOutputUID));
    d.connection = AudioDevice::Connection::other;
    d.isSystemInternal = true;
    return d;
}

} // namespace orvane::test
