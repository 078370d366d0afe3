#pragma once
// Records the sound server's default source (PulseAudio, or PipeWire's PulseAudio service):
// a record stream of 32-bit float samples at the settings' rate and channel count, written as
// CAF by libsndfile on a writer thread of its own, so the server's thread never waits on the
// disk. Each recording has a connection of its own (PulseStreamConnection, as the playback and
// capture streams have): every wait on the server ends at the device layer's deadline, and a
// server that does not answer by then refuses the recording. Linux asks no microphone permission: always authorised.
// The level is the largest sample of channel 0 since the previous reading. Called on one thread (the main thread).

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
    std::unique_ptr<Session> session_;
    double lastLength_ = 0; // of the recording stop ended
};

} // namespace orvane
