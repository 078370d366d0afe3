#pragma once
// Bluetooth speakers paired with the computer, connecting one, and finding the output device
// the sound system made for a connected speaker.

#include "Orvane/devices/AudioDevice.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace orvane {

class BluetoothDevices;

struct PairedSpeaker {
    // The Bluetooth name; the address text as the stack gave it when the device has no name.
    std::string name;
    // The address text, lower-cased.
    std::string address;
    // Connected when the list was made.
    bool connected = false;

    bool operator==(const PairedSpeaker&) const = default;

    // The paired audio devices, sorted by name as people expect; empty without Bluetooth.
    static std::vector<PairedSpeaker> paired(BluetoothDevices& bluetooth);
    // Connects the speaker with this address; true when it is connected afterwards. Blocks
    // while the connection opens: call it through connectInBackground from the main thread.
    static bool connect(BluetoothDevices& bluetooth, const std::string& address);
    // Runs connect on a worker and calls `done` with its answer on `context`'s thread (not at
    // all when `context` is gone by then). `runInBackground` defaults to the global thread pool.
    static void connectInBackground(BluetoothDevices& bluetooth, std::string address, QObject* context,
                                    std::function<void(bool)> done,
                                    std::function<void(std::function<void()>)> runInBackground = {});
};

// The output device of the speaker with this address (pairs separated by '-', ':' or '_', any
// case) and name: first the device whose uid carries the same address, else a Bluetooth
// output with exactly this name. Devices without output channels are never the answer.
std::optional<AudioDevice> normalizeBluetoothAddress(std::string_view address, const std::vector<AudioDevice>& devices,
                                                     std::string_view name);

} // namespace orvane

template <> struct std::hash<orvane::PairedSpeaker> {
    std::size_t operator()(const orvane::PairedSpeaker& speaker) const noexcept;
};
