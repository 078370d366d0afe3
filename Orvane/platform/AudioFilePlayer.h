#pragma once
// Plays one decoded sound file on the system's default output, once, and says when it has
// played out. The caller decodes the file (to 48 kHz float, one array per channel); the player
// opens an output stream of its own on the device that is the default output when play is
// called. The stream is the backend: a PulseAudio playback stream to the default sink, or a
// simulated stream that plays out on the main executor's clock.
//
// Main thread: every operation and onFinished. Stream thread: the stream's callback only.

#include "Orvane/platform/AudioHardware.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class AudioOutputStream;
class MainExecutor;

class AudioFilePlayer {
public:
    // 48 kHz float samples, one array per channel, every array the same length.
    using Sound = std::vector<std::vector<float>>;
    using StreamFactory = std::function<std::unique_ptr<AudioOutputStream>()>;

    AudioFilePlayer(AudioHardware& hardware, MainExecutor& executor, StreamFactory makeStream);
    ~AudioFilePlayer();
    AudioFilePlayer(const AudioFilePlayer&) = delete;
    AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

    // Starts the sound on the default output. Fails with the server's status: no default
    // output (badDevice), no stream (notRunning), or the stream's own open or start failure.
    HardwareResult<void> play(std::shared_ptr<const Sound> sound);
    // Stops at once; onFinished is not called.
    void stop();
    bool isPlaying() const { return stream_ != nullptr; }
    // The uid of the device it plays on (empty before play).
    const std::string& deviceUID() const { return deviceUID_; }
    // The stream now playing (tests read it); null while stopped.
    AudioOutputStream* stream() const { return stream_.get(); }

    // Called once on the main thread when the whole sound has been handed to the device, or
    // when the stream ended early because its device or sound server went away.
    std::function<void()> onFinished;

private:
    void render(float* const* channels, std::uint32_t count, std::uint32_t frames);
    void poll();

    AudioHardware& hardware_;
    MainExecutor& executor_;
    StreamFactory makeStream_;
    std::unique_ptr<AudioOutputStream> stream_;
    std::shared_ptr<const Sound> sound_;
    std::string deviceUID_;
    std::size_t position_ = 0; // stream thread
    std::atomic<bool> ended_{false};
    std::uint64_t pollTask_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace orvane
