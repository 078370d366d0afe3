#pragma once
// The logic of the device-help rows that stand wherever an output device is chosen: the
// not-listed hint, the chosen device's warning, the connect sheet's list and the keep-awake
// switch. Pure functions; main thread.

#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/PairedSpeaker.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace orvane::DeviceHints {

// The not-listed hint for the PA device or, with `forMonitor`, for headphones.
QString notListedText(bool forMonitor);

// One candidate row of a device chooser.
struct DeviceRow {
    std::string uid;
    QString name;
    QString subtitle; // "2 channels · 44 kHz"
    bool chosen = false;
    bool operator==(const DeviceRow&) const = default;
};
std::vector<DeviceRow> deviceRows(const std::vector<AudioDevice>& outputs, const std::optional<std::string>& pinnedUID);

// The warning for the pinned device when it is a candidate: Bluetooth, HDMI or built in.
std::optional<QString> deviceWarning(const std::vector<AudioDevice>& outputs,
                                     const std::optional<std::string>& pinnedUID);

// The connect sheet: one row per paired speaker, or the empty text.
struct SpeakerRow {
    QString name;
    QString status; // "Connected" / "Not connected"
    std::string address;
    bool operator==(const SpeakerRow&) const = default;
};
std::vector<SpeakerRow> speakerRows(const std::vector<PairedSpeaker>& speakers);
QString noSpeakersText();

// The keep-awake row shows only for a pinned device that is listed and connected by Bluetooth.
bool keepAwakeRowVisible(const std::vector<AudioDevice>& devices, const std::optional<std::string>& pinnedUID);
// The keep-awake noise volume for a new switch value.
float keepAwakeVolume(bool keepAwake, bool deviceMissing);

} // namespace orvane::DeviceHints
