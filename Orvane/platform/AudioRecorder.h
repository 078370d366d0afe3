#pragma once
// Records the default input device into a file: microphone permission, start into a file,
// stop, the time recorded and the peak level of channel 0.
//
// Backends: PulseAudioRecorder (linux/: a record stream from the default source, written on a
// worker) and SimulatedAudioRecorder (sim/: scripted permission, failures and level). Called
// on the main thread; the permission answer may come on another thread.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace orvane {

enum class MicrophonePermission { authorized, notDetermined, denied, restricted };

// Linear PCM at this rate and channel count, 32-bit float samples, in a CAF file.
struct RecordingSettings {
    double sampleRate = 48000;
    int channelCount = 1;

    bool operator==(const RecordingSettings&) const = default;
};

struct RecordingStartError {
    enum class Kind {
        cannotCreate, // the recorder could not be made (the file, the device): `description` says why
        refused,      // it was made but would not start
    };
    Kind kind = Kind::refused;
    std::string description;
};

class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    virtual MicrophonePermission permission() const = 0;
    // Asks the operator; the answer (granted or not) may come on any thread.
    virtual void requestPermission(std::function<void(bool granted)> answer) = 0;

    // Creates the file and starts recording into it. A recorder that refuses to start leaves no
    // file behind.
    virtual std::expected<void, RecordingStartError> start(const std::filesystem::path& file,
                                                           const RecordingSettings& settings) = 0;
    // Ends the recording and finishes the file; nothing when none runs.
    virtual void stop() = 0;
    // Seconds recorded so far by the running recording (its length after stop).
    virtual double currentTime() const = 0;
    // The peak level of a channel since the previous reading, in dB full scale; -160 for silence.
    virtual float peakPowerDB(int channel) = 0;
};

} // namespace orvane
