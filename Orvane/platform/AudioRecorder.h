#pragma once
// Records the default input device into a file: microphone permission, start into a file,
// stop, the time recorded and the peak level of channel 0.
//
// Backends: PulseAudioRecorder (linux/: a record stream from the default source, written on a
// worker) and SimulatedAudioRecorder (sim/: scripted permission, failures and level). Called
// on the main thread; the permission answer may come on another thread. start never waits on a
// sound server: it returns at once and the start handler hears later, on the main thread,
// whether the recording runs.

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
        refused,      // it was made but would not start: `description` says why in words, or is empty
    };
    Kind kind = Kind::refused;
    std::string description;
};

class AudioRecorder {
public:
    // The answer to a start that returned success: the recording runs, or why it did not start.
    using StartHandler = std::function<void(std::expected<void, RecordingStartError>)>;

    virtual ~AudioRecorder() = default;

    virtual MicrophonePermission permission() const = 0;
    // Asks the operator; the answer (granted or not) may come on any thread.
    virtual void requestPermission(std::function<void(bool granted)> answer) = 0;

    // Creates the file and begins recording into it, returning at once: a failure known at once
    // (the file) is returned; otherwise the start handler hears, later on the main thread, that
    // the recording runs or why it did not (one answer per start; none after a stop or a newer
    // start). A recorder that refuses to start leaves no file behind.
    virtual std::expected<void, RecordingStartError> start(const std::filesystem::path& file,
                                                           const RecordingSettings& settings) = 0;
    // Ends the recording, or the start that has not answered, and finishes the file; nothing
    // when none runs.
    virtual void stop() = 0;
    // Seconds recorded so far by the running recording (its length after stop).
    virtual double currentTime() const = 0;
    // The peak level of a channel since the previous reading, in dB full scale; -160 for silence.
    virtual float peakPowerDB(int channel) = 0;

    void setStartHandler(StartHandler handler) { started_ = std::move(handler); }

protected:
    // Main thread: the answer to the current start.
    void reportStart(std::expected<void, RecordingStartError> answer)
    {
        if (started_)
            started_(std::move(answer));
    }

private:
    StartHandler started_;
};

} // namespace orvane
