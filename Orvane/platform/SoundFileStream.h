#pragma once
// A sound file written block by block as the audio arrives (libsndfile): CAF or WAV with
// 16-bit integer or 32-bit float samples, interleaved. One thread at a time; it may be
// created on one thread, written on another and closed on a third when the hand-over between
// them is ordered (a queued call, a joined thread).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace orvane {

class SoundFileStream {
public:
    enum class Container { caf, wav };
    enum class Sample { int16, float32 };

    // Creates (or truncates) the file; the error text when it cannot.
    static std::expected<std::unique_ptr<SoundFileStream>, std::string>
    create(const std::filesystem::path& file, Container container, Sample sample, int sampleRate, int channelCount);
    ~SoundFileStream();
    SoundFileStream(const SoundFileStream&) = delete;
    SoundFileStream& operator=(const SoundFileStream&) = delete;

    int channelCount() const { return channels_; }
    std::uint64_t framesWritten() const { return frames_; }

    // Appends whole frames of interleaved samples (a trailing partial frame is an error).
    std::expected<void, std::string> write(std::span<const std::int16_t> interleaved);
    std::expected<void, std::string> write(std::span<const float> interleaved);
    // Finishes the header and closes the file; later writes fail. The destructor closes too.
    std::expected<void, std::string> close();

private:
    SoundFileStream(void* handle, int channels) : handle_(handle), channels_(channels) { }
    void* handle_;
    int channels_;
    std::uint64_t frames_ = 0;
};

} // namespace orvane
