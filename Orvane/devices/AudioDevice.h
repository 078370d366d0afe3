#pragma once
// A plain record of one audio device as the hardware reports it, the device list and lookup,
// and the choices made from a list: which outputs may serve as the PA device and which output
// takes the computer's own sounds while Live.

#include "Orvane/platform/AudioHardware.h"
#include "Orvane/platform/CoreAudioError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct AudioDevice {
    enum class Connection { usb, bluetooth, airPlay, hdmi, other };
    static Connection connectionFrom(std::uint32_t transportType);

    AudioObjectID id = 0;
    std::string uid;
    std::string name;
    std::int64_t outputChannels = 0;
    std::int64_t inputChannels = 0;
    bool isBuiltIn = false;
    bool isSystemInternal = false;
    Connection connection = Connection::other;
    bool includesBuiltIn = false;
    bool isAggregate = false;
    double nominalSampleRate = 0;
    std::uint32_t outputLatencyFrames = 0;

    bool operator==(const AudioDevice&) const = default;

    static constexpr std::string_view silentOutputUID = "com.qandor.orvane.silentoutput.device";
    static constexpr std::string_view zonesAggregateUID = "com.qandor.orvane.zones";
    static constexpr std::string_view demoBoxUID = "ovn-demo-usb-audio";
    // Names of the aggregates the sound system makes for itself.
    static constexpr std::string_view defaultDeviceAggregatePrefix = "CADefaultDeviceAggregate";

    // Reads one device; none when its uid or name cannot be read. Every other property that
    // cannot be read falls back to 0, false or `other`.
    static std::optional<AudioDevice> read(AudioHardware& hardware, AudioObjectID id);
    // Every device in the hardware's order; an unreadable list is empty.
    static std::vector<AudioDevice> all(AudioHardware& hardware);
    static std::optional<AudioDevice> find(AudioHardware& hardware, std::string_view uid);
    static std::vector<AudioDevice> allOutputs(AudioHardware& hardware);
    static bool silentOutputInstalled(AudioHardware& hardware);

    static std::vector<AudioDevice> paCandidates(const std::vector<AudioDevice>& devices);
    static std::optional<AudioDevice> fallbackOutput(const std::vector<std::string>& paUIDs,
                                                     const std::vector<AudioDevice>& devices);

    // The text of a device in the PA list and in the monitor list.
    std::string displayName() const;
    std::string monitorLabel() const;

    bool canMute(AudioHardware& hardware) const;
    bool canSetVolume(AudioHardware& hardware) const;
    std::expected<void, CoreAudioError> makeDefaultOutput(AudioHardware& hardware) const;
    std::expected<void, CoreAudioError> makeDefaultSystemOutput(AudioHardware& hardware) const;
    // Makes this process the device's exclusive owner.
    std::expected<void, CoreAudioError> takeHogMode(AudioHardware& hardware) const;
};

} // namespace orvane

template <> struct std::hash<orvane::AudioDevice> {
    std::size_t operator()(const orvane::AudioDevice& device) const noexcept;
};
