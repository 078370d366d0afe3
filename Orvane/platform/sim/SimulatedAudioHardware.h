#pragma once
// An in-memory device table standing in for the sound server: tests plug and unplug devices,
// move the defaults, hold devices by other processes and make any call fail with a chosen
// status; every call made through AudioHardware is recorded. Also the run-time fallback when
// no sound server answers.

#include "Orvane/platform/AudioHardware.h"

#include <map>
#include <memory>

namespace orvane {

class MainExecutor;

struct SimulatedDevice {
    AudioObjectID id = 0;           // 0: the table assigns one
    std::optional<std::string> uid; // nullopt: the server answers with no string
    std::optional<std::string> name;
    std::int64_t outputChannels = 0;
    std::int64_t inputChannels = 0;
    std::uint32_t transportType = audioTransport::usb;
    bool isHidden = false;
    double nominalSampleRate = 48000;
    std::uint32_t outputLatencyFrames = 0;
    std::vector<AudioObjectID> subDevices;
    bool muteSettable = true;
    bool volumeSettable = true;
    bool muted = false;
    float volume = 1.0f;
    std::int32_t hogOwner = -1;
    bool hogModeSettable = true;
};

// The calls of AudioHardware, for recording and for scripted failures.
enum class HardwareCall {
    deviceIDs,
    deviceUID,
    deviceName,
    channelCount,
    transportType,
    isHidden,
    nominalSampleRate,
    outputLatencyFrames,
    activeSubDevices,
    defaultDevice,
    setDefaultDevice,
    hasSettableOutputControl,
    outputMute,
    setOutputMute,
    outputVolume,
    setOutputVolume,
    hogModeOwner,
    setHogModeOwner,
    createAggregate,
    destroyAggregate,
};

struct RecordedCall {
    HardwareCall call;
    AudioObjectID object = 0; // the device asked about, or the system object
    bool operator==(const RecordedCall&) const = default;
};

class SimulatedAudioHardware final : public AudioHardware {
public:
    // With an executor, notifications are posted to it (as the main queue would deliver them);
    // without one they are delivered at once, inside the edit that caused them.
    explicit SimulatedAudioHardware(MainExecutor* executor = nullptr);
    ~SimulatedAudioHardware() override;

    // --- the table, as tests edit it -----------------------------------------------------
    // Adds a device at the end of the list and reports the device list change.
    AudioObjectID plug(SimulatedDevice device);
    // Removes a device; a default it held moves to the first remaining device that can serve
    // (or to none), reported after the device list change.
    void unplug(AudioObjectID device);
    // Another party (the operator, another program) moves a default; reported.
    void setDefaultExternally(DefaultDeviceRole role, AudioObjectID device);
    // Another process takes (pid) or frees (-1) exclusive access.
    void holdHogMode(AudioObjectID device, std::int32_t pid);
    // The device's exclusive-access property can (true) or cannot be written.
    void setHogModeSettable(AudioObjectID device, bool settable);
    // The device runs at another rate from now on (a sound server reports that through the
    // stream that plays on the device, not as a change of the device list).
    void setNominalSampleRate(AudioObjectID device, double rate);
    void setProcessID(std::int32_t pid) { processID_ = pid; }

    // Makes every later matching call fail with `status`: for one device, or for any object
    // when `object` is nullopt. A status of 0 removes the rule.
    void setFailure(HardwareCall call, OSStatus status, std::optional<AudioObjectID> object = std::nullopt);
    void clearFailures() { failures_.clear(); }

    const SimulatedDevice* device(AudioObjectID id) const;
    AudioObjectID idOf(std::string_view uid) const;
    const std::vector<RecordedCall>& calls() const { return calls_; }
    std::size_t count(HardwareCall call) const;
    void clearCalls() { calls_.clear(); }
    // The descriptions of the aggregates created, in order.
    const std::vector<AggregateDescription>& createdAggregates() const { return created_; }
    std::size_t listenerCount() const { return listeners_.size(); }

    // --- AudioHardware ------------------------------------------------------------------
    std::string description() const override { return "simulated devices"; }
    std::int32_t processID() const override { return processID_; }
    HardwareResult<std::vector<AudioObjectID>> deviceIDs() override;
    HardwareResult<std::optional<std::string>> deviceUID(AudioObjectID device) override;
    HardwareResult<std::optional<std::string>> deviceName(AudioObjectID device) override;
    HardwareResult<std::int64_t> channelCount(AudioObjectID device, AudioScope scope) override;
    HardwareResult<std::uint32_t> transportType(AudioObjectID device) override;
    HardwareResult<bool> isHidden(AudioObjectID device) override;
    HardwareResult<double> nominalSampleRate(AudioObjectID device) override;
    HardwareResult<std::uint32_t> outputLatencyFrames(AudioObjectID device) override;
    HardwareResult<std::vector<AudioObjectID>> activeSubDevices(AudioObjectID device) override;
    HardwareResult<AudioObjectID> defaultDevice(DefaultDeviceRole role) override;
    HardwareResult<void> setDefaultDevice(DefaultDeviceRole role, AudioObjectID device) override;
    bool hasSettableOutputControl(AudioObjectID device, OutputControl control) override;
    HardwareResult<bool> outputMute(AudioObjectID device) override;
    HardwareResult<void> setOutputMute(AudioObjectID device, bool muted) override;
    HardwareResult<float> outputVolume(AudioObjectID device) override;
    HardwareResult<void> setOutputVolume(AudioObjectID device, float volume) override;
    bool hasSettableHogMode(AudioObjectID device) override;
    HardwareResult<std::int32_t> hogModeOwner(AudioObjectID device) override;
    HardwareResult<void> setHogModeOwner(AudioObjectID device, std::int32_t pid) override;
    HardwareResult<AudioObjectID> createAggregate(const AggregateDescription& description) override;
    HardwareResult<void> destroyAggregate(AudioObjectID device) override;
    ListenerID addPropertyListener(AudioObjectID object, std::uint32_t selector,
                                   std::function<void()> changed) override;
    void removePropertyListener(ListenerID listener) override;

private:
    struct Listener {
        AudioObjectID object;
        std::uint32_t selector;
        std::function<void()> changed;
    };
    // Records the call and returns the scripted failure for it, or 0.
    OSStatus enter(HardwareCall call, AudioObjectID object);
    SimulatedDevice* find(AudioObjectID id);
    void notify(std::uint32_t selector);
    void deliver(std::uint32_t selector);
    bool canServe(const SimulatedDevice& device, DefaultDeviceRole role) const;
    AudioObjectID& defaultSlot(DefaultDeviceRole role);

    MainExecutor* executor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SimulatedDevice> devices_;
    AudioObjectID nextID_ = 100;
    AudioObjectID defaultOutput_ = kAudioNoDevice;
    AudioObjectID defaultSystemOutput_ = kAudioNoDevice;
    AudioObjectID defaultInput_ = kAudioNoDevice;
    std::int32_t processID_ = 4242;
    std::map<std::pair<HardwareCall, std::optional<AudioObjectID>>, OSStatus> failures_;
    std::vector<RecordedCall> calls_;
    std::vector<AggregateDescription> created_;
    std::map<ListenerID, Listener> listeners_;
    ListenerID nextListener_ = 1;
};

} // namespace orvane
