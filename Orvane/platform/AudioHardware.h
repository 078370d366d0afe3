#pragma once
// The computer's audio hardware as the application sees it: the device list, each device's
// properties, the three default devices, output mute and volume, exclusive access, aggregate
// devices and change notifications. Two backends: SimulatedAudioHardware (sim/) and
// PulseAudioHardware (linux/).
//
// Every call is synchronous on the calling thread (the main thread in practice) and asks the
// sound server afresh. A failing call returns the server's status; the device layer above
// turns it into a CoreAudioError with a context naming the property.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

using AudioObjectID = std::uint32_t;
// A status of the sound server; 0 is never returned as a failure.
using OSStatus = std::int32_t;

// The object that owns the device list and the default devices.
inline constexpr AudioObjectID kAudioSystemObject = 1;
// "No device" as a default-device value.
inline constexpr AudioObjectID kAudioNoDevice = 0;

// A four-character code, most significant byte first: fourCharCode("tran").
constexpr std::uint32_t fourCharCode(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
        (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// Property names, used in error contexts and to address listeners.
namespace audioSelector {
inline constexpr std::uint32_t deviceUID = fourCharCode("uid ");
inline constexpr std::uint32_t name = fourCharCode("lnam");
inline constexpr std::uint32_t streamConfiguration = fourCharCode("slay");
inline constexpr std::uint32_t transportType = fourCharCode("tran");
inline constexpr std::uint32_t isHidden = fourCharCode("hidn");
inline constexpr std::uint32_t nominalSampleRate = fourCharCode("nsrt");
inline constexpr std::uint32_t latency = fourCharCode("ltnc");
inline constexpr std::uint32_t activeSubDeviceList = fourCharCode("agrp");
inline constexpr std::uint32_t devices = fourCharCode("dev#");
inline constexpr std::uint32_t defaultOutputDevice = fourCharCode("dOut");
inline constexpr std::uint32_t defaultSystemOutputDevice = fourCharCode("sOut");
inline constexpr std::uint32_t defaultInputDevice = fourCharCode("dIn ");
inline constexpr std::uint32_t hogMode = fourCharCode("oink");
inline constexpr std::uint32_t mute = fourCharCode("mute");
inline constexpr std::uint32_t virtualMainVolume = fourCharCode("vmvc");
// The system object's connection to the sound server (serverConnected).
inline constexpr std::uint32_t soundServer = fourCharCode("srvr");
} // namespace audioSelector

// Transport types a device reports.
namespace audioTransport {
inline constexpr std::uint32_t unknown = 0;
inline constexpr std::uint32_t builtIn = fourCharCode("bltn");
inline constexpr std::uint32_t aggregate = fourCharCode("grup");
inline constexpr std::uint32_t virtualDevice = fourCharCode("virt");
inline constexpr std::uint32_t usb = fourCharCode("usb ");
inline constexpr std::uint32_t bluetooth = fourCharCode("blue");
inline constexpr std::uint32_t bluetoothLE = fourCharCode("blea");
inline constexpr std::uint32_t airPlay = fourCharCode("airp");
inline constexpr std::uint32_t hdmi = fourCharCode("hdmi");
inline constexpr std::uint32_t displayPort = fourCharCode("dprt");
} // namespace audioTransport

// Statuses the backends report.
namespace audioStatus {
inline constexpr OSStatus unknownProperty = OSStatus(fourCharCode("who?"));  // the server has no such property
inline constexpr OSStatus badObject = OSStatus(fourCharCode("!obj"));        // no such device
inline constexpr OSStatus badDevice = OSStatus(fourCharCode("!dev"));        // a device that cannot serve here
inline constexpr OSStatus illegalOperation = OSStatus(fourCharCode("nope")); // refused by the server
inline constexpr OSStatus notRunning = OSStatus(fourCharCode("stop"));       // no connection to the server
inline constexpr OSStatus unspecified = OSStatus(fourCharCode("what"));
} // namespace audioStatus

enum class AudioScope : std::uint32_t {
    global = fourCharCode("glob"),
    output = fourCharCode("outp"),
    input = fourCharCode("inpt"),
};

enum class DefaultDeviceRole { output, systemOutput, input };
// The selector of a default-device property ('dOut', 'sOut', 'dIn ').
std::uint32_t defaultDeviceSelector(DefaultDeviceRole role);

enum class OutputControl { mute, volume };

template <class T> using HardwareResult = std::expected<T, OSStatus>;

// What an aggregate device is made of: members side by side, in order, the first one the
// clock master.
struct AggregateDescription {
    struct SubDevice {
        std::string uid;
        bool driftCompensation = false;
        bool operator==(const SubDevice&) const = default;
    };
    std::string name;
    std::string uid;
    bool isPrivate = true;
    std::string masterUID;
    std::vector<SubDevice> subDevices;
    bool operator==(const AggregateDescription&) const = default;
};

using ListenerID = std::uint64_t;

// Every property a device record is read from, each with its own result, so that a backend
// can answer them together (one round trip to the server for a device, or for the whole list).
// When the uid or the name cannot be read, the fields after it are left unread.
struct DeviceProperties {
    AudioObjectID id = kAudioNoDevice;
    HardwareResult<std::optional<std::string>> uid{std::unexpect, audioStatus::unspecified};
    HardwareResult<std::optional<std::string>> name{std::unexpect, audioStatus::unspecified};
    HardwareResult<std::int64_t> outputChannels{std::unexpect, audioStatus::unspecified};
    HardwareResult<std::int64_t> inputChannels{std::unexpect, audioStatus::unspecified};
    HardwareResult<std::uint32_t> transportType{std::unexpect, audioStatus::unspecified};
    HardwareResult<bool> isHidden{std::unexpect, audioStatus::unspecified};
    HardwareResult<double> nominalSampleRate{std::unexpect, audioStatus::unspecified};
    HardwareResult<std::uint32_t> outputLatencyFrames{std::unexpect, audioStatus::unspecified};
};

class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    // A short description for the log ("PulseAudio 16.1 at ...", "simulated").
    virtual std::string description() const = 0;
    // This process's id as exclusive-access owner.
    virtual std::int32_t processID() const = 0;

    // The devices the system object lists, in the server's order ('dev#').
    virtual HardwareResult<std::vector<AudioObjectID>> deviceIDs() = 0;
    // 'uid ' and 'lnam'. An engaged result holding nullopt: the server answered with no string.
    virtual HardwareResult<std::optional<std::string>> deviceUID(AudioObjectID device) = 0;
    virtual HardwareResult<std::optional<std::string>> deviceName(AudioObjectID device) = 0;
    // Channels of the stream configuration on the output or input scope ('slay').
    virtual HardwareResult<std::int64_t> channelCount(AudioObjectID device, AudioScope scope) = 0;
    virtual HardwareResult<std::uint32_t> transportType(AudioObjectID device) = 0;
    virtual HardwareResult<bool> isHidden(AudioObjectID device) = 0;
    virtual HardwareResult<double> nominalSampleRate(AudioObjectID device) = 0;
    virtual HardwareResult<std::uint32_t> outputLatencyFrames(AudioObjectID device) = 0;
    // The members of an aggregate that are present ('agrp').
    virtual HardwareResult<std::vector<AudioObjectID>> activeSubDevices(AudioObjectID device) = 0;

    // The properties above of one device, or of every listed device, read together. By default
    // one call each; a backend whose server answers them at once overrides these. The list
    // fails as a whole only when the device list cannot be read.
    virtual DeviceProperties deviceProperties(AudioObjectID device);
    virtual HardwareResult<std::vector<DeviceProperties>> allDeviceProperties();

    // kAudioNoDevice when the server has no such default.
    virtual HardwareResult<AudioObjectID> defaultDevice(DefaultDeviceRole role) = 0;
    virtual HardwareResult<void> setDefaultDevice(DefaultDeviceRole role, AudioObjectID device) = 0;
    // As setDefaultDevice, but the streams that play now stay on the devices they play to: a
    // server that takes the streams of the old default along to the new one (the pulse servers
    // do, even streams a program sent there by name) has them sent back, unheard on the new
    // one. For putting a default back without taking other programs' sound with it. By
    // default setDefaultDevice: a server that moves no stream.
    virtual HardwareResult<void> setDefaultDeviceKeepingStreams(DefaultDeviceRole role, AudioObjectID device);

    virtual bool hasSettableOutputControl(AudioObjectID device, OutputControl control) = 0;
    virtual HardwareResult<bool> outputMute(AudioObjectID device) = 0;
    virtual HardwareResult<void> setOutputMute(AudioObjectID device, bool muted) = 0;
    // Scalar volume, 0 to 1.
    virtual HardwareResult<float> outputVolume(AudioObjectID device) = 0;
    virtual HardwareResult<void> setOutputVolume(AudioObjectID device, float volume) = 0;

    // The device has the exclusive-access property ('oink') and it can be written.
    virtual bool hasSettableHogMode(AudioObjectID device) = 0;
    // The exclusive-access owner's process id, -1 when free ('oink'). Writing -1 releases.
    virtual HardwareResult<std::int32_t> hogModeOwner(AudioObjectID device) = 0;
    virtual HardwareResult<void> setHogModeOwner(AudioObjectID device, std::int32_t pid) = 0;

    virtual HardwareResult<AudioObjectID> createAggregate(const AggregateDescription& description) = 0;
    virtual HardwareResult<void> destroyAggregate(AudioObjectID device) = 0;

    // Whether the sound server is connected; a backend without a server always is.
    virtual bool serverConnected() const { return true; }

    // Calls `changed` on the main thread after each change of the property `selector` of
    // `object`. The system object reports 'dev#', 'dOut', 'sOut', 'dIn ' and 'srvr' (the server
    // went away or came back: reported before the device list and defaults this changed). Once
    // removed, a listener is never called again, also for changes already on their way.
    virtual ListenerID addPropertyListener(AudioObjectID object, std::uint32_t selector,
                                           std::function<void()> changed) = 0;
    virtual void removePropertyListener(ListenerID listener) = 0;

    // Whether the device still exists and can play: on a sound server, whether it is still
    // listed. A failing list read is returned as its status.
    virtual HardwareResult<bool> deviceIsAlive(AudioObjectID device);
};

} // namespace orvane
