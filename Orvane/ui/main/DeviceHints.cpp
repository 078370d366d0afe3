/*
 * Turns the device and speaker lists into the rows, warnings and hints of a device chooser.
 * Nothing is kept between calls: each result comes from the list and pinned UID passed in, so a
 * caller asks again after either changes. deviceRows and deviceWarning look only at the PA
 * candidates, while keepAwakeRowVisible searches the list as given.
 */
#include "Orvane/ui/main/DeviceHints.h"

#include <algorithm>

namespace orvane::DeviceHints {

namespace {

// The result points into the caller's vector, so that vector must outlive it and stay unmodified.
// No UID and an unknown UID both give null.
const AudioDevice* findUID(const std::vector<AudioDevice>& devices, const std::optional<std::string>& uid)
{
    if (!uid)
        return nullptr;
    const auto found =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == *uid; });
    return found == devices.end() ? nullptr : &*found;
}

} // namespace

QString notListedText(bool forMonitor)
{
    if (forMonitor)
        return QStringLiteral(
            "Bluetooth headphones not listed? Connect them first in the desktop's Bluetooth settings; "
            "they appear here straight away. Speakers on the network can't be used.");
    return QStringLiteral("Bluetooth speaker not listed? Pair it once in the desktop's Bluetooth settings, then use "
                          "Connect a Bluetooth Speaker\u2026. Speakers on the network can't be used.");
}

std::vector<DeviceRow> deviceRows(const std::vector<AudioDevice>& outputs, const std::optional<std::string>& pinnedUID)
{
    std::vector<DeviceRow> rows;
    for (const auto& d : AudioDevice::paCandidates(outputs)) {
        // The cast drops the fraction: 44100 Hz shows as 44 kHz, 48000 as 48.
        const auto kHz = static_cast<std::int64_t>(d.nominalSampleRate / 1000);
        rows.push_back(
            DeviceRow{d.uid, QString::fromStdString(d.displayName()),
                      QString::number(d.outputChannels) + " channels \u00B7 " + QString::number(kHz) + " kHz",
                      pinnedUID && d.uid == *pinnedUID});
    }
    return rows;
}

std::optional<QString> deviceWarning(const std::vector<AudioDevice>& outputs,
                                     const std::optional<std::string>& pinnedUID)
{
    // Held in a local because chosen points into it. A pinned device that is not among the
    // candidates gets no warning, just as with no pin.
    const auto candidates = AudioDevice::paCandidates(outputs);
    const AudioDevice* chosen = findUID(candidates, pinnedUID);
    if (!chosen)
        return std::nullopt;
    // The first match wins, so the connection is tested before isBuiltIn: a built-in device
    // connected by HDMI gets the HDMI text, not the one about volume keys.
    if (chosen->connection == AudioDevice::Connection::bluetooth)
        return QStringLiteral(
            "Bluetooth adds a short delay and can drop out with distance or interference; Orvane reconnects it by "
            "itself. Keep it within about 10 m of the computer, on mains power. A headset drops to call quality while "
            "its "
            "microphone is in use. A USB audio box is the most reliable choice for the PA.");
    if (chosen->connection == AudioDevice::Connection::hdmi)
        return QStringLiteral("This is a display or TV connected by HDMI. Use it only if it feeds the PA (for example "
                              "through an AV receiver), not the screen's own speakers.");
    if (chosen->isBuiltIn)
        return QStringLiteral(
            "This computer's own output. This computer's volume keys and menu-bar slider also change the PA's "
            "level, so set them once and leave them. Go Live sends this computer's own sounds to Silent "
            "Output.");
    return std::nullopt;
}

std::vector<SpeakerRow> speakerRows(const std::vector<PairedSpeaker>& speakers)
{
    std::vector<SpeakerRow> rows;
    // Rows keep the order of the input; an empty list gives no rows, the case noSpeakersText is
    // worded for.
    for (const auto& s : speakers)
        rows.push_back(SpeakerRow{QString::fromStdString(s.name),
                                  s.connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"),
                                  s.address});
    return rows;
}

QString noSpeakersText()
{
    return QStringLiteral("No paired Bluetooth speakers. Pair it once in the desktop's Bluetooth settings (hold the "
                          "speaker's pairing button), then come back.");
}

bool keepAwakeRowVisible(const std::vector<AudioDevice>& devices, const std::optional<std::string>& pinnedUID)
{
    // Searches every device passed in, not just the PA candidates as deviceWarning does.
    const AudioDevice* pinned = findUID(devices, pinnedUID);
    return pinned && pinned->connection == AudioDevice::Connection::bluetooth;
}

float keepAwakeVolume(bool keepAwake, bool deviceMissing)
{
    // Full volume needs both the switch on and the device present; a missing device gives 0 even
    // with the switch on.
    return keepAwake && !deviceMissing ? 1.0f : 0.0f;
}

} // namespace orvane::DeviceHints
