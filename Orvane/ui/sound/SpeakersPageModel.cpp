/*
 * Answers the Speakers page's questions from the application object, engine, monitor and isolation
 * controller, and passes its choices back to them. Nothing is cached: signals from those sources
 * are merged into changed(), after which a view reads again. Changes to the device, zones and
 * channels first check locked(), then call the application object, then let reportFailedSave()
 * tell the operator if the save failed.
 */
#include "Orvane/ui/sound/SpeakersPageModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/main/DeviceHints.h"
#include "Orvane/ui/sound/SaveReport.h"

#include <fmt/format.h>

#include <cmath>

namespace orvane {

namespace {
constexpr const char* kKeepAwakeKey = "keepBluetoothSpeakerAwake";
}

SpeakersPageModel::SpeakersPageModel(AppModel& app, QObject* parent) : QObject(parent), app_(app)
{
    // One signal for all sources, without saying what changed. The connections have this model as
    // their context, so they end with it.
    const auto redraw = [this] { emit changed(); };
    connect(&app, &AppModel::selectedDeviceUIDChanged, this, redraw);
    connect(&app, &AppModel::lastErrorChanged, this, redraw);
    connect(&app, &AppModel::zoneOutputsChanged, this, redraw);
    connect(&app, &AppModel::activeZonesChanged, this, redraw);
    connect(&app.engine(), &PAEngine::pinnedDeviceChanged, this, redraw);
    connect(&app.engine(), &PAEngine::channelMapChanged, this, redraw);
    connect(&app.engine(), &PAEngine::chainChanged, this, redraw);
    connect(&app.engine(), &PAEngine::outputRateChanged, this, redraw);
    connect(&app.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, redraw);
    connect(&app.isolation(), &IsolationController::isArmedChanged, this, redraw);
}

std::optional<AudioDevice> SpeakersPageModel::pinnedDevice() const
{
    const auto pinned = app_.engine().pinnedDeviceUID();
    // No pinned device and a pinned device that the monitor can't find both come out as none, so
    // callers need a single test.
    return pinned ? app_.monitor().device(*pinned) : std::nullopt;
}

std::vector<SpeakersPageModel::DeviceEntry> SpeakersPageModel::deviceEntries() const
{
    std::vector<DeviceEntry> entries{{"None", "", std::nullopt}};
    for (const auto& device : AudioDevice::paCandidates(app_.monitor().outputDevices()))
        entries.push_back({device.displayName(), device.uid, device.id});
    const auto selected = selectedValue();
    // A selected device that is unplugged keeps an entry with its UID, so selectedEntry() can
    // still find the choice. "Saved device" fills in when the engine has no name for it.
    if (!selected.empty() && !app_.monitor().device(selected))
        entries.push_back(
            {app_.engine().pinnedDeviceName().value_or("Saved device") + " (not connected)", selected, std::nullopt});
    return entries;
}

std::string SpeakersPageModel::selectedValue() const
{
    return app_.selectedDeviceUID().value_or("");
}

std::optional<std::size_t> SpeakersPageModel::selectedEntry() const
{
    const auto entries = deviceEntries();
    const auto value = selectedValue();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return i;
    // Reached when the selected device is connected but is not among the PA candidates, as it then
    // has no entry.
    return std::nullopt;
}

void SpeakersPageModel::chooseDevice(const std::string& value)
{
    // Checked here as well as shown in the page, so a choice that arrives while locked changes
    // nothing.
    if (locked())
        return;
    app_.selectPADevice(value.empty() ? std::nullopt : std::optional<std::string>(value));
    // The result isn't needed: a failed save is reported inside, and the choice is not rolled
    // back.
    reportFailedSave(app_);
}

std::optional<std::string> SpeakersPageModel::deviceNote() const
{
    const auto device = pinnedDevice();
    if (!device)
        return std::nullopt;
    // The hint rules take the device from a list of candidates; a pinned device is one.
    auto candidate = *device;
    // Cleared on the copy; the UID passed to the hint rules still matches this entry.
    candidate.isSystemInternal = false;
    std::vector<AudioDevice> list{candidate};
    // For a built-in device the list also gets an entry with the silent output's UID, made here
    // whether or not the monitor lists one.
    if (candidate.isBuiltIn)
        list.push_back(AudioDevice{.uid = std::string(AudioDevice::silentOutputUID), .outputChannels = 2});
    const auto note = DeviceHints::deviceWarning(list, device->uid);
    return note ? std::optional<std::string>(note->toStdString()) : std::nullopt;
}

bool SpeakersPageModel::noDeviceWarning() const
{
    // Uses the same filter as deviceEntries(), so it is true exactly when the picker has no PA
    // candidate to offer.
    return AudioDevice::paCandidates(app_.monitor().outputDevices()).empty();
}

std::optional<std::string> SpeakersPageModel::lastError() const
{
    return app_.lastErrorText();
}

bool SpeakersPageModel::keepAwakeShown() const
{
    const auto device = pinnedDevice();
    return device && device->connection == AudioDevice::Connection::bluetooth;
}

bool SpeakersPageModel::keepAwake() const
{
    return app_.keepBluetoothSpeakerAwake();
}

void SpeakersPageModel::setKeepAwake(bool on)
{
    // The choice is stored and then applied to the running engine in the same call. The volume
    // depends on whether the device is missing as well as on the switch.
    app_.defaults().set(kKeepAwakeKey, on);
    app_.engine().setKeepAwakeVolume(DeviceHints::keepAwakeVolume(on, app_.engine().deviceMissing()));
    emit changed();
}

bool SpeakersPageModel::zonesOn() const
{
    return !app_.zoneOutputs().empty();
}

void SpeakersPageModel::setZonesEnabled(bool on)
{
    // Asking for the state already in force stops here, so the zones aren't set up again and no
    // save is reported.
    if (locked() || on == zonesOn())
        return;
    app_.setZonesEnabled(on);
    reportFailedSave(app_);
}

void SpeakersPageModel::addZone()
{
    if (locked())
        return;
    app_.addZone();
    reportFailedSave(app_);
}

std::optional<std::string> SpeakersPageModel::clockNote() const
{
    if (app_.zoneDeviceUIDs().size() < 2)
        return std::nullopt;
    // Reading front() relies on the zone list not being empty whenever two or more box UIDs are
    // reported.
    return app_.zoneOutputs().front().deviceName +
        " keeps time for the other boxes. Use the same model of box where you can.";
}

std::vector<SpeakersPageModel::ChannelEntry> SpeakersPageModel::channelEntries(std::int64_t outputChannels)
{
    std::vector<ChannelEntry> entries;
    // Steps through whole pairs: 8 outputs give starts 0, 2, 4 and 6, and 5 outputs give 0 and 2,
    // leaving the odd last one out. The start counts from 0 while the text counts from 1, so start
    // 2 reads "3+4". Zero outputs give an empty list.
    for (std::int64_t s = 0; s + 1 < outputChannels; s += 2)
        entries.push_back({s == 0 ? std::string("1+2 (L+R)") : fmt::format("{}+{}", s + 1, s + 2), s});
    return entries;
}

std::optional<std::vector<SpeakersPageModel::ChannelEntry>> SpeakersPageModel::channelEntries() const
{
    const auto device = pinnedDevice();
    // Two outputs make a single pair, which leaves nothing to choose.
    if (!device || device->outputChannels < 3)
        return std::nullopt;
    return channelEntries(device->outputChannels);
}

std::int64_t SpeakersPageModel::channelValue() const
{
    const auto& map = app_.engine().channelMap();
    // An empty map counts as start 0, the "1+2 (L+R)" entry; otherwise the first channel in the
    // map is the pair's start.
    return map.empty() ? 0 : map.front();
}

void SpeakersPageModel::chooseChannels(std::int64_t start)
{
    if (locked())
        return;
    app_.setChannelMap(start);
    reportFailedSave(app_);
}

std::string SpeakersPageModel::sampleRateText(std::optional<double> rate)
{
    // A rate the device cannot really have (not finite, not positive, absurdly high) reads as
    // no rate rather than as a wrong number.
    if (!rate || !std::isfinite(*rate) || *rate <= 0 || *rate > 1e9)
        return "\u2014";
    // The checks above keep this cast in range. The fraction is cut, so 44100 reads "44 kHz" with
    // the converted note; the note compares the full rate, so just 48000 itself counts as a match.
    const auto kHz = static_cast<std::int64_t>(*rate / 1000);
    return fmt::format("{} kHz", kHz) + (*rate == 48000 ? " \u00B7 matches cache" : " \u00B7 converted from 48 kHz");
}

std::string SpeakersPageModel::sampleRateText() const
{
    const auto device = pinnedDevice();
    if (!device)
        return sampleRateText(std::nullopt);
    // The device list is read when devices come and go; a device that changes its rate while
    // pinned (it resumes from its idle suspension at another) tells the engine, which has the
    // rate it runs at now.
    const double followed = app_.engine().pinnedSampleRate();
    // A followed rate of 0 or less falls back to the rate in the device list.
    return sampleRateText(followed > 0 ? followed : device->nominalSampleRate);
}

std::string SpeakersPageModel::limiterCeilingText() const
{
    // One decimal, so a ceiling of -1 reads "-1.0 dBFS (always on)".
    return fmt::format("{:.1f} dBFS (always on)", app_.engine().chain().limiterCeilingDB);
}

bool SpeakersPageModel::locked() const
{
    // Armed isolation is the lock for the device, zone and channel changes; setKeepAwake() doesn't
    // consult it.
    return app_.isolation().isArmed();
}

std::optional<std::string> SpeakersPageModel::standbyLine() const
{
    return locked() ? std::optional<std::string>(kStandbyLine) : std::nullopt;
}

} // namespace orvane
