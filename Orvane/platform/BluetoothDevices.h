#pragma once
// The computer's Bluetooth stack as far as speakers need it: the paired devices, one device
// looked up by its address, and opening a connection to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct BluetoothDeviceInfo {
    // The address text as the stack writes it; none when the device has none.
    std::optional<std::string> address;
    std::optional<std::string> name;
    // The major device class of the Bluetooth class of device (bits 8 to 12).
    std::uint32_t majorDeviceClass = 0;
    bool connected = false;

    bool operator==(const BluetoothDeviceInfo&) const = default;
};

class BluetoothDevices {
public:
    // Audio and video devices: speakers, headphones, headsets.
    static constexpr std::uint32_t majorClassAudio = 4;

    virtual ~BluetoothDevices() = default;
    // The paired devices in the stack's order; none when the stack gives no list (no adapter,
    // no Bluetooth service).
    virtual std::optional<std::vector<BluetoothDeviceInfo>> pairedDevices() = 0;
    // The known device with this address (any case; pairs separated by ':', '-' or '_');
    // none when the stack knows no such device.
    virtual std::optional<BluetoothDeviceInfo> device(const std::string& address) = 0;
    // Opens a connection to the device and blocks until the stack answers: 0 on success,
    // otherwise the stack's non-zero error.
    virtual int openConnection(const std::string& address) = 0;
};

// An address in one spelling for comparisons: lower case, pairs separated by '-'. Stacks and
// sound servers write the same address with ':', '-' or '_' and in either case.
std::string canonicalBluetoothAddress(std::string_view address);

} // namespace orvane
