#pragma once
// The audio hardware as a PulseAudio server (or PipeWire's PulseAudio service) shows it.
//
// - Sinks are output devices and sources are input devices; the monitor sources of sinks are
//   not listed. uid = the sink or source name, name = its description.
// - Object ids: sink index i is 2i+2, source index i is 2i+3 (never 0 or the system object).
// - The default sink is the default output, the default source the default input. The server
//   has no separate alert output: that property is absent ('who?').
// - Exclusive access on a sink is this backend's own: the hold is published in this client's
//   properties on the server (so every client sees who holds a sink, and it ends with the
//   connection or the sink). While a sink is held, every stream of another process on it,
//   playing or arriving later, is moved to the default sink (or to another sink when that one
//   is held too); a stream that cannot move is ended. Releasing moves nothing back.
// - An aggregate is a combine sink named after the aggregate's uid, fed through one remap sink
//   per member so that every member's channels sit side by side (member 1 takes the first
//   channels, member 2 the next, ...). The remap sinks are marked hidden. The server
//   compensates every member's drift against its own clock; no member is the clock master.
//   Aggregates made by this object are removed when it is destroyed, and a leftover with the
//   same uid (from a process that ended early) is removed before a new one is made.
// - Change notifications come from the server's subscription events and are delivered on the
//   thread that connected, through its Qt event loop.
// - When the server goes away, every call fails with 'stop', and the server connection, the
//   device list and the defaults are reported as changed; the backend tries to reach the server
//   again, first after 250 ms, then at twice the wait each time up to two seconds, and reports
//   them once more when it is back. Only an operation the server completed counts as an
//   answer: one cut short by the server's death is 'stop' as well.
// - Every call waits at most its deadline. A call that runs past it marks the server as not
//   answering (a hung server): the device list and defaults are reported as changed, and every
//   call fails at once with 'stop' until the server answers again, which is reported too.
// - The servers take the streams of the old default sink along to a new default, even those a
//   program sent there by name. Putting a default back keeping the streams mutes those streams,
//   changes the default, sends them back (which also keeps them there from now on) and unmutes
//   them: nothing of them is heard on the new default.
// - The device list with every device's properties comes in one round trip (allDeviceProperties),
//   one device's properties in another (deviceProperties).

#include "Orvane/platform/AudioHardware.h"

#include <chrono>
#include <memory>

namespace orvane {

class PulseAudioHardware final : public AudioHardware {
public:
    static constexpr std::chrono::milliseconds kCallDeadline{2000};

    // Connects to the sound server of this session without starting one; null, with the
    // reason in `why`, when none answers. `deadline`: how long each call may wait.
    static std::unique_ptr<PulseAudioHardware> connect(std::string* why = nullptr,
                                                       std::chrono::milliseconds deadline = kCallDeadline);
    ~PulseAudioHardware() override;

    std::string description() const override;
    bool serverConnected() const override;
    std::int32_t processID() const override;
    HardwareResult<std::vector<AudioObjectID>> deviceIDs() override;
    HardwareResult<std::optional<std::string>> deviceUID(AudioObjectID device) override;
    HardwareResult<std::optional<std::string>> deviceName(AudioObjectID device) override;
    HardwareResult<std::int64_t> channelCount(AudioObjectID device, AudioScope scope) override;
    HardwareResult<std::uint32_t> transportType(AudioObjectID device) override;
    HardwareResult<bool> isHidden(AudioObjectID device) override;
    HardwareResult<double> nominalSampleRate(AudioObjectID device) override;
    HardwareResult<std::uint32_t> outputLatencyFrames(AudioObjectID device) override;
    HardwareResult<std::vector<AudioObjectID>> activeSubDevices(AudioObjectID device) override;
    DeviceProperties deviceProperties(AudioObjectID device) override;
    HardwareResult<std::vector<DeviceProperties>> allDeviceProperties() override;
    HardwareResult<AudioObjectID> defaultDevice(DefaultDeviceRole role) override;
    HardwareResult<void> setDefaultDevice(DefaultDeviceRole role, AudioObjectID device) override;
    HardwareResult<void> setDefaultDeviceKeepingStreams(DefaultDeviceRole role, AudioObjectID device) override;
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

    struct Impl;

private:
    explicit PulseAudioHardware(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace orvane
