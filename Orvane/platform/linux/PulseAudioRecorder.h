#pragma once
// Records the sound server's default source (PulseAudio, or PipeWire's PulseAudio service):
// a record stream of 32-bit float samples at the settings' rate and channel count, written as
// CAF by libsndfile on a writer thread of its own, so the server's thread never waits on the
// disk. Each recording has a connection of its own (PulseStreamConnection, as the playback and
// capture streams have). start never waits on the server: it creates the file, asks for the
// default source and the stream, and returns; the start handler hears on the calling thread that
// the recording runs once the server has taken the stream, or that it was refused (the file then
// removed), at the latest at the device layer's deadline when the server does not answer. Linux
// asks no microphone permission: always authorised. The level is the largest sample of channel 0
// since the previous reading. Called on one thread (the main thread).

#include "Orvane/platform/AudioRecorder.h"

#include <memory>

namespace orvane {

class PulseAudioRecorder final : public AudioRecorder {
public:
    PulseAudioRecorder();
    ~PulseAudioRecorder() override;

    MicrophonePermission permission() const override { return MicrophonePermission::authorized; }
    void requestPermission(std::function<void(bool)> answer) override { answer(true); }

    std::expected<void, RecordingStartError> start(const std::filesystem::path& file,
                                                   const RecordingSettings& settings) override;
    void stop() override;
    double currentTime() const override;
    float peakPowerDB(int channel) override;

    struct Session;

private:
    // Main thread: `session`'s answer to its start.
    void startAnswered(Session* session, std::expected<void, RecordingStartError> answer);

    std::unique_ptr<Session> session_;
    friend struct Session;
    double lastLength_ = 0; // of the recording stop ended
};

} // namespace orvane
