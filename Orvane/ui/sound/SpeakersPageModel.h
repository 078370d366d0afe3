#pragma once
// The Speakers page's logic: the PA device picker and its entries, the device note, the
// no-device warning, one area or zones, the Channels pair of a multi-channel box, the clock
// note of zones on several boxes, the Details texts and the lock while Live. Everything is
// read afresh from the application object, the engine, the device monitor and the isolation
// controller; every change goes through an operation of the application object. Qt Core;
// main thread.

#include "Orvane/devices/AudioDevice.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;

class SpeakersPageModel : public QObject {
    Q_OBJECT

public:
    struct DeviceEntry {
        std::string text;
        std::string value; // "" for None
        std::optional<AudioObjectID> id;
        bool operator==(const DeviceEntry&) const = default;
    };
    struct ChannelEntry {
        std::string text;
        std::int64_t start = 0;
        bool operator==(const ChannelEntry&) const = default;
    };

    static constexpr const char* kNoDevice =
        "No external audio device found. Plug in the USB audio device for the PA, or install Silent Output to use "
        "this computer's speakers or headphone jack.";
    static constexpr const char* kStandbyLine = "Go to Standby to change the speakers.";
    static constexpr const char* kOneAreaText =
        "Every announcement plays on one PA device. Choose Several zones to send announcements to different areas.";
    static constexpr const char* kZonesText =
        "Each zone is an area with its own amp. Choose what each one plugs into: a whole USB box, or its left or "
        "right output. Schedules and Quick Board buttons play to all zones unless they choose some (Plays in).";
    static constexpr const char* kKeepAwakeNote =
        "Adds a hiss too quiet to hear (\u221270 dBFS), so the speaker doesn't switch itself off between "
        "announcements.";

    explicit SpeakersPageModel(AppModel& app, QObject* parent = nullptr);

    // ---- PA device -----------------------------------------------------------------------------
    std::vector<DeviceEntry> deviceEntries() const;
    std::string selectedValue() const;
    // The entry showing the selected value; none when no entry holds it.
    std::optional<std::size_t> selectedEntry() const;
    // "" chooses no device.
    void chooseDevice(const std::string& value);
    std::optional<std::string> deviceNote() const;
    bool noDeviceWarning() const;
    std::optional<std::string> lastError() const;
    bool keepAwakeShown() const;
    bool keepAwake() const;
    void setKeepAwake(bool on);

    // ---- areas and zones -----------------------------------------------------------------------
    bool zonesOn() const;
    void setZonesEnabled(bool on);
    std::string explanation() const { return zonesOn() ? kZonesText : kOneAreaText; }
    void addZone();
    // "<first zone's box> keeps time for the other boxes. ..." when zones use two or more boxes.
    std::optional<std::string> clockNote() const;

    // ---- Channels (one area, a pinned device of three or more outputs) ------------------------
    // None: no Channels row.
    std::optional<std::vector<ChannelEntry>> channelEntries() const;
    static std::vector<ChannelEntry> channelEntries(std::int64_t outputChannels);
    std::int64_t channelValue() const;
    void chooseChannels(std::int64_t start);

    // ---- Details ---------------------------------------------------------------------------------
    // The pinned device's rate as the engine follows it (it changes while pinned when the device
    // resumes from its idle suspension at another rate).
    std::string sampleRateText() const;
    static std::string sampleRateText(std::optional<double> rate);
    std::string limiterCeilingText() const;

    // ---- Live ------------------------------------------------------------------------------------
    bool locked() const;
    std::optional<std::string> standbyLine() const;

signals:
    void changed();

private:
    std::optional<AudioDevice> pinnedDevice() const;

    AppModel& app_;
};

} // namespace orvane
