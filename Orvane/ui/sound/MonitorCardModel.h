#pragma once
// The monitor card's entries and lines: the device picker (this computer's own output for the
// empty choice, every candidate that is not built in, and "Not connected" for a remembered
// device that is gone, so it stays selected), the Bluetooth note and the status line. Pure.

#include "Orvane/devices/AudioDevice.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct MonitorEntry {
    std::string label;
    std::string uid; // empty: the built-in output
    bool operator==(const MonitorEntry&) const = default;
};

inline constexpr const char* kMonitorBuiltInEntry = "This computer's speakers or headphones";
inline constexpr const char* kMonitorExplanation =
    "Plays a copy of exactly what goes to the PA, after EQ, compressor and limiter, on this computer. Nothing extra "
    "goes "
    "to the PA. The venue's wireless mic goes straight into the amp, so it isn't in the monitor.";
inline constexpr const char* kMonitorBluetoothNote =
    "Bluetooth plays a moment behind the PA, and some speakers switch themselves off when idle.";

std::vector<MonitorEntry> monitorEntries(const std::vector<AudioDevice>& candidates, const std::string& deviceUID);
bool monitorShowsBluetoothNote(const std::vector<AudioDevice>& candidates, const std::string& deviceUID);

struct MonitorStatus {
    std::string text;
    bool warning = false; // orange, with the warning symbol
    bool operator==(const MonitorStatus&) const = default;
};
// The problem while there is one; else while on, where it plays; else nothing.
std::optional<MonitorStatus> monitorStatus(const std::optional<std::string>& problem, bool isOn,
                                           const std::optional<std::string>& resolvedName);

} // namespace orvane
